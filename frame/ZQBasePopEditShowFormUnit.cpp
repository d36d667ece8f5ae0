/*
 * Edits the rows of a query handed over by the opener, with a strip of buttons along the bottom
 * and a panel above it. The add, edit, delete, save and cancel handlers first check that the query
 * is open and then pass the work to it. The opener has to set EditDataSet and the two rights names
 * before the form is shown, because FormShow reads the rights from those names and joins the query
 * to the data source. While a row is being edited the form refuses to close.
 */
#include "frame/ZQBasePopEditShowFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/DMUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"

#include <QResizeEvent>

TZQBasePopEditShowForm::TZQBasePopEditShowForm(QWidget *owner) : TZQBaseForm(owner)
{
    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    using F = TZQBasePopEditShowForm;
    // The click is a pointer to a virtual member, so calling it runs a derived form's override
    // without connecting the button again.
    auto button = [this](const QString &caption, const QString &name, void (F::*click)(QObject *)) {
        return NewPanelButton(Panel2, caption, name, this, click);
    };
    Button_add = button(QStringLiteral("增加[F5]"), QStringLiteral("Button_add"), &F::Button_addClick);
    button_edit = button(QStringLiteral("编辑[F6]"), QStringLiteral("button_edit"), &F::button_editClick);
    button_delete = button(QStringLiteral("删除[F7]"), QStringLiteral("button_delete"), &F::button_deleteClick);
    button_save = button(QStringLiteral("保存[F8]"), QStringLiteral("button_save"), &F::button_saveClick);
    button_cancel = button(QStringLiteral("取消[F9]"), QStringLiteral("button_cancel"), &F::button_cancelClick);
    // Made without a click handler, unlike the others; what printing does has to be supplied from
    // outside this class.
    Button_Print = NewPanelButton(Panel2, QStringLiteral("打印[F11]"), QStringLiteral("Button_Print"));
    button_Ok = button(QStringLiteral("确定[F3]"), QStringLiteral("button_Ok"), &F::button_OkClick);
    button_close = button(QStringLiteral("关闭[F12]"), QStringLiteral("button_close"), &F::button_closeClick);
    button1_first = button(QStringLiteral("首条"), QStringLiteral("button1_first"), &F::button1_firstClick);
    button1_prior = button(QStringLiteral("前条"), QStringLiteral("button1_prior"), &F::button1_priorClick);
    button1_next = button(QStringLiteral("下条"), QStringLiteral("button1_next"), &F::button1_nextClick);
    button1_last = button(QStringLiteral("末条"), QStringLiteral("button1_last"), &F::button1_lastClick);

    // Starts without a dataset; FormShow attaches the opener's query.
    DS = NewFormDataSource(this, nullptr);
    // The add button stands for the find button too.
    FollowButtons(DS, {.Add = Button_add, .Edit = button_edit, .Delete = button_delete, .Find = Button_add,
                       .Print = Button_Print, .Save = button_save, .Cancel = button_cancel, .Close = button_close,
                       .First = button1_first, .Prior = button1_prior, .Next = button1_next, .Last = button1_last});

    OnActivate = [this](QObject *s) { FormActivate(s); };
    OnCloseQuery = [this](QObject *s, bool &c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    // Comes last because a size change can call resizeEvent, which uses both panels and all twelve
    // buttons.
    setClientSize(640, 440);
}

void TZQBasePopEditShowForm::resizeEvent(QResizeEvent *e)
{
    TZQBaseForm::resizeEvent(e);
    const int w = width(), h = height();
    Panel2->setGeometry(0, h - 40, w, 40);
    Panel1->setGeometry(0, 0, w, h - 40);
    // Twelve equal buttons with a gap of 2: at width 640 each is 632 / 12 - 2 = 50 wide and the
    // last one ends at 626. Below width 512 they stop shrinking and stay at 40.
    int x = 4;
    for (ui::Button *b : {Button_add, button_edit, button_delete, button_save, button_cancel, Button_Print,
                          button_Ok, button_close, button1_first, button1_prior, button1_next, button1_last}) {
        b->setGeometry(x, 8, qMax(40, (w - 8) / 12 - 2), 25);
        x += qMax(40, (w - 8) / 12 - 2) + 2;
    }
}

bool TZQBasePopEditShowForm::editing() const
{
    return IsEditing(EditDataSet.data());
}

// Ends the calling handler by exception when the query is gone or closed, so the lines after the
// call may use EditDataSet without a test of their own.
void TZQBasePopEditShowForm::requireOpen() const
{
    if (!EditDataSet || !EditDataSet->active())
        throw core::Abort();
}

void TZQBasePopEditShowForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    // The rights have to be read before EnableByRights, which sets the four buttons from them.
    ReadProgramRights(ZQChild, DialogComposeName, DialogProgramName, Rights);
    EnableByRights(Rights, Button_add, button_edit, button_delete, Button_Print);
    DS->setDataSet(EditDataSet.data());
    SetupDataSource(DS);
    DS->ApplyStateColors();
}

