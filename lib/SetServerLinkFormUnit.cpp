/*
 * Collects a server name, a database user name and a password. The constructor stacks three
 * panels: notes, input boxes and buttons. FormCreate then sets the edit colours, and one shared
 * key handler lets Enter walk through the boxes. The button handlers only check the input and set
 * the modal result; nothing here saves the values or connects, so the caller reads the edits after
 * mrOk.
 */
#include "lib/SetServerLinkFormUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include <QFont>

TSetServerLinkForm::TSetServerLinkForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SetServerLinkForm"));
    setCaption(QStringLiteral("服务器数据库联结参数设置窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setBorderIcons(false);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(354, 309);

    // The panel heights 120, 140 and 49 add up to the client height of 309, so resizing one means
    // moving those below it.
    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 354, 120);
    // The notes name the databases this system runs on: the embedded one needs no server, a
    // shared one is a PostgreSQL server.
    const QStringList notes = {
        QStringLiteral("网络版软件需要安装PostgreSQL 数据库软件，单机版不需要。"),
        QStringLiteral("服务器名称---安装PostgreSQL 数据库的电脑名称或IP地址。"),
        QStringLiteral("数据库用户名称---PostgreSQL用户名，默认是：postgres"),
        QStringLiteral("用户口令---PostgreSQL 数据库用户口令。"),
        QStringLiteral("其它客户端电脑的参数设置完全相同")};
    // Notes are 22 apart: the fifth starts at 96 and ends at 116, just inside the 120-high panel.
    // A sixth would need a taller panel.
    for (int i = 0; i < notes.size(); ++i) {
        auto *label = new ui::Label(Panel1, notes[i]);
        ui::setName(label, QStringLiteral("Label%1").arg(i + 1));
        // The notes were laid out for a 12-pixel font; a larger default font would cut them off.
        QFont small = label->font();
        small.setPixelSize(12);
        label->setFont(small);
        ui::setBounds(label, 6, 8 + i * 22, 346, 20);
    }

    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    ui::setBounds(Panel2, 0, 120, 354, 140);
    // Builds one labelled row and returns its edit. The label sits 3 lower than the edit to line
    // up with its text: top 56 puts the label at 59.
    auto box = [this](const QString &name, const QString &caption, int top) {
        auto *label = new ui::Label(Panel2, caption);
        ui::setName(label, name + QStringLiteral("Label"));
        ui::setBounds(label, 16, top + 3, 100, 20);
        auto *edit = new ui::Edit(Panel2);
        ui::setName(edit, name);
        ui::setBounds(edit, 120, top, 210, 24);
        edit->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { ZQEdit1KeyDown(s, k, m); };
        return edit;
    };
    // On screen the order is 1, 3, 2: ZQEdit3 holds the user name and ZQEdit2 the password. The
    // tab order below follows the screen, not the numbers.
    ZQEdit1 = box(QStringLiteral("ZQEdit1"), QStringLiteral("服务器名称"), 16);
    ZQEdit3 = box(QStringLiteral("ZQEdit3"), QStringLiteral("数据库用户名称"), 56);
    ZQEdit2 = box(QStringLiteral("ZQEdit2"), QStringLiteral("用户口令"), 96);
    ZQEdit2->setPasswordChar(QLatin1Char('*'));
    setTabOrder(ZQEdit1, ZQEdit3);
    setTabOrder(ZQEdit3, ZQEdit2);

    Panel3 = new ui::Panel(this);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    ui::setBounds(Panel3, 0, 260, 354, 49);
    Button_ok = new ui::Button(Panel3, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 90, 12, 75, 25);
    Button_ok->setCancel(true);
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close = new ui::Button(Panel3, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 190, 12, 75, 25);
    Button_Close->setModalResult(ui::mrCancel);
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };

    // FormCreate uses all three edits, so they must exist before it runs.
    OnCreate = [this](QObject *s) { FormCreate(s); };
}

void TSetServerLinkForm::FormCreate(QObject *)
{
    // The handlers capture the edit pointer by value, because the loop variable is gone by the
    // time they fire.
    for (ui::Edit *edit : {ZQEdit1, ZQEdit3, ZQEdit2}) {
        edit->setColor(ui::Color(DefaultEditColor));
        // The focus colours of the edit family: painted on entry, given back on exit.
        edit->OnEnter = [edit](QObject *) { edit->setColor(ui::Color(DefaultColorOnFocus)); };
        edit->OnExit = [edit](QObject *) { edit->setColor(ui::Color(DefaultEditColor)); };
    }
}

void TSetServerLinkForm::ZQEdit1KeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The key is passed by reference; zeroing it marks Enter as handled, so it is not
        // processed further after the focus moves on.
        key = 0;
        selectNext(true);
    }
}

void TSetServerLinkForm::Button_okClick(QObject *)
{
    // Only a completely empty text is refused; a single space passes. Returning without a modal
    // result keeps the dialog open, with the focus on the box to fill in.
    if (ZQEdit1->text().isEmpty()) {
        MessageWarn(QStringLiteral("必须输入服务器名称"));
        ZQEdit1->setFocus();
        return;
    }
    if (ZQEdit3->text().isEmpty()) {
        MessageWarn(QStringLiteral("必须输入数据库用户名称"));
        ZQEdit3->setFocus();
        return;
    }
    // Reached with both names filled in; the password is not checked and may be empty.
    setModalResult(ui::mrOk);
}

void TSetServerLinkForm::Button_CloseClick(QObject *)
{
    setModalResult(ui::mrCancel);
}
