/*
 * Holds the building and running steps that several windows call in their own order. One group
 * creates controls and data objects owned by the form, a second copies session values and user
 * rights into them, and a third answers button clicks on a data set. The functions keep no state
 * of their own: they read the session globals when called, so those must be set beforehand. The
 * row steps share one idea of a usable set: present, open and not empty.
 */
#include "frame/ZQFormStepsUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

void AttachSessionCompanion(TZQChild *child)
{
    ApplyProgramDateSettings();
    child->DataBaseName = DossaroSQLDataBase;
    child->Language = LanguageCode;
    child->Color = ui::Color(DefaultColor);
    child->LabelColor = ui::Color(DefaultLabelColor);
    child->EditColor = ui::Color(DefaultEditColor);
    child->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    child->SqlType = DefaultSqlType;
    // Attach comes last so that the companion's fields are already filled when it runs.
    child->Attach();
}

void SetupWorkQuery(TZQQuery *query, const QString &workDate, const QString &userName, ui::Color colorOnFocus)
{
    // Takes characters 0 to 3 and 5 to 6, skipping the separator: "2024-03-15" gives "202403". The
    // month must have two digits, since "2024-3-15" would give "20243-". An empty date gives an
    // empty text.
    query->YearMonthText = workDate.mid(0, 4) + workDate.mid(5, 2);
    query->VerifyUserName = userName;
    query->VerifyDate = workDate;
    query->ColorOnFocus = colorOnFocus;
}

void SetupSessionQuery(TZQQuery *query)
{
    SetupWorkQuery(query, CurrentDate, CurrentUserName, ui::Color(DefaultColorOnFocus));
    query->SqlType = DefaultSqlType;
}

TFormColors SessionColors()
{
    return {ui::Color(DefaultEditColor), ui::Color(DefaultColor), ui::Color(DefaultColorOnFocus)};
}

// Byte 0 decides add, edit and delete together, byte 4 print and byte 5 review, and only the value
// 1 grants. Rights of {1,0,0,0,0,1,0,0} allow row changes and review but not printing. The buttons
// to follow should be assigned before this call, because ApplyRights runs inside it.
void SetupRightsDataSource(TZQDataSource *dataSource, const TUserRights &rights, const TFormColors &colors)
{
    dataSource->HookStateChange();
    dataSource->RightAdd = rights[0] == 1;
    dataSource->RightEdit = rights[0] == 1;
    dataSource->RightDelete = rights[0] == 1;
    dataSource->RightPrint = rights[4] == 1;
    dataSource->RightCheck = rights[5] == 1;
    dataSource->ApplyRights();
    dataSource->EditColor = colors.Edit;
    dataSource->BrowseColor = colors.Browse;
    dataSource->ColorOnFocus = colors.Focus;
}

TZQDataSource *NewFormDataSource(ui::Form *form, db::Query *dataSet)
{
    auto *dataSource = new TZQDataSource(form);
    // Switched on before the data set is attached, so that the setting already holds at that
    // moment.
    dataSource->ActiveColor = true;
    dataSource->setObjectName(QStringLiteral("DS"));
    ui::setOwner(dataSource, form);
    dataSource->setDataSet(dataSet);
    return dataSource;
}

// The update object comes back through the reference, which overwrites whatever pointer the caller
// held there. Both objects belong to the form, so the caller must not delete them.
TZQQuery *NewCachedQuery(ui::Form *form, db::UpdateSql *&updateSql)
{
    auto *query = new TZQQuery(form);
    query->setObjectName(QStringLiteral("Query"));
    ui::setOwner(query, form);
    query->setCachedUpdates(true);
    updateSql = new db::UpdateSql(form);
    updateSql->setObjectName(QStringLiteral("UpdateSQL1"));
    ui::setOwner(updateSql, form);
    query->setUpdateObject(updateSql);
    return query;
}

ui::Button *NewPanelButton(QWidget *panel, const QString &caption, const QString &name,
                           std::function<void(QObject *)> onClick)
{
    auto *button = new ui::Button(panel, caption);
    ui::setName(button, name);
    // An empty function is not assigned, so the button keeps the OnClick it was built with.
    if (onClick)
        button->OnClick = std::move(onClick);
    return button;
}

// Every followed button is overwritten, so one left out of the struct becomes null. A second call
// therefore replaces the first set and does not add to it. Only pointers are stored here; nothing
// is enabled or disabled yet.
void FollowButtons(TZQDataSource *dataSource, const TFollowedButtons &buttons)
{
    dataSource->Button_Add = buttons.Add;
    dataSource->Button_Edit = buttons.Edit;
    dataSource->Button_Delete = buttons.Delete;
    dataSource->Button_Find = buttons.Find;
    dataSource->Button_Print = buttons.Print;
    dataSource->Button_Save = buttons.Save;
    dataSource->Button_Cancel = buttons.Cancel;
    dataSource->Button_Close = buttons.Close;
    dataSource->Button_First = buttons.First;
    dataSource->Button_Prior = buttons.Prior;
    dataSource->Button_Next = buttons.Next;
    dataSource->Button_Last = buttons.Last;
}

void NewFormToolBar(ui::Form *form, ui::Panel *&coolBar, ui::ToolBar *&toolBar)
{
    coolBar = new ui::Panel(form);
    ui::setName(coolBar, QStringLiteral("CoolBar1"));
    coolBar->setBevelOuter(ui::Bevel::None);
    // The tool bar is a child of the cool bar, so hiding the cool bar hides both.
    toolBar = new ui::ToolBar(coolBar);
    ui::setName(toolBar, QStringLiteral("ToolBar1"));
    toolBar->setShowCaptions(true);
}

