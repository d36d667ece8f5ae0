#pragma once
// TZQChild: the companion every child window and record dialog carries. It reports its form's
// show, minimise, restore and close to the main window's TZQMain through three registered
// messages (always posted), moves the focus with Enter and the arrow keys, gives the form's
// controls their colours and fonts, refuses to close while a dataset is being edited, places
// the form over the main window, and reads and writes a user's rights for one program.
//
// TUserRights: the seven rights of a user for one program plus a "row found" byte.

#include "lib/ZQFun.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Events.h"
#include "platform/ui/Messages.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

namespace ui { class Form; }
namespace db { class Query; }

// One byte per right, 1 = granted: 0 add, 1 edit ("管理"), 2 delete, 3 browse, 4 print,
// 5 review, 6 documents; 7 = a rights row was found.
using TUserRights = std::array<quint8, 8>;

// The right columns of SYS_RIGHT_TABLE in byte order (the delete column is spelled with a
// lower-case l, as the table has it).
const QStringList &RightColumnNames();

// The three registered message names.
inline const QString TZQShowFormMessageName = QStringLiteral("TZQShowFormMessage");
inline const QString TZQHideFormMessageName = QStringLiteral("TZQHideFormMessage");
inline const QString TZQCloseFormMessageName = QStringLiteral("TZQCloseFormMessage");

// Rights of a user for (group name, program name), read on the database name. A group or
// program missing from the tables shows its "not found" box (owned by `boxOwner`) and gives
// all-zero rights.
void ReadUserRights(const QString &databaseName, const QString &groupName, const QString &programName,
                    TUserRights &rights, const QString &userId, QWidget *boxOwner = nullptr);

enum TMoveOption { moEnter = 1, moUpDn = 2 };
using TMoveOptions = int;

class TZQChild : public QObject {
    Q_OBJECT
public:
    // Raises core::InvalidOperation "TZQChild控件只能有一个" when the form already holds one.
    explicit TZQChild(ui::Form *owner);
    ~TZQChild() override;

    bool EnterMove = true;
    TMoveOptions Options = moEnter | moUpDn;
    bool EditNoBeep = true;
    bool NotTopShow = false;
    bool MainMenuChange = false;
    QString DataBaseName;
    ui::Color Color = ui::clBtnFace;
    ui::Color LabelColor = ui::clBtnFace;
    ui::Color EditColor = ui::clWindow;
    ui::Color ColorOnFocus = ui::clAqua;
    QString Language;
    TSqlType SqlType = urSql_Server;
    int RestoreTop = 0;

    ui::Form *OwnerForm() const { return m_owner; }
    ui::WindowHandle OwnerHandle() const { return m_handle; }

    void Attach();
    ui::WindowHandle ShowChild(int mode);
    void HandleMessage(ui::WindowMessage &message);

    void GetRights(const QString &groupName, const QString &programName, TUserRights &rights,
                   const QString &userId);
    void GetRight(int groupId, int programId, QString &value, int column, const QString &userId);
    void SetRight(int groupId, int programId, const QString &value, int column, const QString &userId);
    bool CheckPosted(db::Query *dataSet);
    void ShowMainBars();
    void HideMainBars();

    // The look of the companion on every control of a form.
    void ApplyLook(ui::Form *form);

private:
    void OwnerKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void OwnerKeyPress(QObject *sender, QChar &key);
    void OwnerCloseQuery(QObject *sender, bool &canClose);
    void OwnerDestroy(QObject *sender);
    void OwnerShow(QObject *sender);
    void post(int message);

    QPointer<ui::Form> m_owner;
    ui::WindowHandle m_handle = -1;
    int m_showMessage = 0, m_hideMessage = 0, m_closeMessage = 0;
    ui::KeyEvent m_oldKeyDown;
    ui::KeyPressEvent m_oldKeyPress;
    ui::CloseQueryEvent m_oldCloseQuery;
    ui::NotifyEvent m_oldDestroy, m_oldShow;
    bool m_shownOnce = false;
    int m_showMode = 0;
    int m_top = 0, m_left = 0;
};
