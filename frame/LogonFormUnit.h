#pragma once
// The logon dialog "用户登陆窗口" of both programs. The user types or picks a user name or
// number and the password; the password is compared with the stored hash. Three wrong tries
// leave the dialog open, the fourth closes it with Cancel.
//
// The file server uses the same dialog as its administrator check before the storage folder
// changes (AdminOnly): only system users are listed and only a system user passes.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQComboBox;
class TZQEdit;

class TLogonForm : public ui::Form {
    Q_OBJECT
public:
    explicit TLogonForm(QWidget *owner = nullptr, bool adminOnly = false);

    ui::Button *ButtonOK;
    ui::Button *ButtonCancel;
    TZQComboBox *UserIDBox;
    TZQEdit *PasswordEdit;
    ui::Label *LongNameLabel;
    ui::Label *LongPasswordLabel;
    ui::Image *Image1;

    bool AdminOnly() const { return m_adminOnly; }
    int FailedTries() const { return m_failedTries; }

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void UserIDBoxKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void ButtonOKClick(QObject *sender);
    void ButtonCancelClick(QObject *sender);

private:
    bool m_adminOnly;
    int m_failedTries = 0;
};
