#pragma once
// The field slot dialog "字段选择窗口": defines what one slot of the field layout holds (which
// configurable column, its display name, typed or picked input, sort key, duplicate warning),
// checks the choice against the rules of the field configuration and writes, replaces or
// deletes the slot's configuration row. It is the only writer of the configuration rows besides
// the default rows.
//
// Every check runs before anything is written, so a refused change leaves the slot's old row
// as it was; replacing the slot's column deletes the old row and writes the new one in one
// transaction.
//
// The opener sets the public Slot... fields and CheckBox1 (sort key), shows the dialog modally
// and, after mrOk, reads SlotFieldName, SlotFindType and SlotDisplayName ("未定义" and empty
// texts after the slot was cleared). "确定" is also the Esc button.
//
// TSelectArchiveFieldForm works on SYS_ARCHIVE_FIELD_TABLE with the master column names,
// TSelectArchiveDetailFieldForm on SYS_ARCHIVE_DETAIL_FIELD_TABLE with the DETAIL_ names; on
// the detail side the name column is a key column too (its display name only can change).

#include "components/ZQEditUnit.h"
#include "lib/FieldConfigUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <memory>

namespace db { class Query; }

class TSelectFieldSlotForm : public ui::Form {
    Q_OBJECT
public:
    TSelectFieldSlotForm(TFieldKind kind, QWidget *owner = nullptr);
    ~TSelectFieldSlotForm() override;

    TFieldKind Kind() const { return m_kind; }

    ui::Panel *Panel1, *Panel2;
    ui::Label *Label1, *Label2, *Label3;
    TZQEdit *ZQEdit1;              // display name
    TZQComboBox *ZQComboBox1;      // the column list
    TZQComboBox *ZQComboBox2;      // input mode: "直接输入" / "选择输入"
    ui::CheckBox *CheckBox1;       // "是排序字段"
    ui::CheckBox *CheckBox2;       // "是否重复提示"
    ui::Button *Button_ok, *Button_Close;
    db::Query *Query;              // the slot's row while it is written

    QString SlotFieldName;
    QString SlotDisplayName;
    QString SlotFieldType;
    QString SlotFindType;
    QString SlotFieldWidth;
    QString SlotDisplayWidth;
    QString SlotNumber;
    int SlotIteration = 0;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void ZQComboBox1Change(QObject *sender);
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);

private:
    // A refusal: the message, then the focus to the control when it can take it.
    void refuse(const QString &message, QWidget *focus);
    bool deleteRow(const QString &fieldName);
    void clearOutputs();

    TFieldKind m_kind;
    bool m_showing = false;
};

class TSelectArchiveFieldForm : public TSelectFieldSlotForm {
    Q_OBJECT
public:
    explicit TSelectArchiveFieldForm(QWidget *owner = nullptr);
};

class TSelectArchiveDetailFieldForm : public TSelectFieldSlotForm {
    Q_OBJECT
public:
    explicit TSelectArchiveDetailFieldForm(QWidget *owner = nullptr);
};
