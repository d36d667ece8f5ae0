/*
 * Checks a user name or number and a password against the user table, and on success fills the
 * program-wide current-user values. The constructor builds the controls and ties their events to
 * the methods; FormCreate then sets colours and captions and fills the name list. F3, F4 and the
 * buttons end in the same two click handlers. The caller learns the outcome from the modal result:
 * mrOk after a successful logon, mrCancel after cancelling, a refused user or too many wrong
 * tries.
 */
#include "frame/LogonFormUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/db/Query.h"

#include <QPainter>

namespace {

QPixmap keyPicture()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 2));
    p.setBrush(QColor(0xE8, 0xC0, 0x40));
    p.drawEllipse(4, 4, 14, 14);
    p.drawLine(16, 16, 28, 28);
    p.drawLine(24, 24, 28, 20);
    return pixmap;
}

} // namespace

// The admin-only flag is stored before the events are tied, because FormCreate reads it to choose
// its query. Key preview lets the form see F3 and F4 while one of the input boxes has the focus.
TLogonForm::TLogonForm(QWidget *owner, bool adminOnly) : ui::Form(owner), m_adminOnly(adminOnly)
{
    setObjectName(QStringLiteral("LogonForm"));
    setCaption(QStringLiteral("用户登陆窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::OwnerFormCenter);
    setKeyPreview(true);
    setClientSize(247, 121);

    Image1 = new ui::Image(this);
    ui::setName(Image1, QStringLiteral("Image1"));
    ui::setBounds(Image1, 8, 12, 32, 32);
    Image1->setPicture(keyPicture());

    LongNameLabel = new ui::Label(this, QStringLiteral("用户名称"));
    ui::setName(LongNameLabel, QStringLiteral("LongNameLabel"));
    ui::setBounds(LongNameLabel, 48, 16, 56, 20);
    LongPasswordLabel = new ui::Label(this, QStringLiteral("用户密码"));
    ui::setName(LongPasswordLabel, QStringLiteral("LongPasswordLabel"));
    ui::setBounds(LongPasswordLabel, 48, 48, 56, 20);

    ButtonOK = new ui::Button(this, QStringLiteral("确定[F3]"));
    ui::setName(ButtonOK, QStringLiteral("ButtonOK"));
    ui::setBounds(ButtonOK, 40, 84, 80, 25);
    ButtonOK->OnClick = [this](QObject *s) { ButtonOKClick(s); };
    ButtonCancel = new ui::Button(this, QStringLiteral("取消[F4]"));
    ui::setName(ButtonCancel, QStringLiteral("ButtonCancel"));
    ui::setBounds(ButtonCancel, 132, 84, 80, 25);
    ButtonCancel->setCancel(true);
    ButtonCancel->setModalResult(ui::mrCancel);
    ButtonCancel->OnClick = [this](QObject *s) { ButtonCancelClick(s); };

    UserIDBox = new TZQComboBox(this);
    ui::setName(UserIDBox, QStringLiteral("UserIDBox"));
    ui::setBounds(UserIDBox, 108, 12, 128, 24);
    UserIDBox->EditType = etString;
    UserIDBox->ColorOnFocus = ui::clAqua;
    // Both input boxes share this handler, so Enter behaves the same in each.
    UserIDBox->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { UserIDBoxKeyDown(s, k, m); };

    PasswordEdit = new TZQEdit(this);
    ui::setName(PasswordEdit, QStringLiteral("PasswordEdit"));
    ui::setBounds(PasswordEdit, 108, 44, 128, 24);
    PasswordEdit->EditType = etString;
    SetPasswordBox(PasswordEdit);
    PasswordEdit->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { UserIDBoxKeyDown(s, k, m); };

    // UserIDBoxKeyDown walks this order: Enter goes from the name to the password, and from there
    // round to ButtonOK, since Qt's focus chain is a ring.
    setTabOrder(ButtonOK, ButtonCancel);
    setTabOrder(ButtonCancel, UserIDBox);
    setTabOrder(UserIDBox, PasswordEdit);

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
}

// Runs after the constructor, so its colours and captions replace the ones set there, such as
// clAqua for the focused name box.
void TLogonForm::FormCreate(QObject *)
{
    UserIDBox->setColor(ui::Color(DefaultEditColor));
    PasswordEdit->setColor(ui::Color(DefaultEditColor));
    UserIDBox->ColorNotOnFocus = ui::Color(DefaultEditColor);
    PasswordEdit->ColorNotOnFocus = ui::Color(DefaultEditColor);
    UserIDBox->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    PasswordEdit->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    LongNameLabel->setCaption(QStringLiteral("用户名称"));
    LongPasswordLabel->setCaption(QStringLiteral("用户口令"));
    const QString sql = m_adminOnly
        ? QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE STOP_RIGHT = :STOP_RIGHT AND SYS_USER = :SYS_USER")
        : QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE STOP_RIGHT = :STOP_RIGHT");
    SqlParams params{{QStringLiteral("STOP_RIGHT"), QStringLiteral("有效")}};
    // The parameter is added only when the statement has its placeholder, so the two always agree.
    if (m_adminOnly)
        params.insert(QStringLiteral("SYS_USER"), QStringLiteral("是"));
    std::unique_ptr<db::Query> query = OpenSql(DossaroSQLDataBase, sql, params);
    FillComboFromQuery(UserIDBox, *query, QStringLiteral("USE_NAME"));
}

void TLogonForm::FormShow(QObject *)
{
    UserIDBox->setFocus();
}

void TLogonForm::UserIDBoxKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Clearing the key marks it as used, so the box does not handle Enter again after the
        // focus has moved.
        key = 0;
        selectNext(true);
    }
}

void TLogonForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) {
        key = 0;
        ButtonOK->performClick();
    } else if (key == Qt::Key_F4) {
        key = 0;
        ButtonCancel->performClick();
    }
}

// One name may match several rows, as one user's number can equal another user's name; the
// password decides which row counts. A wrong password, an unknown name and a stopped user get the
// same message.
void TLogonForm::ButtonOKClick(QObject *)
{
    if (UserIDBox->text().isEmpty()) {
        MessageWarn(m_adminOnly ? QStringLiteral("必须选择一个用户,只有系统管理员才可以更改设置")
                                : QStringLiteral("必须选择一个用户"));
        UserIDBox->setFocus();
        return;
    }
    const QString name = UserIDBox->text().trimmed();
    const QString password = PasswordEdit->text().trimmed();
    // The password is never part of the statement: the candidate rows are read and their stored
    // hashes compared here; the first row that matches logs on.
    std::unique_ptr<db::Query> query = OpenSql(DossaroSQLDataBase,
        QStringLiteral("SELECT USE_ID, USE_NAME, SYS_USER, STOP_RIGHT, USE_PASSWORD FROM SYS_USER_TABLE "
                       "WHERE (USE_ID = :NAME OR USE_NAME = :NAME) AND STOP_RIGHT = :STOP_RIGHT"),
        {{QStringLiteral("NAME"), name}, {QStringLiteral("STOP_RIGHT"), QStringLiteral("有效")}});
    bool found = false;
    QString userName, userId;
    bool systemUser = false;
    for (query->first(); !query->eof(); query->next()) {
        if (CheckPassword(password, query->fieldValue(QStringLiteral("USE_PASSWORD")).toString())) {
            found = true;
            userName = query->fieldValue(QStringLiteral("USE_NAME")).toString();
            userId = query->fieldValue(QStringLiteral("USE_ID")).toString();
            systemUser = query->fieldValue(QStringLiteral("SYS_USER")).toString().trimmed() == QStringLiteral("是");
            break;
        }
    }
    // The query is released before a message box can appear, so no cursor stays open while the
    // user reads it.
    query.reset();
    if (found) {
        // The statement above does not filter on SYS_USER, and a name can be typed as well as
        // picked, so the restriction is enforced here. This closes the dialog at once, whatever
        // the number of failed tries.
        if (m_adminOnly && !systemUser) {
            MessageWarn(QStringLiteral("只有系统管理员才可以更改设置"));
            setModalResult(ui::mrCancel);
            return;
        }
        // Reached only after the checks above, so a refused logon leaves the previous user's
        // values as they were.
        CurrentUserName = userName;
        CurrentUserId = userId;
        IsSystemAdmin = systemUser;
        InputMethodName = ReadRegValue(QStringLiteral("ZQArchivesImes"));
        setModalResult(ui::mrOk);
        return;
    }
    // The counter goes 0, 1, 2, 3 over the first three failures, and each returns to the name box.
    // The fourth finds 3 and falls through to the final message.
    if (m_failedTries < 3) {
        ++m_failedTries;
        MessageWarn(QStringLiteral("错误的用户编号或错误的口令"));
        UserIDBox->setFocus();
        return;
    }
    MessageWarn(QStringLiteral("您可能是非法的用户,不能登陆系统"));
    setModalResult(ui::mrCancel);
}

void TLogonForm::ButtonCancelClick(QObject *)
{
    setModalResult(ui::mrCancel);
}
