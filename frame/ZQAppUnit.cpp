/*
 * Turns function keys into button clicks and builds the tool-bar window that uses them. A key
 * press goes from the form's key handler to FireFunctionKey, which looks it up in a table, and on
 * to FireFunctionButton, which calls the button's own click handler. The form wires save, check
 * and close itself; the add, edit, delete, cancel and print keys stay silent until those buttons
 * are given a handler.
 */
#include "frame/ZQAppUnit.h"

#include "frame/ZQFormStepsUnit.h"

#include <QResizeEvent>

bool FireFunctionButton(QWidget *button, QObject *sender, bool checkVisible)
{
    auto *control = dynamic_cast<ui::Control *>(button);
    if (!button || !control || !button->isEnabled() || !control->OnClick)
        return false;
    // isHidden reads the button's own flag, so a button on a hidden bar still fires.
    if (checkVisible && button->isHidden())
        return false;
    control->OnClick(sender);
    return true;
}

void FireFunctionKey(int key, std::initializer_list<std::pair<int, QWidget *>> keys, QObject *sender, bool checkVisible)
{
    // The search does not stop at the first match, so a key listed twice fires both buttons. The
    // key comes by value, so the caller's key event is not marked as used.
    for (const auto &[k, button] : keys)
        if (key == k)
            FireFunctionButton(button, sender, checkVisible);
}

TZQAppForm::TZQAppForm(QWidget *owner) : TZQBaseForm(owner)
{
    NewFormToolBar(this, CoolBar1, ToolBar1);
    button_add = ToolBar1->addButton(QStringLiteral("增加F5"), QStringLiteral("button_add"));
    button_edit = ToolBar1->addButton(QStringLiteral("编辑F6"), QStringLiteral("button_edit"));
    button_delete = ToolBar1->addButton(QStringLiteral("删除F7"), QStringLiteral("button_delete"));
    button_save = ToolBar1->addButton(QStringLiteral("保存F8"), QStringLiteral("button_save"));
    button_cancel = ToolBar1->addButton(QStringLiteral("取消F9"), QStringLiteral("button_cancel"));
    AddFindAndStepButtons(ToolBar1, button_find, button_First, button_Prior, button_next, button_Last);
    Button_Other = ToolBar1->addButton(QStringLiteral("补充"), QStringLiteral("Button_Other"));
    button_check = ToolBar1->addButton(QStringLiteral("确认"), QStringLiteral("button_check"));
    button_print = ToolBar1->addButton(QStringLiteral("打印F11"), QStringLiteral("button_print"));
    button_close = ToolBar1->addButton(QStringLiteral("关闭F12"), QStringLiteral("button_close"));
    button_save->OnClick = [this](QObject *s) { button_saveClick(s); };
    button_check->OnClick = [this](QObject *s) { button_checkClick(s); };
    button_close->OnClick = [this](QObject *s) { button_closeClick(s); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
    CoolBar1->setGeometry(0, 0, width(), 44);
    ToolBar1->setGeometry(0, 0, width(), 44);
}

void TZQAppForm::resizeEvent(QResizeEvent *e)
{
    TZQBaseForm::resizeEvent(e);
    // The height is read back from CoolBar1, so a bar given another height than the constructor's
    // 44 keeps it.
    CoolBar1->setGeometry(0, 0, width(), CoolBar1->height());
    ToolBar1->setGeometry(0, 0, width(), CoolBar1->height());
}

void TZQAppForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    FireFunctionKey(key,
                    {{Qt::Key_F5, button_add}, {Qt::Key_F7, button_delete}, {Qt::Key_F9, button_cancel},
                     {Qt::Key_F8, button_save}, {Qt::Key_F12, button_close}, {Qt::Key_F6, button_edit},
                     {Qt::Key_F10, button_find}, {Qt::Key_F11, button_print}},
                    this);
}

void TZQAppForm::button_saveClick(QObject *)
{
    // No data is written here. Moving the focus to the tool bar makes the field being edited lose
    // it before any code that runs after this handler.
    CheckMode = false;
    ToolBar1->setFocus();
}

void TZQAppForm::button_checkClick(QObject *)
{
    CheckMode = true;
}

void TZQAppForm::button_closeClick(QObject *)
{
    close();
}

void TZQAppForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    if (!CoolBar1->isHidden())
        ToolBar1->setFocus();
}

void TZQAppForm::FormClose(QObject *sender, ui::CloseAction &action)
{
    TZQBaseForm::FormClose(sender, action);
    action = ui::caFree;
}
