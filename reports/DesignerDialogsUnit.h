#pragma once
// The small dialogs of the template designer: the size of a new table (TfrmNewTable), the
// borders (TBorderForm), the diagonals (TDiagonalForm) and the colours (TColorForm) of the
// selected cells, and the number of parts of a vertical split (TVSplitForm). Each is created by
// the designer, filled, run modally and read after OK.

#include "platform/ui/Form.h"
#include "reports/ReportCellUnit.h"

class QSpinBox;
class TZQEdit;
namespace ui {
class Button;
class CheckBox;
class ComboBox;
class GroupBox;
class Label;
class Panel;
}

// The OK and cancel buttons at the foot of a dialog of the given client size.
class TDesignerDialog : public ui::Form {
    Q_OBJECT
public:
    TDesignerDialog(QWidget *owner, const QString &name, const QString &caption, int width, int height);
    ui::Button *OkButton, *CancelButton;
};

class TfrmNewTable : public TDesignerDialog {
    Q_OBJECT
public:
    explicit TfrmNewTable(QWidget *owner = nullptr);
    ui::Label *Label1, *Label2;
    TZQEdit *RowsEdit, *ColumnsEdit;   // "行：", "列："
    // The counts typed; raise core::ConvertError for a box that holds no number.
    int Rows() const;
    int Columns() const;
};

class TBorderForm : public TDesignerDialog {
    Q_OBJECT
public:
    explicit TBorderForm(QWidget *owner = nullptr);
    ui::GroupBox *GroupBox1;
    ui::CheckBox *LeftCheck, *TopCheck, *RightCheck, *BottomCheck;
    QSpinBox *LeftWidth, *TopWidth, *RightWidth, *BottomWidth;   // 1 or 2
    ui::Button *AllButton, *NoneButton;                          // "添加全部", "取消全部"
    // Starts from the edges of a cell (the cell selected last).
    void LoadCell(const TReportCell &cell);
};

class TDiagonalForm : public TDesignerDialog {
    Q_OBJECT
public:
    explicit TDiagonalForm(QWidget *owner = nullptr);
    ui::GroupBox *GroupBox1;
    QList<ui::CheckBox *> Checks;   // 左斜线1..3, 右斜线1..3
    // The checked diagonals OR-ed.
    quint32 Diagonals() const;
};

class TColorForm : public TDesignerDialog {
    Q_OBJECT
public:
    explicit TColorForm(QWidget *owner = nullptr);
    ui::Panel *Sample;                          // "颜色设置"
    ui::Button *TextButton, *BackButton;        // "前景色", "背景色"
    TColorRef TextColor() const { return m_text; }
    TColorRef BackColor() const { return m_back; }
    void TextButtonClick();
    void BackButtonClick();

private:
    void showSample();
    TColorRef m_text = 0xFF000008;   // the window text colour
    TColorRef m_back = 0xFFFFFF;
};

class TVSplitForm : public TDesignerDialog {
    Q_OBJECT
public:
    explicit TVSplitForm(QWidget *owner = nullptr);
    ui::GroupBox *GroupBox1;   // "拆分个数"
    QSpinBox *PartsEdit;       // 2 to 50
    int Parts() const;
};
