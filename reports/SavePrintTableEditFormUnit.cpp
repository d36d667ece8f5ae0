/*
 * Shows the catalogue rows of one window and one template type and lets the user pick, rename or
 * delete one. The caller must fill the public fields before the window shows, because FormShow
 * copies them into the query, binds PrintIndex and PrintType as parameters and opens it. That one
 * query feeds both the grid and the title edit, and its edit state decides whether OK and the edit
 * are available. A delete passes through QueryBeforeDelete, which removes the template body first.
 * The modal result tells the caller whether a row was chosen.
 */
#include "reports/SavePrintTableEditFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppUnit.h"
#include "frame/ZQRowEditUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "reports/PrintCatalogueUnit.h"

namespace {

// The title column holds 80 bytes.
constexpr int kTitleBytes = 80;

} // namespace

TSavePrintTableEditForm::TSavePrintTableEditForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SavePrintTableEditForm"));
    setCaption(QStringLiteral("报表模板资料录入编辑窗口"));
    setPosition(ui::Position::ScreenCenter);
    setKeyPreview(true);
    setClientSize(420, 330);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 420, 36);
    Label1 = new ui::Label(Panel1, QStringLiteral("报表模板标题"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 8, 8, 84, 21);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ZQDBEdit1 = new TZQDBEdit(Panel1);
    ui::setName(ZQDBEdit1, QStringLiteral("ZQDBEdit1"));
    ui::setBounds(ZQDBEdit1, 98, 8, 312, 21);
    ZQDBEdit1->setMaxBytes(kTitleBytes);

    DBGrid = new TZQNDBGrid(this);
    ui::setName(DBGrid, QStringLiteral("DBGrid"));
    ui::setBounds(DBGrid, 0, 36, 420, 236);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);

    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    ui::setBounds(Panel2, 0, 272, 420, 58);
    using F = TSavePrintTableEditForm;
    // Places the buttons in rows of three, by index: i = 4 gives column 1 and row 1, so left is 12
    // + 134 = 146 and top is 4 + 26 = 30.
    auto button = [this](const QString &caption, const QString &name, int i, void (F::*click)(QObject *)) {
        ui::Button *b = NewPanelButton(Panel2, caption, name, this, click);
        ui::setBounds(b, 12 + (i % 3) * 134, 4 + (i / 3) * 26, 128, 24);
        return b;
    };
    Button_Ok = button(QStringLiteral("确定[F3]"), QStringLiteral("Button_Ok"), 0, &F::Button_OkClick);
    Button_Edit = button(QStringLiteral("编辑[F6]"), QStringLiteral("Button_Edit"), 1, &F::Button_EditClick);
    Button_Delete = button(QStringLiteral("删除[F7]"), QStringLiteral("Button_Delete"), 2, &F::Button_DeleteClick);
    Button_Save = button(QStringLiteral("保存[F8]"), QStringLiteral("Button_Save"), 3, &F::Button_SaveClick);
    Button_Cancel = button(QStringLiteral("取消[F9]"), QStringLiteral("Button_Cancel"), 4, &F::Button_CancelClick);
    Button_Close = button(QStringLiteral("关闭[F12]"), QStringLiteral("Button_Close"), 5, &F::Button_CloseClick);
    // Nothing is being edited when the window opens, so there is nothing to save or cancel yet.
    Button_Save->setEnabled(false);
    Button_Cancel->setEnabled(false);

    // The two parameters get their values in FormShow, so the query must not be opened before
    // that.
    Query = MakeCatalogueQuery(this,
                               QStringLiteral("SELECT * FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = :PRINT_INDEX "
                                              "AND PRINT_TYPE = :PRINT_TYPE ORDER BY PRINT_NAME"), &UpdateSQL1);
    // Button_Ok is not among the buttons handed over here; DSStateChange switches it instead.
    DS = BindRowEditor(this, Query, ZQDBEdit1, DBGrid,
                       {.Edit = Button_Edit, .Delete = Button_Delete, .Save = Button_Save, .Cancel = Button_Cancel,
                        .Close = Button_Close});
    ZQDBEdit1->setDataField(QStringLiteral("PRINT_NAME"));

    // The hook runs inside DeleteData, and so inside the transaction that Button_DeleteClick opens
    // around it.
    Query->BeforeDelete = [this](db::Query &q) { QueryBeforeDelete(q); };
    WireRowEditor(this);
}

TSavePrintTableEditForm::~TSavePrintTableEditForm() = default;

bool TSavePrintTableEditForm::editing() const
{
    return IsEditing(Query);
}

// An empty string means that the query is closed or has no row, so a caller can ask at any time
// after construction.
QString TSavePrintTableEditForm::SelectedPrintId() const
{
    return Query->active() && !Query->isEmpty() ? Query->fieldByName(QStringLiteral("PRINT_ID")).asString() : QString();
}

QString TSavePrintTableEditForm::SelectedPrintName() const
{
    return Query->active() && !Query->isEmpty() ? Query->fieldByName(QStringLiteral("PRINT_NAME")).asString()
                                                : QString();
}

