/*
 * Runs one window in which the values of a pick list are browsed, filtered, maintained and chosen.
 * The constructor builds the controls and ties Query, the value edit, the grid and the buttons
 * together. FormCreate lays out the column descriptions, and SetLookupTable then fits them, the
 * SQL and the duplicate rule to one table, so it has to come after FormCreate and before the query
 * is opened. FormShow adds the user and date stamps and opens the data. Two edits share one place
 * on screen: the state of Query decides whether the filter or the value being edited is in front.
 * SelectFromPickList wraps the whole run for a caller.
 */
#include "fieldconfig/SelectEditFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppUnit.h"
#include "frame/ZQRowEditUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Application.h"

namespace {

const QString kBrowseHint = QStringLiteral("按回车键进行查找");
// Used for the filter edit with and without focus, so it stays distinct from the value edit that
// takes the same place.
constexpr ui::Color kFilterColor = 0x2FFFFF;

} // namespace

// Compares trimmed, upper-case copies, so "zq_text_field3_table " with "text_field3" is accepted,
// while the same table with "TEXT_FIELD4" is refused. The first table that matches settles the
// answer; a number outside 1 to 18 matches nothing and gives false. SetLookupTable relies on this
// test before it puts both names into its statements.
bool IsPickListTable(const QString &table, const QString &column)
{
    const QString t = table.trimmed().toUpper();
    const QString c = column.trimmed().toUpper();
    if (t == QLatin1String("ZQ_LEND_NAME_TABLE"))
        return c == QLatin1String("LEND_NAME");
    for (int n = 1; n <= 18; ++n) {
        const QString master = QStringLiteral("TEXT_FIELD%1").arg(n);
        const QString detail = QStringLiteral("DETAIL_TEXT_FIELD%1").arg(n);
        if (t == QStringLiteral("ZQ_%1_TABLE").arg(master))
            return c == master;
        if (t == QStringLiteral("ZQ_%1_TABLE").arg(detail))
            return c == detail;
    }
    return false;
}

