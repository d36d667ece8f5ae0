/*
 * Edits one slot of the field layout: its display name, the column behind it, the input mode and
 * two flags, kept as one row of the kind's configuration table. FormShow turns the Slot values
 * into control states, and ZQComboBox1Change keeps the input mode in step with the column while
 * the user chooses. Button_okClick either clears the slot or checks and writes the row in one
 * transaction, then puts the result back into the Slot values and ends with mrOk. The opener
 * therefore sets those values before showing the dialog and reads them afterwards.
 */
#include "fieldconfig/SelectArchiveFieldFormUnit.h"

#include "lib/NumberingLockUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>

namespace {

// These texts are compared, not only shown: saving tests the input mode against kPicked and the
// column list against the three choice texts, which must therefore equal the ChoiceText entries of
// FieldColumns.
const QString kDirect = QStringLiteral("直接输入");
const QString kPicked = QStringLiteral("选择输入");
const QString kIdChoice = QStringLiteral("编号字段");
const QString kNameChoice = QStringLiteral("名称字段");
const QString kNoteChoice = QStringLiteral("备注字段");
const QString kSaveError = QStringLiteral("设置保存错误");

// The master name of a column of the kind ("DETAIL_TEXT_FIELD3" -> "TEXT_FIELD3" on the detail
// side); empty for a name that is not of the kind.
QString masterName(TFieldKind kind, const QString &column)
{
    if (kind == TFieldKind::Master)
        return column.startsWith(QLatin1String("DETAIL_")) ? QString() : column;
    // Seven is the length of "DETAIL_".
    return column.startsWith(QLatin1String("DETAIL_")) ? column.mid(7) : QString();
}

// The position of a column in the column list, or -1.
int choiceIndex(const QString &master)
{
    // The position also serves as the index in ZQComboBox1, because the constructor adds the
    // entries in this same order.
    const QList<TFieldColumn> &columns = FieldColumns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Name == master)
            return i;
    return -1;
}

// A drop-down list that opens its list when the user types into it.
class DropOnTyping : public QObject {
public:
    // The combo box is also the parent, so it owns the filter and m_combo stays valid as long as
    // the filter lives.
    explicit DropOnTyping(QComboBox *combo) : QObject(combo), m_combo(combo) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(e);
            // Keys without printable text, such as the arrows, do not open the list, and a list
            // already open is left alone.
            if (!k->text().isEmpty() && k->text().at(0).isPrint() && !m_combo->view()->isVisible())
                m_combo->showPopup();
        }
        // The key is passed on, so the combo box still handles it itself.
        return false;
    }

private:
    QComboBox *m_combo;
};

} // namespace

