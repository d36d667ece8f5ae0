// Registered window messages, stable window handles, finding windows, the single instance.
#include "platform/ui/Form.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Services.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {
// Q_OBJECT gives the class a meta-object of its own, so its run-time class name is not Form's. As
// the class is declared in a .cpp file, the generated code has to come in through the .moc include
// at the end.
class TMainWindowForm : public Form {
    Q_OBJECT
public:
    using Form::Form;
};
class TArchiveForm : public Form {
    Q_OBJECT
public:
    using Form::Form;
};
// Its meta-object is the one inherited from Form, so QMetaObject::className() alone could not
// yield the name TPlainForm that the search test expects.
class TPlainForm : public Form {   // no Q_OBJECT: still found by its own class name
public:
    using Form::Form;
};
} // namespace

TEST(Messages, RegisteredNamesMapToOneEventType)
{
    const int show = registerWindowMessage("TZQShowFormMessage");
    const int hide = registerWindowMessage("TZQHideFormMessage");
    EXPECT_GE(show, int(QEvent::User));
    EXPECT_NE(show, hide);
    // Registering a name again returns the number it already has, so separate parts of a program
    // agree on a message by its name alone.
    EXPECT_EQ(registerWindowMessage("TZQShowFormMessage"), show);
    EXPECT_EQ(windowMessageName(hide), "TZQHideFormMessage");
}

TEST(Messages, PostedToTheMainWindowArriveInOrderWithBothArguments)
{
    TMainWindowForm main;
    setMainWindow(&main);
    const int close = registerWindowMessage("TZQCloseFormMessage");
    QList<QList<qintptr>> got;
    // The values are kept as signed qintptr, so the -3 sent below must come back as -3 and not as
    // a large positive number.
    main.OnWindowMessage = [&](QObject *, WindowMessage &m) { got << QList<qintptr>{m.message, m.wParam, m.lParam}; };
    EXPECT_TRUE(postToMainWindow(close, 0, 70001));
    EXPECT_TRUE(postToMainWindow(close, 5, -3));
    EXPECT_TRUE(got.isEmpty());   // posted, not sent
    QApplication::processEvents();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], (QList<qintptr>{close, 0, 70001}));
    EXPECT_EQ(got[1], (QList<qintptr>{close, 5, -3}));
    // The pointer is cleared while the form still exists. From then on a post has no receiver and
    // reports it by returning false.
    setMainWindow(nullptr);
    EXPECT_FALSE(postToMainWindow(close, 0, 0));
}

TEST(Messages, WindowStateChangesArriveAsSystemCommands)
{
    TArchiveForm f;
    QList<qintptr> commands;
    f.OnWindowMessage = [&](QObject *, WindowMessage &m) {
        // Other messages are left out, so the final list shows just the commands. Exactly two are
        // expected, which means that show() itself must not add one.
        if (m.message == WM_SYSCOMMAND)
            commands << m.wParam;
    };
    f.show();
    f.setWindowStateKind(WindowState::Minimized);
    f.setWindowStateKind(WindowState::Normal);
    EXPECT_EQ(commands, (QList<qintptr>{SC_MINIMIZE, SC_RESTORE}));
}

TEST(Messages, HandlesAreStableAndGoStale)
{
    auto *f = new TArchiveForm;
    const WindowHandle h = handleOf(f);
    EXPECT_NE(h, 0);
    EXPECT_EQ(handleOf(f), h);
    EXPECT_EQ(windowFromHandle(h), f);
    delete f;
    EXPECT_EQ(windowFromHandle(h), nullptr);
    EXPECT_FALSE(isWindowHandle(h));
    // A new object may get the address that was just released. A handle made from the address
    // could then repeat, and a stale handle would lead to the wrong window.
    auto *g = new TArchiveForm;
    EXPECT_NE(handleOf(g), h);   // never reused
    EXPECT_EQ(windowFromHandle(-5), nullptr);
    EXPECT_FALSE(postMessage(h, registerWindowMessage("TZQShowFormMessage"), 0, 0));
    delete g;
}