// Only what is the same for every list is set here. The table, the column, the captions and the
// three update statements stay open until SetLookupTable runs.
TSelectEditForm::TSelectEditForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectEditForm"));
    setCaption(QStringLiteral("数据选择编辑窗口"));
    setPosition(ui::Position::ScreenCenter);
    // Lets the form see the keys before the focused control does, so the function keys in
    // FormKeyDown also work while the cursor is in an edit or the grid.
    setKeyPreview(true);
    setClientSize(404, 293);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    Panel3 = new ui::Panel(Panel1);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    Label1 = new ui::Label(Panel3, kBrowseHint);
    ui::setName(Label1, QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ZQDBEdit1 = new TZQDBEdit(Panel3);
    ui::setName(ZQDBEdit1, QStringLiteral("ZQDBEdit1"));
    ZQEdit1 = new TZQEdit(Panel3);
    ui::setName(ZQEdit1, QStringLiteral("ZQEdit1"));
    ui::setTag(ZQEdit1, 4);
    DBGrid = new TZQNDBGrid(Panel1);
    ui::setName(DBGrid, QStringLiteral("DBGrid"));
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);

    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    using F = TSelectEditForm;
    // Takes the handler as a member pointer, so each line below ties a caption and an object name
    // to its click method in one place.
    auto button = [this](const QString &caption, const QString &name, void (F::*click)(QObject *)) {
        return NewPanelButton(Panel2, caption, name, this, click);
    };
    button_add = button(QStringLiteral("增加[F5]"), QStringLiteral("button_add"), &F::button_addClick);
    button_edit = button(QStringLiteral("编辑[F6]"), QStringLiteral("button_edit"), &F::button_editClick);
    button_delete = button(QStringLiteral("删除[F7]"), QStringLiteral("button_delete"), &F::button_deleteClick);
    button_save = button(QStringLiteral("保存[F8]"), QStringLiteral("button_save"), &F::button_saveClick);
    button_cancel = button(QStringLiteral("取消[F9]"), QStringLiteral("button_cancel"), &F::button_cancelClick);
    button_All = button(QStringLiteral("全部数据"), QStringLiteral("button_All"), &F::button_AllClick);
    button_Ok = button(QStringLiteral("确定[F3]"), QStringLiteral("button_Ok"), &F::button_OkClick);
    button_close = button(QStringLiteral("关闭[F12]"), QStringLiteral("button_close"), &F::button_closeClick);
    // No row is being edited when the window opens, so there is nothing to save or cancel yet.
    button_save->setEnabled(false);
    button_cancel->setEnabled(false);

    // Geometry: a strip with the edits on top, the list, and two rows of four buttons.
    ui::setBounds(Panel1, 0, 0, 404, 238);
    ui::setBounds(Panel3, 0, 0, 404, 31);
    ui::setBounds(Label1, 4, 5, 126, 21);
    ui::setBounds(ZQDBEdit1, 134, 5, 262, 21);
    // Same rectangle as ZQDBEdit1 on purpose: DSStateChange raises one of the two, and they look
    // like a single edit that changes its role. Move or resize both together.
    ui::setBounds(ZQEdit1, 134, 5, 262, 21);
    ui::setBounds(DBGrid, 0, 31, 404, 207);
    ui::setBounds(Panel2, 0, 238, 404, 55);
    const QList<ui::Button *> buttons = {button_add, button_edit, button_delete, button_save,
                                         button_cancel, button_All, button_Ok, button_close};
    // The order of the list is the order on screen, four to a row. Index 5, button_All, gets
    // column 1 and row 1, so left is 10 + 97 = 107 and top is 3 + 26 = 29.
    for (int i = 0; i < buttons.size(); ++i)
        ui::setBounds(buttons[i], 10 + (i % 4) * 97, 3 + (i / 4) * 26, 91, 24);

    Query = new TZQQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    ui::setOwner(Query, this);
    Query->setCachedUpdates(true);
    Query->setRequestLive(true);
    Query->setUpdateMode(db::upWhereKeyOnly);
    UpdateSQL1 = new db::UpdateSql(this);
    UpdateSQL1->setObjectName(QStringLiteral("UpdateSQL1"));
    ui::setOwner(UpdateSQL1, this);
    // The changed rows are written with the statements held by UpdateSQL1, which have no text
    // until SetLookupTable fills them in.
    Query->setUpdateObject(UpdateSQL1);
    // "全部数据" is the data source's find button.
    DS = BindRowEditor(this, Query, ZQDBEdit1, DBGrid,
                       {.Add = button_add, .Edit = button_edit, .Delete = button_delete, .Find = button_All,
                        .Save = button_save, .Cancel = button_cancel, .Close = button_close});

    ZQEdit1->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { ZQEdit1KeyDown(s, k, m); };
    Query->AfterScroll = [this](db::Query &q) { QueryAfterScroll(q); };
    Query->AfterPost = [this](db::Query &q) { QueryAfterPost(q); };
    WireRowEditor(this);
}

TSelectEditForm::~TSelectEditForm() = default;

bool TSelectEditForm::editing() const
{
    return IsEditing(Query);
}