TSelectFieldSlotForm::TSelectFieldSlotForm(TFieldKind kind, QWidget *owner) : ui::Form(owner), m_kind(kind)
{
    setCaption(QStringLiteral("字段选择窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(369, 149);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 369, 97);
    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    ui::setBounds(Panel2, 0, 97, 369, 52);

    Label1 = new ui::Label(Panel1, QStringLiteral("字段名称"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 12, 10, 120, 16);
    Label2 = new ui::Label(Panel1, QStringLiteral("字段选择"));
    ui::setName(Label2, QStringLiteral("Label2"));
    ui::setBounds(Label2, 140, 10, 112, 16);
    Label3 = new ui::Label(Panel1, QStringLiteral("输入方式选择"));
    ui::setName(Label3, QStringLiteral("Label3"));
    ui::setBounds(Label3, 260, 10, 100, 16);

    ZQEdit1 = new TZQEdit(Panel1);
    ui::setName(ZQEdit1, QStringLiteral("ZQEdit1"));
    ui::setBounds(ZQEdit1, 12, 28, 120, 22);
    ZQEdit1->EditType = etString;
    // Nine Chinese characters.
    ZQEdit1->setMaxBytes(18);

    ZQComboBox1 = new TZQComboBox(Panel1, ui::ComboStyle::DropDown);
    ui::setName(ZQComboBox1, QStringLiteral("ZQComboBox1"));
    ui::setBounds(ZQComboBox1, 140, 28, 112, 22);
    QStringList choices;
    for (const TFieldColumn &c : FieldColumns())
        choices << c.ChoiceText;
    ZQComboBox1->setItems(choices);
    ZQComboBox1->setMaxVisibleItems(16);
    // Typing opens the list of the entries that contain what was typed.
    auto *completer = new QCompleter(choices, ZQComboBox1);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    ZQComboBox1->setCompleter(completer);

    ZQComboBox2 = new TZQComboBox(Panel1, ui::ComboStyle::DropDownList);
    ui::setName(ZQComboBox2, QStringLiteral("ZQComboBox2"));
    ui::setBounds(ZQComboBox2, 260, 28, 97, 22);
    ZQComboBox2->setItems({kDirect, kPicked});
    ZQComboBox2->installEventFilter(new DropOnTyping(ZQComboBox2));

    CheckBox1 = new ui::CheckBox(Panel1, QStringLiteral("是排序字段"));
    ui::setName(CheckBox1, QStringLiteral("CheckBox1"));
    ui::setBounds(CheckBox1, 12, 64, 120, 20);
    CheckBox2 = new ui::CheckBox(Panel1, QStringLiteral("是否重复提示"));
    ui::setName(CheckBox2, QStringLiteral("CheckBox2"));
    ui::setBounds(CheckBox2, 140, 64, 120, 20);

    Button_ok = new ui::Button(Panel2, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 100, 14, 75, 25);
    // Esc confirms too.
    Button_ok->setCancel(true);
    Button_Close = new ui::Button(Panel2, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 194, 14, 75, 25);
    Button_Close->setModalResult(ui::mrCancel);

    Query = new db::Query(this);
    Query->setObjectName(QStringLiteral("Query"));
    ui::setOwner(Query, this);
    // Saving edits the result set itself through edit, append and post, which needs a live query.
    // Updates locate the row by its key alone, not by the old values of the other columns.
    Query->setRequestLive(true);
    Query->setUpdateMode(db::upWhereKeyOnly);

    // Connected only after the lists are filled, so filling them cannot run the handler.
    ZQComboBox1->OnChange = [this](QObject *s) { ZQComboBox1Change(s); };
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

TSelectFieldSlotForm::~TSelectFieldSlotForm() = default;

TSelectArchiveFieldForm::TSelectArchiveFieldForm(QWidget *owner) : TSelectFieldSlotForm(TFieldKind::Master, owner)
{
    setObjectName(QStringLiteral("SelectArchiveFieldForm"));
}

TSelectArchiveDetailFieldForm::TSelectArchiveDetailFieldForm(QWidget *owner)
    : TSelectFieldSlotForm(TFieldKind::Detail, owner)
{
    setObjectName(QStringLiteral("SelectArchiveDetailFieldForm"));
}

void TSelectFieldSlotForm::FormCreate(QObject *)
{
    for (TZQEditFamily *c : std::initializer_list<TZQEditFamily *>{ZQEdit1, ZQComboBox1, ZQComboBox2})
        c->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    for (ui::Control *c : std::initializer_list<ui::Control *>{ZQEdit1, ZQComboBox1, ZQComboBox2})
        c->setColor(ui::Color(DefaultEditColor));
    Query->setDatabaseName(DossaroSQLDataBase);
}

void TSelectFieldSlotForm::FormShow(QObject *)
{
    // Setting the column list below can fire its OnChange. While this flag is set
    // ZQComboBox1Change does nothing; otherwise it could overwrite the input mode taken from
    // SlotFindType.
    m_showing = true;
    ZQEdit1->setText(SlotDisplayName);
    // The duplicate warning is offered for text columns only, for the whole dialog.
    CheckBox2->setHidden(SlotFieldType != QLatin1String("String"));
    // isHidden reports only the explicit setting made above, whereas isVisible would also depend
    // on whether the window is already on screen.
    CheckBox2->setChecked(!CheckBox2->isHidden() && SlotIteration == 1);
    // "DT" and "D" both select entry 1, picked input; everything else, including an empty type,
    // selects entry 0, direct input.
    ZQComboBox2->setItemIndex(SlotFindType == QLatin1String("DT") || SlotFindType == QLatin1String("D") ? 1 : 0);

    const QString master = masterName(m_kind, SlotFieldName);
    const int index = master.isEmpty() ? -1 : choiceIndex(master);
    ZQComboBox1->setItemIndex(index);
    // The list is editable and can hold text without a selected entry, so the text is cleared
    // separately for an empty slot or an unknown column.
    if (index < 0)
        ZQComboBox1->setText(QString());
    bool listEnabled = true;
    bool modeEnabled = true;
    // These columns take direct input only, and their slot is tied to the column. The one
    // exception is the master ARCHIVE_NAME, whose column may still be changed;
    // "DETAIL_ARCHIVE_NAME" gives the same master name but stays locked. Button_okClick later
    // relies on the disabled list to recognise a key column.
    if (master == QLatin1String("ARCHIVE_ID") || master == QLatin1String("TEXT_NOTE")
        || master == QLatin1String("ARCHIVE_NAME")) {
        listEnabled = master == QLatin1String("ARCHIVE_NAME") && m_kind == TFieldKind::Master;
        ZQComboBox2->setItemIndex(0);
        modeEnabled = false;
    } else if (master.startsWith(QLatin1String("DATE_FIELD")) && index >= 0) {
        modeEnabled = false;
    }
    ZQComboBox1->setEnabled(listEnabled);
    ZQComboBox2->setEnabled(modeEnabled);
    m_showing = false;
    ZQEdit1->setFocus();
}

void TSelectFieldSlotForm::ZQComboBox1Change(QObject *)
{
    if (m_showing)
        return;
    const QString text = ZQComboBox1->text();
    // Date columns are fixed to picked input, and data columns and the three named choices to
    // direct input. The first two are matched by a part of the text, the named ones by the whole
    // of it.
    if (text.contains(QStringLiteral("日期字段"))) {
        ZQComboBox2->setItemIndex(1);
        ZQComboBox2->setEnabled(false);
    } else if (text.contains(QStringLiteral("数据字段")) || text == kIdChoice || text == kNameChoice
               || text == kNoteChoice) {
        ZQComboBox2->setItemIndex(0);
        ZQComboBox2->setEnabled(false);
    } else {
        // The mode becomes free again but keeps its last entry: after moving from a date column to
        // a text column, picked input is still selected.
        ZQComboBox2->setEnabled(true);
    }
}

void TSelectFieldSlotForm::refuse(const QString &message, QWidget *focus)
{
    MessageWarn(message);
    // The control to correct may be one that FormShow disabled, for example the column list of a
    // key column; the focus then stays where it is.
    if (focus && focus->isEnabled())
        focus->setFocus();
}

bool TSelectFieldSlotForm::deleteRow(const QString &fieldName)
{
    if (fieldName.isEmpty())
        return true;   // a slot without a row
    return ExecSql(DossaroSQLDataBase,
                   QStringLiteral("DELETE FROM ") + FieldConfigTable(m_kind) + QStringLiteral(" WHERE FIELD_NAME = :FIELD_NAME"),
                   {{QStringLiteral("FIELD_NAME"), fieldName}});
}

// What the opener finds after a slot was cleared: a placeholder name and no column. SlotNumber is
// kept, since the slot itself keeps its position.
void TSelectFieldSlotForm::clearOutputs()
{
    SlotDisplayName = QStringLiteral("未定义");
    SlotFieldName.clear();
    SlotFieldType.clear();
    SlotFindType.clear();
    SlotFieldWidth.clear();
    SlotDisplayWidth.clear();
}

void TSelectFieldSlotForm::Button_okClick(QObject *)
{
    const QString name = ZQEdit1->text().trimmed();
    const QString choice = ZQComboBox1->text();
    const QString table = FieldConfigTable(m_kind);

    // An empty name clears the slot, unless it holds a key column.
    if (name.isEmpty()) {
        // FormShow disables the column list just for the key columns that must stay, so its state
        // is the test here. The master name column leaves the list enabled and can be cleared.
        if (!ZQComboBox1->isEnabled()) {
            refuse(QStringLiteral("该字段是关键字段,必须输入字段名称"), ZQEdit1);
            return;
        }
        if (!deleteRow(SlotFieldName)) {
            MessageWarn(kSaveError);
            return;
        }
        clearOutputs();
        setModalResult(ui::mrOk);
        return;
    }
    if (choice.trimmed().isEmpty()) {
        refuse(QStringLiteral("必须选择一个字段"), ZQComboBox1);
        return;
    }
    if (ZQComboBox2->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("必须选择输入方式"), ZQComboBox2);
        return;
    }
    // The number column belongs in slot 1 and, by the next check, the note column in slot 29.
    // SlotNumber is compared as text, so it must come without leading zeros or blanks.
    if (choice == kIdChoice && SlotNumber != QLatin1String("1")) {
        refuse(QStringLiteral("第一个字段才能是\"编号字段\""), ZQComboBox1);
        return;
    }
    if (choice == kNoteChoice && SlotNumber != QLatin1String("29")) {
        refuse(QStringLiteral("最后一个字段才能是\"备注字段\""), ZQComboBox1);
        return;
    }
    const QString chosen = FieldChoiceToName(m_kind, choice);
    // The slot's old row is replaced: it does not count against the name.
    const bool replacing = chosen != SlotFieldName && !SlotFieldName.isEmpty();

    // The checks and the write of administrators saving slots at the same moment follow one
    // another under the table's lock, so that two slots never take one name or one column.
    // Every refusal gives the lock back before its message.
    TNumberingTransaction saving(*Query->database(), {table});
    auto refuseUnlocked = [&](const QString &message, QWidget *focus = nullptr) {
        saving.Rollback();
        Query->close();
        refuse(message, focus);
    };

    // Every row but the chosen column's (an empty name stands for no column, so then all rows).
    QString countSql = QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE FIELD_DISPLAY_NAME = :NAME");
    SqlParams countParams{{QStringLiteral("NAME"), name}};
    if (!chosen.isEmpty()) {
        countSql += QStringLiteral(" AND FIELD_NAME <> :FIELD_NAME");
        countParams.insert(QStringLiteral("FIELD_NAME"), chosen);
    }
    // Moving the name X from TEXT_FIELD3 to TEXT_FIELD5 leaves both rows out of the count, so the
    // slot's own old row does not refuse it. A third row named X still does.
    if (replacing) {
        countSql += QStringLiteral(" AND FIELD_NAME <> :OLD_NAME");
        countParams.insert(QStringLiteral("OLD_NAME"), SlotFieldName);
    }
    if (QueryNumber(DossaroSQLDataBase, countSql, countParams) > 0) {
        refuseUnlocked(QStringLiteral("字段名称重复"), ZQEdit1);
        return;
    }

    Query->close();
    Query->sql().setText(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE FIELD_NAME = :FIELD_NAME"));
    Query->paramByName(QStringLiteral("FIELD_NAME")).setAsString(chosen);
    Query->open();
    if (!Query->active()) {
        refuseUnlocked(QStringLiteral("数据库打开错误"));
        return;
    }
    QString fieldType, width, displayWidth, findType;
    // The type, widths and find type written below come from this call and not from the row just
    // read, so saving an existing slot again replaces its stored widths.
    if (!GetFieldDefaults(m_kind, chosen, fieldType, width, displayWidth, findType)) {
        refuseUnlocked(QStringLiteral("字段类别错误"));
        return;
    }
    const bool exists = !Query->isEmpty();
    // A row with this slot's own order number is the slot's own and gets edited. With slot 5 open,
    // a column whose row has order 12 is refused, and the message names its present use. The
    // numbers are compared by value, not as text.
    if (exists && StrToMoney(Query->fieldByName(QStringLiteral("FIELD_ORDER")).asString()) != StrToMoney(SlotNumber)) {
        const QString other = Query->fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString();
        refuseUnlocked(QStringLiteral("该字段已被定义为：") + other + QStringLiteral("\r\n") + QStringLiteral("不能重复定义"));
        return;
    }
    // Only text columns switch to "DT". A date column also shows picked input but keeps the find
    // type that GetFieldDefaults gave it.
    if (ZQComboBox2->text() == kPicked && fieldType == QLatin1String("String"))
        findType = QStringLiteral("DT");

    // The old row's deletion and the new row's write succeed or fail together: an exception in
    // between rolls back both, so the slot does not lose its old column.
    try {
        if (replacing && !deleteRow(SlotFieldName)) {
            refuseUnlocked(kSaveError);
            return;
        }
        // The query was opened for the chosen column, so it stands either on the row to edit or on
        // an empty result that append can add to.
        if (exists)
            Query->edit();
        else
            Query->append();
        Query->fieldByName(QStringLiteral("FIELD_NAME")).setAsString(chosen);
        Query->fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).setAsString(name);
        Query->fieldByName(QStringLiteral("FIELD_TYPE")).setAsString(fieldType);
        Query->fieldByName(QStringLiteral("FIELD_WIDTH")).setAsInteger(width.toInt());
        Query->fieldByName(QStringLiteral("FIELD_DISPLAY_WIDTH")).setAsInteger(displayWidth.toInt());
        Query->fieldByName(QStringLiteral("FIELD_FIND_TYPE")).setAsString(findType);
        Query->fieldByName(QStringLiteral("FIELD_ORDER_TYPE"))
            .setAsString(CheckBox1->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
        // A hidden box always stores 0, so a column chosen while the duplicate warning is not
        // offered never gets it.
        Query->fieldByName(QStringLiteral("FIELD_ITERATION"))
            .setAsInteger(!CheckBox2->isHidden() && CheckBox2->isChecked() ? 1 : 0);
        // This number ties the row to the slot, and the check for a column already in use compares
        // against it.
        Query->fieldByName(QStringLiteral("FIELD_ORDER")).setAsInteger(int(StrToMoney(SlotNumber)));
        Query->post();
        saving.Commit();
    } catch (...) {
        // An unfinished edit is dropped before the rollback and the close. The exception then goes
        // on to the caller with the Slot values still as they were.
        if (Query->state() == db::dsEdit || Query->state() == db::dsInsert)
            Query->cancel();
        saving.Rollback();
        Query->close();
        throw;
    }
    Query->close();
    // Reached only after the commit, so a refused or failed save leaves the opener's values
    // unchanged.
    SlotDisplayName = name;
    SlotFieldName = chosen;
    SlotFieldType = fieldType;
    SlotFindType = findType;
    SlotFieldWidth = width;
    SlotDisplayWidth = displayWidth;
    setModalResult(ui::mrOk);
}

void TSelectFieldSlotForm::Button_CloseClick(QObject *)
{
    // In a modal run the button's own mrCancel ends the dialog; only a window shown non-modally
    // has to be closed here.
    if (!inModalRun())
        close();
}
