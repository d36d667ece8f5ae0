#include "frame/ZQBasePopEditShowFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppUnit.h"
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
    auto button = [this](const QString &caption, const QString &name) {
        auto *b = new ui::Button(Panel2, caption);
        ui::setName(b, name);
        return b;
    };
    Button_add = button(QStringLiteral("增加[F5]"), QStringLiteral("Button_add"));
    button_edit = button(QStringLiteral("编辑[F6]"), QStringLiteral("button_edit"));
    button_delete = button(QStringLiteral("删除[F7]"), QStringLiteral("button_delete"));
    button_save = button(QStringLiteral("保存[F8]"), QStringLiteral("button_save"));
    button_cancel = button(QStringLiteral("取消[F9]"), QStringLiteral("button_cancel"));
    Button_Print = button(QStringLiteral("打印[F11]"), QStringLiteral("Button_Print"));
    button_Ok = button(QStringLiteral("确定[F3]"), QStringLiteral("button_Ok"));
    button_close = button(QStringLiteral("关闭[F12]"), QStringLiteral("button_close"));
    button1_first = button(QStringLiteral("首条"), QStringLiteral("button1_first"));
    button1_prior = button(QStringLiteral("前条"), QStringLiteral("button1_prior"));
    button1_next = button(QStringLiteral("下条"), QStringLiteral("button1_next"));
    button1_last = button(QStringLiteral("末条"), QStringLiteral("button1_last"));
    Button_add->OnClick = [this](QObject *s) { Button_addClick(s); };
    button_edit->OnClick = [this](QObject *s) { button_editClick(s); };
    button_delete->OnClick = [this](QObject *s) { button_deleteClick(s); };
    button_save->OnClick = [this](QObject *s) { button_saveClick(s); };
    button_cancel->OnClick = [this](QObject *s) { button_cancelClick(s); };
    button_Ok->OnClick = [this](QObject *s) { button_OkClick(s); };
    button_close->OnClick = [this](QObject *s) { button_closeClick(s); };
    button1_first->OnClick = [this](QObject *s) { button1_firstClick(s); };
    button1_prior->OnClick = [this](QObject *s) { button1_priorClick(s); };
    button1_next->OnClick = [this](QObject *s) { button1_nextClick(s); };
    button1_last->OnClick = [this](QObject *s) { button1_lastClick(s); };

    DS = new TZQDataSource(this);
    // The base windows' data source recolours the controls and follows the buttons by state.
    DS->ActiveColor = true;
    DS->setObjectName(QStringLiteral("DS"));
    ui::setOwner(DS, this);
    DS->Button_Add = Button_add;
    DS->Button_Edit = button_edit;
    DS->Button_Delete = button_delete;
    DS->Button_Print = Button_Print;
    DS->Button_Save = button_save;
    DS->Button_Cancel = button_cancel;
    DS->Button_Close = button_close;
    DS->Button_Prior = button1_prior;
    DS->Button_Next = button1_next;
    DS->Button_First = button1_first;
    DS->Button_Last = button1_last;
    DS->Button_Find = Button_add;

    OnActivate = [this](QObject *s) { FormActivate(s); };
    OnCloseQuery = [this](QObject *s, bool &c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    setClientSize(640, 440);
}

void TZQBasePopEditShowForm::resizeEvent(QResizeEvent *e)
{
    TZQBaseForm::resizeEvent(e);
    const int w = width(), h = height();
    Panel2->setGeometry(0, h - 40, w, 40);
    Panel1->setGeometry(0, 0, w, h - 40);
    int x = 4;
    for (ui::Button *b : {Button_add, button_edit, button_delete, button_save, button_cancel, Button_Print,
                          button_Ok, button_close, button1_first, button1_prior, button1_next, button1_last}) {
        b->setGeometry(x, 8, qMax(40, (w - 8) / 12 - 2), 25);
        x += qMax(40, (w - 8) / 12 - 2) + 2;
    }
}

bool TZQBasePopEditShowForm::editing() const
{
    return EditDataSet && (EditDataSet->state() == db::dsInsert || EditDataSet->state() == db::dsEdit);
}

void TZQBasePopEditShowForm::requireOpen() const
{
    if (!EditDataSet || !EditDataSet->active())
        throw core::Abort();
}

void TZQBasePopEditShowForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    if (!DialogComposeName.isEmpty() && !DialogProgramName.isEmpty())
        ZQChild->GetRights(DialogComposeName, DialogProgramName, Rights, CurrentUserId);
    Button_add->setEnabled(Rights[0] == 1);
    button_edit->setEnabled(Rights[0] == 1);
    button_delete->setEnabled(Rights[0] == 1);
    Button_Print->setEnabled(Rights[4] == 1);
    DS->setDataSet(EditDataSet.data());
    SetupDataSource(DS);
    DS->ApplyStateColors();
}

void TZQBasePopEditShowForm::FormClose(QObject *, ui::CloseAction &action)
{
    action = ui::caHide;
}

void TZQBasePopEditShowForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    const std::pair<int, QWidget *> keys[] = {
        {Qt::Key_F5, Button_add}, {Qt::Key_F7, button_delete}, {Qt::Key_F9, button_cancel},
        {Qt::Key_F8, button_save}, {Qt::Key_F12, button_close}, {Qt::Key_F6, button_edit},
        {Qt::Key_F11, Button_Print}, {Qt::Key_F3, button_Ok}};
    for (const auto &[k, b] : keys)
        if (key == k)
            FireFunctionButton(b, this);
}

void TZQBasePopEditShowForm::FormCloseQuery(QObject *, bool &canClose)
{
    if (editing()) {
        MessageWarn(QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
        canClose = false;
    }
}

void TZQBasePopEditShowForm::FormActivate(QObject *)
{
    if (editing() && !button_save->isEnabled())
        EditDataSet->CancelData();
}

void TZQBasePopEditShowForm::Button_addClick(QObject *)
{
    requireOpen();
    ReadServerDate();
    EditDataSet->AppendData();
    RowAdded = true;
}

void TZQBasePopEditShowForm::Button_add8Click(QObject *)
{
    requireOpen();
    EditDataSet->AppendData();
}

void TZQBasePopEditShowForm::button_editClick(QObject *)
{
    requireOpen();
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
    if (!EditDataSet || !EditDataSet->active() || EditDataSet->isEmpty()) {
        MessageWarn(QStringLiteral("必须选择一个记录"));
        return;
    }
    if (inModalRun())
        setModalResult(ui::mrOk);
    else
        close();
}

void TZQBasePopEditShowForm::button_closeClick(QObject *)
{
    close();
}

void TZQBasePopEditShowForm::button1_firstClick(QObject *)
{
    if (EditDataSet && EditDataSet->active() && !EditDataSet->isEmpty())
        EditDataSet->first();
}

void TZQBasePopEditShowForm::button1_lastClick(QObject *)
{
    if (EditDataSet && EditDataSet->active() && !EditDataSet->isEmpty())
        EditDataSet->last();
}

void TZQBasePopEditShowForm::button1_priorClick(QObject *)
{
    if (!EditDataSet || !EditDataSet->active() || EditDataSet->isEmpty())
        return;
    EditDataSet->prior();
    if (EditDataSet->bof())
        MessageWarn(QStringLiteral("已到第一个纪录"));
}

void TZQBasePopEditShowForm::button1_nextClick(QObject *)
{
    if (!EditDataSet || !EditDataSet->active() || EditDataSet->isEmpty())
        return;
    EditDataSet->next();
    if (EditDataSet->eof())
        MessageWarn(QStringLiteral("已到最后一个纪录"));
}
