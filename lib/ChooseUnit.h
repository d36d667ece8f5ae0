#pragma once
// The choosers of the function library and their dialogs. TChooseItemForm (one way out, "确定")
// and TChooseItemQueryForm ("确定" and "关闭") are the option dialogs "打印选择窗口" as the
// choosers need them; the component library's TSelectItemForm and TSelectItemQueryForm are
// the same dialogs for the windows, which the library cannot reach from below. The caller sets
// the items and may preselect one, and reads ItemNo (1-based) after OK. TSelectReportForm: two
// radio buttons the caller captions.

#include "platform/ui/Form.h"

namespace ui {
class RadioGroup;
class RadioButton;
class Button;
}

class TChooseItemForm : public ui::Form {
    Q_OBJECT
public:
    explicit TChooseItemForm(QWidget *owner = nullptr);

    ui::RadioGroup *RadioGroup;
    ui::Button *button_ok;
    int ItemNo = 0;

    void button_okClick();
    void FormShow();

protected:
    TChooseItemForm(QWidget *owner, int clientHeight);
};

class TChooseItemQueryForm : public TChooseItemForm {
    Q_OBJECT
public:
    explicit TChooseItemQueryForm(QWidget *owner = nullptr);
    ui::Button *button_close;
};

class TSelectReportForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectReportForm(QWidget *owner = nullptr);

    ui::RadioButton *RadioButton1;
    ui::RadioButton *RadioButton2;
    ui::RadioButton *RadioButton3;   // hidden, never shown
    ui::Button *button_ok;

    void button_okClick();
};

// The option choosers: the chosen 1-based index, 0 when the dialog was closed without OK.
int ChooseOption2(int preselected, const QString &text1, const QString &text2, const QString &caption);
int ChooseOption3(int preselected, const QString &text1, const QString &text2, const QString &text3,
                  const QString &caption);
int ChooseOption4(const QString &text1, const QString &text2, const QString &text3,
                  const QString &text4, const QString &caption);
int ChooseQueryOption2(const QString &text1, const QString &text2, const QString &caption);
int ChooseQueryOption3(const QString &text1, const QString &text2, const QString &text3,
                       const QString &caption);
int ChooseQueryOption2Preset(int preselected0, const QString &text1, const QString &text2,
                             const QString &caption);
// " ORDER BY " + alias + "." + the chosen column, or empty.
QString ChooseOrderBy(const QStringList &captions, const QStringList &columns,
                      const QString &alias, const QString &caption);