TEST(Messages, FindWindowByClassAndCaptionAndBringItForward)
{
    TArchiveForm archive;
    // One caption is the beginning of the other, so a comparison that stopped after four
    // characters would mix up the two windows. Neither form has been shown yet; the search finds
    // hidden windows too.
    archive.setWindowTitle(QStringLiteral("档案管理"));
    TMainWindowForm main;
    main.setWindowTitle(QStringLiteral("档案管理系统"));
    EXPECT_EQ(findWindow("TArchiveForm", {}), &archive);
    EXPECT_EQ(findWindow({}, QStringLiteral("档案管理系统")), &main);
    // An empty argument leaves that condition open, but two given ones must hold for the same
    // window. Here the class belongs to one form and the caption to the other, so nothing is
    // found.
    EXPECT_EQ(findWindow("TArchiveForm", QStringLiteral("档案管理系统")), nullptr);
    EXPECT_EQ(findWindow("TNoSuchForm", {}), nullptr);
    TPlainForm plain;
    EXPECT_EQ(windowClassName(&plain), "TPlainForm");
    EXPECT_EQ(findWindow("TPlainForm", {}), &plain);
    // A name set by hand takes the place of the C++ class name in searches, for this one window.
    setWindowClassName(&main, "TZQMainWindow");
    EXPECT_EQ(findWindow("TZQMainWindow", {}), &main);

    archive.show();
    archive.showMinimized();
    EXPECT_TRUE(isMinimized(&archive));
    bringToForeground(&archive);
    EXPECT_FALSE(isMinimized(&archive));
    EXPECT_TRUE(archive.isVisible());
}

TEST(SingleInstance, SecondStartAsksTheFirstToRaiseAndEnds)
{
    // The process id keeps test runs that go on side by side from finding each other's instance.
    const QString key = QStringLiteral("档案管理系统-test-") + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(key);
    ASSERT_TRUE(first.start());
    int raised = 0;
    first.OnRaiseRequest = [&] { ++raised; };
    {
        // The second instance is gone before the wait below begins, so its request must reach the
        // first without the sender staying alive.
        SingleInstance second(key);
        EXPECT_FALSE(second.start());
    }
    // The request comes in through the event loop, which qWaitFor keeps running for up to five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000));
}

TEST(Interaction, LineBreakPairsInMessagesAreOneBreak)
{
    struct Case { QString text, shown; };
    // A pair is two different break characters side by side, taken from the left. "\r\n\r\n" is
    // two pairs and gives two breaks; pairing the middle "\n\r" first would give three. In "\r\r"
    // the characters are equal, so each is a break.
    const Case cases[] = {
        {QStringLiteral("您的用户名称是：甲\n\r用户编号是：01"), QStringLiteral("您的用户名称是：甲\n用户编号是：01")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\nb\rc"), QStringLiteral("a\nb\nc")},
        {QStringLiteral("a\r\n\r\nb"), QStringLiteral("a\n\nb")},   // two pairs are two breaks
        {QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\r\rb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\n\r\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("tail\r\n"), QStringLiteral("tail\n")},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageBoxText(c.text), c.shown) << c.text.toStdString();
}

TEST(Services, SmallPlatformServices)
{
    EXPECT_TRUE(tempFolder().endsWith('/'));
    EXPECT_FALSE(computerName().isEmpty());
    EXPECT_EQ(resolveHostName("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(resolveHostName("localhost"), "127.0.0.1");
    EXPECT_EQ(resolveHostName(""), "");
    EXPECT_FALSE(shellOpen("/no/such/file.chm"));
    EXPECT_FALSE(changeDisplayMode(1024, 768, 24));
    EXPECT_GT(screenSize().width(), 0);
    setApplicationTitle(QStringLiteral("档案管理系统"));
    EXPECT_EQ(applicationTitle(), QStringLiteral("档案管理系统"));
    // The toolkit appends a display name that was set to every window title.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("档案管理系统"));
    // The toolkit's own dialogs speak Chinese.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    // translate() returns the source text when no translator knows the entry, so a different text
    // shows that a translation is loaded.
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // An intersection equal to the work area itself means that no part of it lies outside the
    // screen.
    EXPECT_EQ(workArea().intersected(QRect(QPoint(0, 0), screenSize())), workArea());
    {
        // The cursor is tied to the scope: the object sets it, and leaving the block must take it
        // off again, back to no override at all.
        WaitCursor wait;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QWidget edit;
    setImeName(&edit, QStringLiteral("中文 (简体) - 微软拼音"));
    EXPECT_EQ(imeName(&edit), QStringLiteral("中文 (简体) - 微软拼音"));
    setImeMode(&edit, ImeMode::Disable);
    EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));
    setImeMode(&edit, ImeMode::Open);
    EXPECT_TRUE(edit.testAttribute(Qt::WA_InputMethodEnabled));
}

#include "MessagesTest.moc"
