#pragma once
// TZQAppForm: a window with a tool bar whose buttons the function keys F5 to F12 fire (a key
// fires its button only when the button is enabled, visible and has a click handler); the
// window is owned by its opener's window.

#include "frame/ZQBaseFormUnit.h"

#include <initializer_list>
#include <utility>

// Fires the button's click handler with the form as sender when it is enabled, has a handler
// and is visible (checkVisible); true when it fired.
bool FireFunctionButton(QWidget *button, QObject *sender, bool checkVisible = true);

// Fires the button that the key stands for in the window's table of function keys.
void FireFunctionKey(int key, std::initializer_list<std::pair<int, QWidget *>> keys, QObject *sender,
                     bool checkVisible = true);

class TZQAppForm : public TZQBaseForm {
    Q_OBJECT
public:
    explicit TZQAppForm(QWidget *owner = nullptr);

    ui::Panel *CoolBar1;
    ui::ToolBar *ToolBar1;
    ui::ToolButton *button_add, *button_edit, *button_delete, *button_save, *button_cancel,
        *button_find, *button_First, *button_Prior, *button_next, *button_Last, *Button_Other,
        *button_check, *button_print, *button_close;

    virtual void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    virtual void button_saveClick(QObject *sender);
    virtual void button_checkClick(QObject *sender);
    virtual void button_closeClick(QObject *sender);
    void FormShow(QObject *sender) override;
    void FormClose(QObject *sender, ui::CloseAction &action) override;

protected:
    void resizeEvent(QResizeEvent *e) override;
};
