#pragma once
// The first-run set-up "注册窗口": shown instead of the logon while the users table holds no
// system user. It records the organisation, creates the first administrator with every right,
// lets the administrator choose the numbering settings and loads the five default report
// templates from files next to the program. Closing with OK leaves the client logged on as that
// administrator.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQEdit;
class TZQComboBox;
class TZQThread;

// One default report template: catalogue row and file.
struct TDefaultTemplate {
    QString Table;
    QString PrintId;
    QString PrintIndex;
    QString PrintName;
    QString PrintType;
    QString File;
};
const QList<TDefaultTemplate> &DefaultTemplates();

class TEnrolForm : public ui::Form {
    Q_OBJECT
public:
    explicit TEnrolForm(QWidget *owner = nullptr);

    ui::Panel *Panel1;     // picture
    ui::Image *Image1;
    ui::Panel *Panel2;     // input
    ui::Panel *Panel3;     // buttons
    ui::Label *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *LabelHint;
    TZQEdit *ZQEdit1;      // unit name
    TZQComboBox *ZQComboBox1;
    TZQEdit *ZQEdit4;      // user number
    TZQEdit *ZQEdit5;      // user name
    TZQEdit *ZQEdit2;      // password
    TZQEdit *ZQEdit3;      // password again
    ui::Button *Button_Ok;
    ui::Button *Button_Close;
    TZQThread *ZQThread;

    // The folder the template files are read from (the program's folder).
    QString TemplateFolder;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void ZQEdit1KeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void Button_OkClick(QObject *sender);
    void Button_CloseClick(QObject *sender);

    // Loads the five default templates; false when one failed (the message was shown).
    bool LoadTemplates();

private:
    // The typed values, trimmed.
    struct TEnrolValues {
        QString Unit, UserId, UserName, Password, Confirm;
    };
    // The steps of Button_OkClick, in order.
    bool CheckValues(const TEnrolValues &values);
    bool WriteAdministrator(const TEnrolValues &values);
    bool WriteCompany(const QString &unit);
    bool WriteUser(const TEnrolValues &values);
    void WriteRights(const QString &userId);
    void LogOnAdministrator(const TEnrolValues &values);
    void ChooseNumbering();
    void ConfirmUser();
};
