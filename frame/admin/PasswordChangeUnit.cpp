/*
 * Lets the logged-on user replace his password. The OK handler checks the old password against the
 * stored hash, then the new one and its confirmation, and writes a fresh hash; the first check
 * that fails shows a message, puts the focus in a field and ends the click. The keyboard handlers
 * lead into the same button clicks, so F3, Enter on the OK button and the mouse share one path.
 */
#include "frame/admin/PasswordChangeUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"

TPasswordChangeForm::TPasswordChangeForm(QWidget *owner) : TZQBaseForm(owner)
{
    setObjectName(QStringLiteral("PasswordChangeForm"));
    setCaption(QStringLiteral("用户口令修改窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(300, 160);

    // Builds one label and edit pair and stores both pointers through the reference parameters, so
    // the members are set only after their row() call. The tab order further down relies on all
    // three calls having been made.
    auto row = [this](ui::Label *&label, TZQEdit *&edit, const QString &caption, const QString &name, int top) {
        label = new ui::Label(this, caption);
        ui::setBounds(label, 20, top + 2, 80, 20);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit = new TZQEdit(this);
        ui::setName(edit, name);
        ui::setBounds(edit, 108, top, 160, 22);
        SetPasswordBox(edit);   // the same length as the logon's box
        edit->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { ZQEdit1KeyDown(s, k, m); };
    };
    row(Label1, ZQEdit3, QStringLiteral("老口令"), QStringLiteral("ZQEdit3"), 18);
    row(Label2, ZQEdit1, QStringLiteral("新口令"), QStringLiteral("ZQEdit1"), 50);
    row(Label3, ZQEdit2, QStringLiteral("确认新口令"), QStringLiteral("ZQEdit2"), 82);
    Button_ok = new ui::Button(this, QStringLiteral("确定[F3]"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 60, 122, 80, 25);
    Button_Close = new ui::Button(this, QStringLiteral("关闭[F4]"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 160, 122, 80, 25);
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    Button_ok->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { Button_okKeyDown(s, k, m); };
    // The close button borrows the edits' handler: Enter on it moves the focus on instead of
    // closing the window. The OK button has its own handler, where Enter clicks.
    Button_Close->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { ZQEdit1KeyDown(s, k, m); };
    setTabOrder(ZQEdit3, ZQEdit1);
    setTabOrder(ZQEdit1, ZQEdit2);
    setTabOrder(ZQEdit2, Button_ok);
    setTabOrder(Button_ok, Button_Close);
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
}

void TPasswordChangeForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    for (TZQEdit *e : {ZQEdit3, ZQEdit1, ZQEdit2}) {
        e->ColorOnFocus = ui::Color(DefaultColorOnFocus);
        e->ColorNotOnFocus = ui::Color(DefaultEditColor);
        e->setColor(ui::Color(DefaultEditColor));
    }
    ZQEdit3->setFocus();
}

void TPasswordChangeForm::Button_okClick(QObject *)
{
    // Old and new passwords are trimmed alike. Spaces at either end are therefore never part of
    // what is hashed here, and an entry of spaces alone counts as empty.
    const QString old = ZQEdit3->text().trimmed();
    if (old.isEmpty()) {
        MessageWarn(QStringLiteral("必须输入老口令"));
        ZQEdit3->setFocus();
        return;
    }
    // The stored hash of the logged-on user is what the old password must match.
    std::unique_ptr<db::Query> q = OpenSql(DossaroSQLDataBase,
        QStringLiteral("SELECT USE_ID, USE_NAME, SYS_USER, STOP_RIGHT, USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = :ID"),
        {{QStringLiteral("ID"), CurrentUserId}});
    // A user row that is missing gets the same answer as a wrong password. The isEmpty test comes
    // first so that no field is read from an empty result.
    if (q->isEmpty() || !CheckPassword(old, q->fieldValue(QStringLiteral("USE_PASSWORD")).toString())) {
        MessageWarn(QStringLiteral("错误的老口令"));
        ZQEdit3->setFocus();
        return;
    }
    // Releases the SELECT's query before the UPDATE runs on the same table.
    q.reset();
    const QString fresh = ZQEdit1->text().trimmed();
    const QString confirmation = ZQEdit2->text().trimmed();
    if (fresh.isEmpty()) {
        MessageWarn(QStringLiteral("必须输入新口令"));
        ZQEdit1->setFocus();
        return;
    }
    if (confirmation.isEmpty()) {
        MessageWarn(QStringLiteral("必须输入新口令"));
        ZQEdit2->setFocus();
        return;
    }
    // The comparison comes after both emptiness checks, so two empty fields are reported as
    // missing input and not taken as a match.
    if (fresh != confirmation) {
        MessageWarn(QStringLiteral("新口令与确认的新口令不一致"));
        ZQEdit1->setFocus();
        return;
    }
    // The update is keyed by CurrentUserId, the same id the old password was checked for. On
    // failure the window stays open with its entries, so the user can try again.
    if (ExecSql(DossaroSQLDataBase, QStringLiteral("UPDATE SYS_USER_TABLE SET USE_PASSWORD = :PW WHERE USE_ID = :ID"),
                {{QStringLiteral("PW"), HashPassword(fresh)}, {QStringLiteral("ID"), CurrentUserId}})) {
        MessageWarn(QStringLiteral("口令改变成功"));
        ZQEdit1->clear();
        ZQEdit2->clear();
        close();
    } else {
        MessageWarn(QStringLiteral("口令改变过程发生错误"));
        ZQEdit1->setFocus();
    }
}

void TPasswordChangeForm::Button_CloseClick(QObject *)
{
    ZQEdit1->clear();
    ZQEdit2->clear();
    close();
}

void TPasswordChangeForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // The key is set to 0 before the click runs, so the caller gets it back as used up. The click
    // goes through performClick and thus reaches the same handler as the mouse.
    if (key == Qt::Key_F3) {
        key = 0;
        Button_ok->performClick();
    } else if (key == Qt::Key_F4) {
        key = 0;
        Button_Close->performClick();
    }
}

void TPasswordChangeForm::ZQEdit1KeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        selectNext(true);
    }
}

void TPasswordChangeForm::Button_okKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        Button_ok->performClick();
    }
}