// Prepares the column descriptions and the settings that do not depend on the list. SetLookupTable
// writes into entry 0 of FFieldsData, so the array must have its length by then.
void TSelectEditForm::FormCreate(QObject *)
{
    struct Column {
        const char *name;
        const char *caption;
        const char *type;
        bool required;
    };
    // Entry 0 becomes the value column in SetLookupTable.
    const Column columns[] = {{"CREATE_NAME", "建档人员", "C", true},
                              {"CREATE_NAME", "建档人员", "C", false},
                              {"CREATE_DATE", "建档日期", "D", false},
                              {"EDIT_NAME", "修改人员", "C", false},
                              {"EDIT_DATE", "修改日期", "D", false}};
    // The length, the loop limit and the number of rows in columns[] must agree; a further column
    // has to be added to all three.
    FFieldsData.setLength(5);
    for (int i = 0; i < 5; ++i) {
        // The captions are UTF-8 text in plain char literals, so they need fromUtf8; a Latin-1
        // conversion would garble the Chinese.
        FFieldsData[i].FieldName = QString::fromUtf8(columns[i].name);
        FFieldsData[i].DisplayName = QString::fromUtf8(columns[i].caption);
        FFieldsData[i].TypeCode = QString::fromUtf8(columns[i].type);
        FFieldsData[i].IsRequired = columns[i].required;
        FFieldsData[i].IsVisible = true;
    }
    Query->SetFieldsData(FFieldsData);
    DBGrid->SetFieldsData(FFieldsData);
    DBGrid->SetRowFill(true);

    ZQDBEdit1->setColor(ui::Color(DefaultColor));
    ZQDBEdit1->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    ZQEdit1->setColor(kFilterColor);
    ZQEdit1->ColorOnFocus = kFilterColor;
    DBGrid->setColor(ui::Color(DefaultColor));
    DBGrid->ColorOnFocus = ui::Color(DefaultColor);

    Query->setDatabaseName(DossaroSQLDataBase);
    Query->SaveBySql = true;
    Query->SqlType = DefaultSqlType;
    SetControlsImeName(this, InputMethodName);
}

// Derives everything from the column and table: the list's SELECT, the data field of the value
// edit, the grid's first column, the update statements and the duplicate rule. A refused pair
// throws before any member is changed, so an earlier configuration stays whole.
void TSelectEditForm::SetLookupTable(const QString &column, const QString &caption, const QString &table)
{
    // Table and column names cannot be passed as SQL parameters and are joined into the text
    // below, so only names from the fixed set get past this line.
    if (!IsPickListTable(table, column))
        throw core::InvalidOperation(QStringLiteral("不是选择输入字段的数据表: ") + table);
    FLookupCaption = caption;
    FLookupField = column;
    FLookupTable = table;
    FLookupSql = QStringLiteral("SELECT *  FROM ") + table + QStringLiteral(" ORDER BY ") + column;
    Query->SetTableName(table);
    Query->sql().setText(FLookupSql);
    ZQDBEdit1->setDataField(column);

    // Replaces the placeholder of FormCreate. The grid is given the array again because its
    // descriptions were set before the column was known.
    FFieldsData[0].FieldName = column;
    FFieldsData[0].DisplayName = caption;
    DBGrid->SetFieldsData(FFieldsData);

    // The value is both the edited column and the key. Changing "A" to "B" has to run as SET
    // column = 'B' WHERE column = 'A', which is why the condition uses the OLD_ parameter with the
    // value from before the edit. With the new value in the condition the row would not be found.
    UpdateSQL1->modifySql().setLines({QStringLiteral("UPDATE ") + table, QStringLiteral("SET"),
                                      QStringLiteral("  ") + column + QStringLiteral(" = :") + column + QStringLiteral(","),
                                      QStringLiteral("  EDIT_NAME = :EDIT_NAME,"),
                                      QStringLiteral("  EDIT_DATE = :EDIT_DATE,"),
                                      QStringLiteral("  CREATE_NAME = :CREATE_NAME,"),
                                      QStringLiteral("  CREATE_DATE = :CREATE_DATE"), QStringLiteral("WHERE"),
                                      QStringLiteral("  ") + column + QStringLiteral(" = :OLD_") + column});
    // The stamp columns are listed here as in the update statement; a column added to the table
    // and edited in this window has to be named in both.
    UpdateSQL1->insertSql().setLines(
        {QStringLiteral("INSERT INTO ") + table,
         QStringLiteral("  (") + column + QStringLiteral(", EDIT_NAME, EDIT_DATE, CREATE_NAME, CREATE_DATE)"),
         QStringLiteral("VALUES"),
         QStringLiteral("  (:") + column + QStringLiteral(", :EDIT_NAME, :EDIT_DATE, :CREATE_NAME, :CREATE_DATE)")});
    UpdateSQL1->deleteSql().setLines({QStringLiteral("DELETE FROM ") + table, QStringLiteral("WHERE"),
                                      QStringLiteral("  ") + column + QStringLiteral(" = :OLD_") + column});

    Label1->setCaption(caption);
    setCaption(caption + QStringLiteral("数据选择编辑窗口"));

    FCheckData.clear();
    // Values must be unique because the update and delete statements find a row by its value
    // alone: with two rows "A", changing or deleting one would hit both. The old rule is cleared
    // first, so a second call does not check against the previous table.
    FCheckData.append(UniqueValueRule(column, table, caption + QStringLiteral("重复")));
    Query->SetCheckData(FCheckData);
}