void TZQBasePopEditShowForm::FormClose(QObject *, ui::CloseAction &action)
{
    // Hiding keeps the object alive, so the opener can still read RowAdded after the dialog has
    // closed.
    action = ui::caHide;
}

void TZQBasePopEditShowForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // Keep this table in step with the key names in the captions set by the constructor. The four
    // row-step buttons have no key.
    FireFunctionKey(key,
                    {{Qt::Key_F5, Button_add}, {Qt::Key_F7, button_delete}, {Qt::Key_F9, button_cancel},
                     {Qt::Key_F8, button_save}, {Qt::Key_F12, button_close}, {Qt::Key_F6, button_edit},
                     {Qt::Key_F11, Button_Print}, {Qt::Key_F3, button_Ok}},
                    this);
}

void TZQBasePopEditShowForm::FormCloseQuery(QObject *, bool &canClose)
{
    // The query belongs to the opener, so the companion's check of the form's own queries does not
    // cover it; this one does.
    if (editing()) {
        MessageWarn(QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        canClose = false;
    }
}

void TZQBasePopEditShowForm::FormActivate(QObject *)
{
    // An edit that is open while Save is disabled could not be stored from here, so it is dropped.
    if (editing() && !button_save->isEnabled())
        EditDataSet->CancelData();
}

void TZQBasePopEditShowForm::Button_addClick(QObject *)
{
    requireOpen();
    // Read before the row is opened, so whatever runs during AppendData finds the date already
    // refreshed.
    ReadServerDate();
    EditDataSet->AppendData();
    // Reached when AppendData did not throw. It marks that an add was begun, not that the row was
    // saved.
    RowAdded = true;
}

// The shorter add: no server date is read and RowAdded stays as it was.
void TZQBasePopEditShowForm::Button_add8Click(QObject *)
{
    requireOpen();
    EditDataSet->AppendData();
}

void TZQBasePopEditShowForm::button_editClick(QObject *)
{
    requireOpen();
    // Without a row there is nothing to edit, so the click ends quietly.
    if (EditDataSet->isEmpty())
        return;
    ReadServerDate();
    EditDataSet->EditData();
}

void TZQBasePopEditShowForm::button_deleteClick(QObject *)
{
    requireOpen();
    if (!EditDataSet->isEmpty())
        EditDataSet->DeleteData();
}

void TZQBasePopEditShowForm::button_saveClick(QObject *)
{
    // Taking the focus from the active field lets it finish its input before the row is saved. The
    // F8 key leaves the focus in the field, so this cannot be left to the click.
    Panel2->setFocus();
    requireOpen();
    if (editing())
        EditDataSet->SaveData();
}

void TZQBasePopEditShowForm::button_cancelClick(QObject *)
{
    requireOpen();
    EditDataSet->CancelData();
}

void TZQBasePopEditShowForm::button_OkClick(QObject *)
{
    // No requireOpen here or in the row steps below: the helper receives null when the query is
    // gone.
    AcceptCurrentRow(this, EditDataSet.data());
}

void TZQBasePopEditShowForm::button_closeClick(QObject *)
{
    close();
}

void TZQBasePopEditShowForm::button1_firstClick(QObject *)
{
    StepRow(EditDataSet.data(), TRowStep::First);
}

void TZQBasePopEditShowForm::button1_lastClick(QObject *)
{
    StepRow(EditDataSet.data(), TRowStep::Last);
}

void TZQBasePopEditShowForm::button1_priorClick(QObject *)
{
    StepRow(EditDataSet.data(), TRowStep::Prior);
}

void TZQBasePopEditShowForm::button1_nextClick(QObject *)
{
    StepRow(EditDataSet.data(), TRowStep::Next);
}