void AddFindAndStepButtons(ui::ToolBar *toolBar, ui::ToolButton *&find, ui::ToolButton *&first,
                           ui::ToolButton *&prior, ui::ToolButton *&next, ui::ToolButton *&last)
{
    find = toolBar->addButton(QStringLiteral("查找F10"), QStringLiteral("button_find"));
    first = toolBar->addButton(QStringLiteral("头一条"), QStringLiteral("button_First"));
    prior = toolBar->addButton(QStringLiteral("前一条 "), QStringLiteral("button_Prior"));
    next = toolBar->addButton(QStringLiteral("下一条"), QStringLiteral("button_next"));
    last = toolBar->addButton(QStringLiteral("末一条"), QStringLiteral("button_Last"));
}

void ReadProgramRights(TZQChild *child, const QString &composeName, const QString &programName, TUserRights &rights)
{
    // When either name is empty the rights stay exactly as the caller passed them, so the caller
    // has to give them a starting value.
    if (!composeName.isEmpty() && !programName.isEmpty())
        child->GetRights(composeName, programName, rights, CurrentUserId);
}

// Add, edit and remove must not be null, as they are used without a test; print may be null for a
// window that has no such button. With byte 0 at 1 and byte 4 at 0, the first three are enabled
// and print is disabled.
void EnableByRights(const TUserRights &rights, QWidget *add, QWidget *edit, QWidget *remove, QWidget *print)
{
    for (QWidget *button : {add, edit, remove})
        button->setEnabled(rights[0] == 1);
    if (print)
        print->setEnabled(rights[4] == 1);
}

TCheckData UniqueValueRule(const QString &column, const QString &table, const QString &failMessage)
{
    TCheckData unique;
    unique.KeyParts[0].FieldName = column;
    unique.KeyParts[0].SqlField = column;
    unique.KeyParts[0].TypeCode = QStringLiteral("C");
    // The text ends at WHERE and is not yet a full statement; the condition has to be added from
    // KeyParts. Column "code" in table "items" gives "SELECT code FROM items WHERE ".
    unique.SqlHead = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ");
    unique.KeyField = column;
    unique.FailMessage = failMessage;
    // Turns the lookup round: finding a row is the failure, not missing one.
    unique.MustBeAbsent = true;
    return unique;
}

bool IsEditing(const db::Query *query)
{
    return query && (query->state() == db::dsInsert || query->state() == db::dsEdit);
}

bool RequireCurrentRow(db::Query *query, const QString &noRowMessage)
{
    // The order matters: a null query is never asked for its state, and a closed one is never
    // asked whether it is empty.
    if (query && query->active() && !query->isEmpty())
        return true;
    MessageWarn(noRowMessage);
    return false;
}

// The stored layout is identified by form key, layout table, database and user together, so two
// lists sharing a form key and table would share one layout per user.
void SetupListGrid(TZQNDBGrid *grid, bool keepColumnOrder, const QString &formKey, const QString &layoutTable)
{
    grid->SetRowFill(true);
    grid->KeepColumnOrder = keepColumnOrder;
    grid->LayoutFormName = formKey;
    grid->LayoutTableName = layoutTable;
    grid->LayoutDatabaseName = DossaroSQLDataBase;
    grid->LayoutUserId = CurrentUserId;
}

TFindFormDialog *NewFindFormDialog(ui::Form *form, const QString &caption,
                                   std::function<void(QString &value, QString &id, QString &fieldName)> popupWindow)
{
    auto *dialog = new TFindFormDialog(form);
    dialog->setObjectName(QStringLiteral("FindFormDialog"));
    dialog->Caption = caption;
    // The picker is moved into the dialog and may run long after this call, so whatever it
    // captures must live as long as the dialog.
    dialog->PopupWindow = std::move(popupWindow);
    return dialog;
}

void ColourFindFormDialog(TFindFormDialog *dialog)
{
    dialog->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    dialog->ColorNotOnFocus = ui::Color(DefaultEditColor);
    dialog->Color = ui::Color(DefaultEditColor);
}

void AcceptCurrentRow(ui::Form *form, db::Query *query)
{
    // The warning has already been shown by the check, and the form stays open so that the user
    // can choose a row.
    if (!RequireCurrentRow(query))
        return;
    // A modal form must end through its result so that the caller sees mrOk; a form shown normally
    // has no one waiting for a result and is just closed.
    if (form->inModalRun())
        form->setModalResult(ui::mrOk);
    else
        form->close();
}

void StepRow(db::Query *dataSet, TRowStep step, bool sayWhenEmpty)
{
    if (!dataSet || !dataSet->active() || dataSet->isEmpty()) {
        if (sayWhenEmpty)
            MessageWarn(QStringLiteral("没有数据记录"));
        return;
    }
    switch (step) {
    case TRowStep::First:
        dataSet->first();
        break;
    case TRowStep::Last:
        dataSet->last();
        break;
    case TRowStep::Prior:
        // The end is tested after the move, not before it. Only Prior can report the first row and
        // only Next the last; jumping with First or Last gives no message.
        dataSet->prior();
        if (dataSet->bof())
            MessageWarn(QStringLiteral("已到第一个纪录"));
        break;
    case TRowStep::Next:
        dataSet->next();
        if (dataSet->eof())
            MessageWarn(QStringLiteral("已到最后一个纪录"));
        break;
    }
}