// Prepares the stamps for new and changed rows, applies the user's settings to the query and data
// source, and only then opens the data.
void TSelectEditForm::FormShow(QObject *)
{
    // Both lists are rebuilt at each show, so they take the user and date valid at that moment and
    // do not grow by two entries when the window is shown again.
    FInsertData.clear();
    TInsertData createName;
    createName.FieldName = QStringLiteral("CREATE_NAME");
    createName.FillValue = CurrentUserName;
    createName.InsertKind = QStringLiteral("A");
    TInsertData createDate;
    createDate.FieldName = QStringLiteral("CREATE_DATE");
    createDate.FillValue = CurrentDate;
    createDate.InsertKind = QStringLiteral("A");
    FInsertData.append(createName);
    FInsertData.append(createDate);
    FEditData.clear();
    TEditData editName;
    editName.FieldName = QStringLiteral("EDIT_NAME");
    editName.FillValue = CurrentUserName;
    TEditData editDate;
    editDate.FieldName = QStringLiteral("EDIT_DATE");
    editDate.FillValue = CurrentDate;
    FEditData.append(editName);
    FEditData.append(editDate);
    Query->SetInsertData(FInsertData);
    Query->SetEditData(FEditData);

    InitLookupQuery(Query);
    InitLookupDataSource(DS);
    DS->ApplyStateColors();
    ZQDBEdit1->SetImeName(InputMethodName);
    Query->OpenData();
    // Field 0 is the first column the SELECT returns. The test in front keeps this from touching a
    // field when the query did not open.
    if (Query->active() && Query->fieldCount() > 0)
        Query->field(0).setDisplayWidth(60);
}

void TSelectEditForm::InitLookupQuery(TZQQuery *query)
{
    // The SQL type stays as FormCreate set it.
    SetupWorkQuery(query, CurrentDate, CurrentUserName, ui::Color(DefaultColorOnFocus));
}

void TSelectEditForm::InitLookupDataSource(TZQDataSource *dataSource)
{
    // Every user may maintain the shared pick lists, whatever his rights elsewhere.
    SetupRightsDataSource(dataSource, AllRights);
}

// Switches the strip above the grid between its two roles. While a row is added or edited the
// value edit is in front, writable and focused under the list's caption; in browse state the
// filter is in front under the search hint, and the covered value edit is made read-only.
void TSelectEditForm::DSStateChange(QObject *)
{
    if (editing()) {
        Label1->setCaption(FLookupCaption);
        ZQDBEdit1->raise();
        ZQDBEdit1->setReadOnly(false);
        ZQDBEdit1->setFocus();
    } else {
        Label1->setCaption(kBrowseHint);
        ZQEdit1->raise();
        ZQDBEdit1->setReadOnly(true);
    }
    // OK takes over the enabled state of the add button, so the two are available in the same
    // states.
    button_Ok->setEnabled(button_add->isEnabled());
}

void TSelectEditForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    switch (key) {
    case Qt::Key_F5: FireFunctionButton(button_add, this, false); break;
    case Qt::Key_F6: FireFunctionButton(button_edit, this, false); break;
    case Qt::Key_F7: FireFunctionButton(button_delete, this, false); break;
    case Qt::Key_F8: FireFunctionButton(button_save, this, false); break;
    case Qt::Key_F9: FireFunctionButton(button_cancel, this, false); break;
    case Qt::Key_F3:
        // F3 is ignored during an edit, so the window cannot be confirmed from the keyboard while
        // the current row is still unsaved.
        if (!editing())
            FireFunctionButton(button_Ok, this, false);
        break;
    case Qt::Key_F12: FireFunctionButton(button_close, this, false); break;
    default: break;
    }
}

