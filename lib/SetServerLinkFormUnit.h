#pragma once
// The database-connection dialog "服务器数据库联结参数设置窗口": server name, database user and
// password. ReadConnectionSettings and EditConnectionSettings fill it, show it and read it back.
// Esc presses "确定", not "关闭" (the OK button is also the dialog's cancel button).

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TSetServerLinkForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSetServerLinkForm(QWidget *owner = nullptr);

    ui::Panel *Panel1;        // explanation
    ui::Panel *Panel2;        // the three boxes
    ui::Panel *Panel3;        // buttons
    ui::Edit *ZQEdit1;        // server name
    ui::Edit *ZQEdit3;        // database user name
    ui::Edit *ZQEdit2;        // password
    ui::Button *Button_ok;
    ui::Button *Button_Close;

    void FormCreate(QObject *sender);
    void ZQEdit1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
};