void TSavePrintTableEditForm::FormCreate(QObject *)
{
    // Query and grid get the same field descriptions, kept in a member of the form.
    FFieldsData = CatalogueFieldsData();
    Query->SetFieldsData(FFieldsData);
    DBGrid->SetFieldsData(FFieldsData);
    DBGrid->SetRowFill(true);
    // Cleared first, so that the list holds the PRINT_ID rule once even if this runs again.
    FCheckData.clear();
    FCheckData.append(PrintIdUniqueRule());
    Query->SetCheckData(FCheckData);
}

void TSavePrintTableEditForm::FormShow(QObject *)
{
    // Database, save mode and SQL dialect are set before OpenData below, which already works with
    // them.
    Query->setDatabaseName(DatabaseName);
    Query->SaveBySql = true;
    Query->SqlType = SqlType;
    SetControlsImeName(this, ImeName);

    SetupWorkQuery(Query, WorkDate, UserName, ColorOnFocus);
    SetupRightsDataSource(DS, AllRights, {EditColor, BrowseColor, ColorOnFocus});
    DS->ApplyStateColors();

    // Closed before the parameters change, so that OpenData runs the statement with the new values
    // and not with rows of an earlier showing.
    Query->CloseData();
    Query->paramByName(QStringLiteral("PRINT_INDEX")).setAsString(PrintIndex);
    Query->paramByName(QStringLiteral("PRINT_TYPE")).setAsString(PrintType);
    Query->OpenData();
    DBGrid->setFocus();
}

void TSavePrintTableEditForm::DSStateChange(QObject *)
{
    // OK only while the list browses.
    Button_Ok->setEnabled(!editing());
    // The title can be typed over only after Edit has put the row into edit state.
    ZQDBEdit1->setReadOnly(!editing());
}

void TSavePrintTableEditForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // The key is cleared only when FireFunctionButton reports true; otherwise it goes on to the
    // focused control.
    auto fire = [&](ui::Button *b) {
        if (FireFunctionButton(b, this, false))
            key = 0;
    };
    switch (key) {
    case Qt::Key_F3: fire(Button_Ok); break;
    case Qt::Key_F6: fire(Button_Edit); break;
    case Qt::Key_F7: fire(Button_Delete); break;
    case Qt::Key_F8: fire(Button_Save); break;
    case Qt::Key_F9: fire(Button_Cancel); break;
    case Qt::Key_F12: fire(Button_Close); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While a title is being edited, Enter does not choose the row and the key is left as it
        // is.
        if (!editing())
            fire(Button_Ok);
        break;
    default: break;
    }
}

void TSavePrintTableEditForm::FormCloseQuery(QObject *, bool &canClose)
{
    RefuseCloseWhileEditing(Query, canClose);
}

void TSavePrintTableEditForm::FormDestroy(QObject *)
{
    Query->CloseData();
}

void TSavePrintTableEditForm::Button_OkClick(QObject *)
{
    // Without a current row no modal result is set and the window stays open, so mrOk means that
    // the Selected functions have a row to read.
    if (RequireCurrentRow(Query))
        setModalResult(ui::mrOk);
}

void TSavePrintTableEditForm::Button_EditClick(QObject *)
{
    if (!Query->active() || Query->isEmpty())
        return;
    Query->EditData();
    // The list is filtered on PRINT_TYPE, so writing PrintType keeps the saved row within it. The
    // field can be written only after EditData.
    Query->fieldByName(QStringLiteral("PRINT_TYPE")).setAsString(PrintType);
    ZQDBEdit1->setFocus();
}

void TSavePrintTableEditForm::Button_DeleteClick(QObject *)
{
    // With no row there is no PRINT_ID for QueryBeforeDelete to work on.
    if (!Query->active() || Query->isEmpty())
        return;
    // The body and the catalogue row go together or not at all.
    InTransaction(Query->databaseName(), [this](db::Database &) { Query->DeleteData(); });
}

void TSavePrintTableEditForm::QueryBeforeDelete(db::Query &query)
{
    // The body is found by the PRINT_ID of the row about to go, so it has to be deleted while that
    // row is still current. When that fails the user is warned here, and Abort leaves DeleteData
    // before the catalogue row is removed, carrying the failure out to InTransaction.
    try {
        DeleteTemplateBody(query.databaseName(), TemplateTable, query.fieldByName(QStringLiteral("PRINT_ID")).asString());
    } catch (const std::exception &) {
        MessageWarn(QStringLiteral("报表模板删除过程发生错误"));
        throw core::Abort();
    }
}

void TSavePrintTableEditForm::Button_SaveClick(QObject *)
{
    // Does nothing while the list only browses, whatever route led here.
    if (editing())
        SaveEditedRow(Query, ZQDBEdit1, DBGrid);
}

void TSavePrintTableEditForm::Button_CancelClick(QObject *)
{
    CancelEditedRow(Query, DBGrid);
}

void TSavePrintTableEditForm::Button_CloseClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

void TSavePrintTableEditForm::DBGridDblClick(QObject *)
{
    OkOnDoubleClick(Query, Button_Ok);
}
