/*
 * Runs a pop-up list in which the rows of one query are picked or edited. Buttons and function
 * keys lead to the same click handlers, which change the data through the query, and the data
 * source is handed the buttons as well. The create handler attaches the session companion, which
 * the show handler then uses to read the rights before it sets up the query and the data source.
 * An edit in progress blocks closing until it is saved or cancelled.
 */
#include "frame/ZQAppPopFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppUnit.h"
#include "frame/ZQBaseFormUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"
#include "platform/dbui/DBGrid.h"

#include <QDate>
#include <QResizeEvent>

TZQAppPopForm::TZQAppPopForm(QWidget *owner) : ui::Form(owner)
{
    setPosition(ui::Position::OwnerFormCenter);
    setKeyPreview(true);
    Panel400 = new ui::Panel(this);
    ui::setName(Panel400, QStringLiteral("Panel400"));
    Panel2 = new ui::Panel(Panel400);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    Panel1 = new ui::Panel(Panel400);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    Panel1000 = new ui::Panel(Panel1);
    ui::setName(Panel1000, QStringLiteral("Panel1000"));
    Panel3 = new ui::Panel(Panel1);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    DBGrid = new TZQNDBGrid(Panel1000);
    ui::setName(DBGrid, QStringLiteral("DBGrid"));
    using F = TZQAppPopForm;
    // Makes a button on Panel2 whose click calls the given member function of this form. The
    // handlers are virtual, so a call through the member pointer reaches a descendant's override.
    auto button = [this](const QString &caption, const QString &name, void (F::*click)(QObject *)) {
        return NewPanelButton(Panel2, caption, name, this, click);
    };
    button_add = button(QStringLiteral("新增[F5]"), QStringLiteral("button_add"), &F::button_addClick);
    button_edit = button(QStringLiteral("编辑[F6]"), QStringLiteral("button_edit"), &F::button_editClick);
    button_delete = button(QStringLiteral("删除[F7]"), QStringLiteral("button_delete"), &F::button_deleteClick);
    button_save = button(QStringLiteral("保存[F8]"), QStringLiteral("button_save"), &F::button_saveClick);
    button_save->setEnabled(false);
    button_cancel = button(QStringLiteral("取消[F9]"), QStringLiteral("button_cancel"), &F::button_cancelClick);
    button_cancel->setEnabled(false);
    button_find = NewPanelButton(Panel2, QStringLiteral("查找[F10]"), QStringLiteral("button_find"));
    Button_Print = NewPanelButton(Panel2, QStringLiteral("打印[F11]"), QStringLiteral("Button_Print"));
    button_Ok = button(QStringLiteral("确定[F3]"), QStringLiteral("button_Ok"), &F::button_OkClick);
    button_close = button(QStringLiteral("关闭[F12]"), QStringLiteral("button_close"), &F::button_closeClick);

    Query = NewCachedQuery(this, UpdateSQL1);
    DS = NewFormDataSource(this, Query);
    // The data source gets the button pointers here, so this call has to follow the creation of
    // all eight.
    FollowButtons(DS, {.Add = button_add, .Edit = button_edit, .Delete = button_delete, .Find = button_find,
                       .Print = Button_Print, .Save = button_save, .Cancel = button_cancel, .Close = button_close});
    DBGrid->setDataSource(DS);
    ZQChild = new TZQChild(this);

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnClose = [this](QObject *s, ui::CloseAction &a) { FormClose(s, a); };
    OnCloseQuery = [this](QObject *s, bool &c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    // Last, because resizeEvent lays out the panels, the grid and the buttons created above.
    setClientSize(640, 420);
}

void TZQAppPopForm::resizeEvent(QResizeEvent *e)
{
    ui::Form::resizeEvent(e);
    const int w = width(), h = height();
    Panel400->setGeometry(0, 0, w, h);
    Panel2->setGeometry(0, h - 40, w, 40);
    Panel1->setGeometry(0, 0, w, h - 40);
    Panel3->setGeometry(0, 0, w, Panel3->isHidden() ? 0 : 30);
    // At the starting size of 640 by 420 the grid is 380 pixels high while Panel3 is hidden and
    // 350 while it is shown; the button row takes the bottom 40.
    const int top = Panel3->isHidden() ? 0 : 30;
    Panel1000->setGeometry(0, top, w, h - 40 - top);
    DBGrid->setGeometry(0, 0, w, h - 40 - top);
    // Nine buttons of 68 pixels at a step of 70 start at 6, so the last begins at 566 and ends at
    // 634, within the starting width of 640. A hidden button keeps its place.
    int x = 6;
    for (ui::Button *b : {button_add, button_edit, button_delete, button_save, button_cancel, button_find,
                          Button_Print, button_Ok, button_close}) {
        b->setGeometry(x, 8, 68, 25);
        x += 70;
    }
}

void TZQAppPopForm::FormCreate(QObject *)
{
    Rights[0] = 1;
    AttachSessionCompanion(ZQChild);
    SetControlsImeName(this, InputMethodName);
    // For urSql_Server the shared CurrentDate is left as it is; the other types take the date of
    // this computer.
    if (DefaultSqlType != urSql_Server)
        CurrentDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void TZQAppPopForm::FormShow(QObject *)
{
    ReadProgramRights(ZQChild, ComposeName, ProgramName, Rights);
    EnableByRights(Rights, button_add, button_edit, button_delete, Button_Print);
    SetupQuery(Query);
    SetupDataSource(DS);
    DS->ApplyStateColors();
    if (button_Ok->isEnabled() && !button_Ok->isHidden())
        button_Ok->setFocus();
    DBGrid->setFocus();
}

void TZQAppPopForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    FireFunctionKey(key,
                    {{Qt::Key_F5, button_add}, {Qt::Key_F7, button_delete}, {Qt::Key_F9, button_cancel},
                     {Qt::Key_F8, button_save}, {Qt::Key_F12, button_close}, {Qt::Key_F6, button_edit},
                     {Qt::Key_F10, button_find}, {Qt::Key_F11, Button_Print}, {Qt::Key_F3, button_Ok}},
                    this);
}

void TZQAppPopForm::FormCloseQuery(QObject *, bool &canClose)
{
    if (IsEditing(Query)) {
        MessageWarn(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
        canClose = false;
    }
}

void TZQAppPopForm::FormClose(QObject *, ui::CloseAction &action)
{
    action = ui::caHide;
}

void TZQAppPopForm::button_addClick(QObject *)
{
    // Adding needs an open query but no row, so an empty list is allowed; edit and delete also
    // require a row. Abort leaves the handler before the query is touched.
    if (!Query->active())
        throw core::Abort();
    Query->AppendData();
}

void TZQAppPopForm::button_editClick(QObject *)
{
    if (!Query->active() || Query->isEmpty())
        throw core::Abort();
    Query->EditData();
}

void TZQAppPopForm::button_deleteClick(QObject *)
{
    if (!Query->active() || Query->isEmpty())
        throw core::Abort();
    Query->DeleteData();
}

void TZQAppPopForm::button_saveClick(QObject *)
{
    // Taking the focus off the grid first lets a cell still being typed in deal with losing it
    // before the state is tested. With no edit open, nothing is saved.
    Panel2->setFocus();
    if (IsEditing(Query))
        Query->SaveData();
}

void TZQAppPopForm::button_cancelClick(QObject *)
{
    Query->CancelData();
}

void TZQAppPopForm::button_OkClick(QObject *)
{
    AcceptCurrentRow(this, Query);
}

void TZQAppPopForm::button_closeClick(QObject *)
{
    if (inModalRun())
        setModalResult(ui::mrCancel);
    else
        close();
}

void TZQAppPopForm::DBGridDblClick(QObject *)
{
}

void TZQAppPopForm::SetupQuery(TZQQuery *query)
{
    SetupSessionQuery(query);
}

void TZQAppPopForm::SetupDataSource(TZQDataSource *dataSource)
{
    SetupRightsDataSource(dataSource, Rights);
    // No print button is passed, so its state stays as FormShow set it.
    EnableByRights(Rights, button_add, button_edit, button_delete, nullptr);
}
