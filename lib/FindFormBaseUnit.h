#pragma once
// What the two condition-builder forms share: the upper panel with the field list, the relation
// list and the value editors, the choice of editor by find kind (FieldChange), the clean-up of
// typed text, the focus colours and keys of the editors, and the reading of the editors into a
// TFindConditionInput.

#include "lib/DirOpenFormUnit.h"
#include "lib/FindConditionUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <functional>

// PopupWindow(Value, ID, FieldName): the window's picker for a column.
using TPopupWindowEvent = std::function<void(QString &Value, QString &ID, QString &FieldName)>;
// SelectSQL(Value, ComboBox): fills the choice list of the column named Value.
using TNoSElectSQLEvent = std::function<void(QString &Value, QComboBox *ComboBox)>;

// What a typed box accepts.
enum class TFindEditType { etString, etInteger, etFloat };

// A text box of the builders: focus colours and a key filter by edit type.
class TFindEdit : public ui::Edit {
    Q_OBJECT
public:
    explicit TFindEdit(QWidget *parent = nullptr);
    TFindEditType EditType = TFindEditType::etString;
    ui::Color ColorOnFocus = ui::clWhite;
    ui::Color ColorNotOnFocus = ui::clWhite;
    void keyPress(QChar &key) override;
    void doEnter() override;
    void doExit() override;
};

// The date box: a text box with a small button at its right edge.
class TFindDateEdit : public TFindEdit {
    Q_OBJECT
public:
    explicit TFindDateEdit(QWidget *parent = nullptr);
    ui::SpeedButton *Button;
    ui::NotifyEvent OnButtonClick;
protected:
    void resizeEvent(QResizeEvent *e) override;
};

// A combo box of the builders with focus colours.
class TFindComboBox : public ui::ComboBox {
    Q_OBJECT
public:
    explicit TFindComboBox(QWidget *parent = nullptr, ui::ComboStyle style = ui::ComboStyle::DropDown);
    ui::Color ColorOnFocus = ui::clWhite;
    ui::Color ColorNotOnFocus = ui::clWhite;
    void doEnter() override;
    void doExit() override;
};

class TFindFormBase : public ui::Form {
    Q_OBJECT
public:
    TFindFormBase(QWidget *owner, TFindBuilder builder, int clientHeight);

    // The upper panel.
    ui::Panel *Panel1;
    ui::Label *Label1;          // "查找字段"
    ui::Label *Label2;          // "查找关系"
    ui::Label *Label3;          // "查找值"
    ui::Label *Label4;          // "查找年份"
    ui::Label *Label5;          // "查找月份"
    TFindComboBox *ComboBox1;   // field list
    TFindComboBox *ComboBox2;   // relation list
    TFindComboBox *ComboBox3;   // choice list
    TFindEdit *TextEdit;
    TFindDateEdit *DateEdit;
    TFindEdit *YearEdit;
    TFindEdit *MonthEdit;

    // Form state.
    TFieldsDataArray FieldsData;
    TFindConnectNamearray ConnectNames;
    TSqlType SqlType = urStandard;
    QString FindKind;           // the current find kind
    QString FindFieldName;      // the current column's FieldName
    QString PickedId;           // of the last PopupWindow call
    QString PickedValue;
    bool Reload = true;
    bool AllData = false;

    // Set by the dialog: its own steps for the date box's button and the field list's change.
    ui::NotifyEvent OnDateButtonClick;
    ui::NotifyEvent OnFieldComboChange;

    // Handlers.
    virtual void FormShow();
    virtual void FormKeyDown(int &key, Qt::KeyboardModifiers shift);
    // Sets up the editors for the chosen field; returns the field name for kind "S".
    QString FieldChange();
    void TextEditChange();
    void DateEditKeyDown(int &key, Qt::KeyboardModifiers shift);

    // The relation list is locked at "等于".
    bool relationLocked() const { return m_relationLocked; }
    void setRelationLocked(bool locked);
    // The chosen field's descriptor, or nullptr.
    const TFieldsData *chosenField() const;
    // The editors as a condition input for the chosen field.
    TFindConditionInput conditionInput(const TFieldsData &field) const;
    // Builds the chosen field's condition; on a refused check shows its message, focuses the
    // editor and returns Ok false. Also refuses a missing field or relation.
    TFindConditionResult buildCondition();
    // The seven editors, for the dialog's colours.
    QList<QWidget *> editors() const;
    void focusEditor(TFindFocus focus);
    // Empties the four value boxes.
    void clearValueBoxes();
    // Shows one editor (with its labels) and hides the others.
    enum class Editor { Text, Choice, Date, YearMonth };
    void showEditor(Editor editor);

    // The dialogs' shared steps.
    // Focus colours and colour of the three lists and the four value boxes.
    void applyColors(ui::Color onFocus, ui::Color notOnFocus, ui::Color color);
    // FieldChange, then the choice list refilled by selectSQL for a kind "S" column.
    void fillChoiceList(const TNoSElectSQLEvent &selectSQL);
    // For the date kinds ("D", "DLS"): the calendar into the date box; false for other kinds.
    bool pickDate(ui::Color color, TLanguage language);
    // The window's picker (if any) on the date box's text; keeps what it picked.
    void pickWithWindow(const TPopupWindowEvent &popupWindow);

protected:
    void moveFocus(bool forward);
    void setDateBoxLook(bool readOnly, ui::Color color);

    TFindBuilder m_builder;
    bool m_relationLocked = false;
};

// The kinds whose date-box button asks the window's picker, per builder.
bool FindKindUsesPicker(const QString &kind, TFindBuilder builder);

// What the two condition-builder dialogs share: the settings a window gives before Execute, the
// connector names, the colours, the choice list of the chosen column, and the steps around the
// modal show. The dialog owns its form.
class TFindDialogBase : public QObject {
    Q_OBJECT
public:
    ~TFindDialogBase() override;

    TPopupWindowEvent PopupWindow;
    TNoSElectSQLEvent SelectSQL;
    TSqlType SqlType = urStandard;
    ui::Color ColorNotOnFocus = ui::clWhite;
    ui::Color ColorOnFocus = ui::clWhite;
    ui::Color Color = ui::clWhite;
    TLanguage Language = TLanguage::GB;
    QString Caption;
    QString ImeName;
    int FieldIndex = -1;
    int ConnectionIndex = -1;
    // When not empty the form offers "全部数据".
    QString AllDataSql;

    void SetConnectNames(const TFindConnectNamearray &names);
    bool IsAllData() const;
    void ApplyColors();
    void FieldComboChange();
    virtual void DateButtonClick() = 0;

protected:
    TFindDialogBase(QObject *owner, TFindFormBase *form);
    // Before a show: the form's hooks, the dialect, the colours and the input method.
    void prepareShow();
    // The show itself: the caption, "全部数据" only with AllDataSql, the focus; true on OK.
    bool showForm(ui::Button *allDataButton);
    TFindFormBase *baseForm() const { return m_base; }

private:
    QPointer<TFindFormBase> m_base;
};
