#pragma once
// TPasswordChangeForm "用户口令修改窗口": the logged-on user changes his own password. The old
// password is checked against the stored hash; the new one is stored as a new hash.

#include "frame/ZQBaseFormUnit.h"

class TZQEdit;

class TPasswordChangeForm : public TZQBaseForm {
    Q_OBJECT
public:
    explicit TPasswordChangeForm(QWidget *owner = nullptr);

    ui::Label *Label1, *Label2, *Label3;
    TZQEdit *ZQEdit3, *ZQEdit1, *ZQEdit2;   // old, new, confirmation
    ui::Button *Button_ok, *Button_Close;

    void FormShow(QObject *sender) override;
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void ZQEdit1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void Button_okKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
};