void TSelectEditForm::FormCloseQuery(QObject *, bool &canClose)
{
    RefuseCloseWhileEditing(Query, canClose);
}

void TSelectEditForm::FormDestroy(QObject *)
{
    Query->CloseData();
}

void TSelectEditForm::button_addClick(QObject *)
{
    Query->AppendData();
}

void TSelectEditForm::button_editClick(QObject *)
{
    // There must be a current row to edit; a closed query or an empty list makes the command do
    // nothing. Deleting follows the same rule.
    if (Query->active() && !Query->isEmpty())
        Query->EditData();
}

void TSelectEditForm::button_deleteClick(QObject *)
{
    if (Query->active() && !Query->isEmpty())
        Query->DeleteData();
}

void TSelectEditForm::button_saveClick(QObject *)
{
    SaveEditedRow(Query, ZQDBEdit1, DBGrid);
}

void TSelectEditForm::button_cancelClick(QObject *)
{
    CancelEditedRow(Query, DBGrid);
}

// Removes the filter: ZQEdit1KeyDown has replaced the query's SQL text, so the full statement kept
// in FLookupSql is put back before reopening.
void TSelectEditForm::button_AllClick(QObject *)
{
    Query->CloseData();
    Query->sql().setText(FLookupSql);
    Query->OpenData();
}

void TSelectEditForm::button_OkClick(QObject *)
{
    // The window only runs modally: the result ends the run.
    if (RequireCurrentRow(Query))
        setModalResult(ui::mrOk);
}

void TSelectEditForm::button_closeClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

void TSelectEditForm::DBGridDblClick(QObject *)
{
    OkOnDoubleClick(Query, button_Ok);
}

// Enter reopens the list with the rows whose value contains the typed text; other keys pass
// through untouched. The narrowed SQL stays in Query until button_AllClick restores the full list
// or Enter is pressed with another text.
void TSelectEditForm::ZQEdit1KeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // Reopening the list would drop a row being added or edited without a word.
    if (editing())
        return;
    // Read before the query is closed and reopened, because QueryAfterScroll writes the current
    // row's value into this same edit.
    const QString pattern = ZQEdit1->text().trimmed();
    Query->CloseData();
    Query->sql().setText(QStringLiteral("SELECT * FROM ") + FLookupTable + QStringLiteral(" WHERE ") + FLookupField
                         + QStringLiteral(" LIKE :PATTERN ORDER BY ") + FLookupField);
    // The text goes in as a parameter, so a quote in it does not end the statement. Typing 机密
    // searches for %机密%; an empty edit gives %%, which matches every value that is not null.
    Query->paramByName(QStringLiteral("PATTERN")).setAsString(QStringLiteral("%") + pattern + QStringLiteral("%"));
    Query->OpenData();
    ZQEdit1->setFocus();
}

// The filter edit shows the current value (the value edit's text, read from its field so that
// it does not depend on the order in which the edit hears of the move).
void TSelectEditForm::QueryAfterScroll(db::Query &)
{
    const db::Field *f = Query->findField(FLookupField);
    // A missing field, as before the list is configured, clears the edit instead of leaving the
    // text of an earlier row.
    ZQEdit1->setText(f ? f->displayText() : QString());
}

// Saving can change the current value without moving to another row, so the filter text is
// refreshed here as well.
void TSelectEditForm::QueryAfterPost(db::Query &q)
{
    QueryAfterScroll(q);
}

// The order matters: the list is configured before its query opens, and the value is copied out
// before the form and its query are freed.
bool SelectFromPickList(const QString &column, const QString &caption, const QString &table, QString &value)
{
    auto *form = ui::createForm<TSelectEditForm>();
    // Frees the form on each way out, including the exception SetLookupTable raises for a table
    // that is no pick list.
    struct Free {
        TSelectEditForm *f;
        ~Free() { f->free(); }
    } freeForm{form};
    form->SetLookupTable(column, caption, table);
    form->Query->OpenData();
    ForceFocus(form);
    if (form->showModal() != ui::mrOk)
        return false;
    value = form->Query->fieldByName(column).asString();
    return true;
}
