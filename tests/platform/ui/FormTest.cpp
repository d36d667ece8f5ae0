// Forms: component list, modal result through the seam, close actions and refusal, hook order,
// Default/Cancel buttons, key preview and the rejected-key code, positions.
#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/support/Responder.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;
using testsupport::Responder;

namespace {

// A form with an edit, an OK button and a Close button whose hooks write their names to log, so a
// test can read the order in which they ran. Tests change allowClose and action to steer how a
// close ends, and may replace the hooks themselves.
class TOrderForm : public Form {
    Q_OBJECT
public:
    explicit TOrderForm(QWidget *owner = nullptr) : Form(owner)
    {
        setClientSize(300, 200);
        // The order of creation matters: the component list is expected in this order, and Tab
        // goes from the edit to the OK button.
        panel = new Panel(this);
        panel->setObjectName("Panel1");
        edit = new Edit(panel);
        edit->setObjectName("Edit1");
        setTag(edit, 3);
        ok = new Button(panel, QStringLiteral("确定"));
        ok->setObjectName("button_Ok");
        ok->setModalResult(mrOk);
        ok->setDefault(true);
        close = new Button(panel, QStringLiteral("关闭"));
        close->setObjectName("button_close");
        close->setCancel(true);
        close->setModalResult(mrCancel);
        setBounds(10, 10, 300, 200);
        setBounds(edit, 8, 8, 120, 21);
        setBounds(ok, 8, 40, 75, 25);
        setBounds(close, 90, 40, 75, 25);
        // The hooks are set in the constructor, yet "create" appears in the log, so createForm()
        // has to run OnCreate after construction.
        OnCreate = [this](QObject *) { log << "create"; };
        OnShow = [this](QObject *) { log << "show"; };
        OnCloseQuery = [this](QObject *, bool &can) { log << "closequery"; can = allowClose; };
        OnClose = [this](QObject *, CloseAction &a) { log << "close"; a = action; };
        // log dies with the form, so it is copied to a list outside it. That list has to outlive
        // the form, and the entry is added before the copy so that "destroy" is in it.
        OnDestroy = [this](QObject *) { log << "destroy"; if (destroyedLog) *destroyedLog = log; };
    }
    Panel *panel;
    Edit *edit;
    Button *ok;
    Button *close;
    QStringList log;
    QStringList *destroyedLog = nullptr;
    bool allowClose = true;
    CloseAction action = caHide;
};

// The window is made active before the focus is set, as key events depend on the focus; pending
// events then settle both.
void showAndFocus(QWidget *w, QWidget *focus)
{
    w->show();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowExposed(w);
    focus->setFocus();
    QApplication::processEvents();
}

} // namespace

TEST(Form, ComponentsInCreationOrderWithNameTagAndClassWalks)
{
    auto *f = createForm<TOrderForm>();
    // The list also holds controls that lie inside the panel, not just direct children of the
    // form.
    QStringList names;
    for (QObject *c : components(f))
        names << c->objectName();
    EXPECT_EQ(names, QStringList({"Panel1", "Edit1", "button_Ok", "button_close"}));
    EXPECT_EQ(findComponent<Edit>(f, "Edit1"), f->edit);
    EXPECT_EQ(findComponent(f, "edit1"), nullptr);   // names compare exactly
    EXPECT_EQ(componentsOf<Button>(f).size(), 2);
    EXPECT_EQ(componentsOf<Control>(f).size(), 4);   // a descendant passes the class test
    EXPECT_EQ(componentsWithTag<QWidget>(f, 3), QList<QWidget *>({f->edit}));
    // The edit's parent widget is the panel, but its owner is the form.
    EXPECT_EQ(owner(f->edit), f);

    QObject helper;
    setOwner(&helper, f);
    setName(&helper, "ZQChild");
    EXPECT_EQ(findComponent(f, "ZQChild"), &helper);
    delete f->close;
    // The four controls and the helper made five; without the button four remain.
    EXPECT_EQ(componentCount(f), 4);   // the deleted button left the list
    // The helper lives on the stack, so it is released from the form before the form is freed.
    setOwner(&helper, nullptr);
    EXPECT_EQ(componentCount(f), 3);
    f->free();
}

TEST(Form, ModalResultThroughTheSeamAndHookOrder)
{
    Responder responder;
    auto *f = createForm<TOrderForm>();
    // This callback plays the user while showModal() runs, so it must be registered before that
    // call. The cast holds because the only form shown here is a TOrderForm.
    responder.form([](QDialog *d) {
        auto *form = static_cast<TOrderForm *>(d);
        EXPECT_TRUE(form->isVisible());
        form->ok->click();
        EXPECT_FALSE(form->isVisible());
        return form->modalResult();
    });
    EXPECT_EQ(f->showModal(), mrOk);
    EXPECT_EQ(f->modalResult(), mrOk);
    // The click asks OnCloseQuery before OnClose. There is no "destroy", because caHide only hides
    // the form; it can still be read here and is freed by the test.
    EXPECT_EQ(f->log, QStringList({"create", "show", "closequery", "close"}));
    QStringList atDestroy;
    f->destroyedLog = &atDestroy;
    f->free();
    EXPECT_EQ(atDestroy.last(), "destroy");
}

TEST(Form, RefusedCloseKeepsTheModalFormOpen)
{
    Responder responder;
    auto *f = createForm<TOrderForm>();
    f->allowClose = false;
    responder.form([](QDialog *d) {
        auto *form = static_cast<TOrderForm *>(d);
        // OnCloseQuery answers false, so the click on OK has no lasting effect. The second try,
        // through the Close button, is allowed and gives mrCancel, which is what showModal()
        // returns.
        form->ok->click();
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->modalResult(), mrNone);   // a refused close clears the result
        form->allowClose = true;
        form->close->click();
        return form->modalResult();
    });
    EXPECT_EQ(f->showModal(), mrCancel);
    f->free();
}

TEST(Form, CloseActions)
{
    struct Case { CloseAction action; bool visibleAfter; bool freed; };
    // Hiding keeps the object alive and caNone leaves the form on screen. A minimized window still
    // counts as visible in Qt, hence true for caMinimize. Only caFree destroys the form.
    const Case cases[] = {{caHide, false, false}, {caNone, true, false}, {caFree, false, true},
                          {caMinimize, true, false}};
    for (const Case &c : cases) {
        // QPointer turns null when the object is deleted, so the test can ask whether the form was
        // freed without touching it.
        QPointer<TOrderForm> f = createForm<TOrderForm>();
        f->action = c.action;
        f->show();
        // The form has a button member named close that hides the function, so the call has to
        // name QWidget.
        f->QWidget::close();
        QApplication::processEvents();
        // processEvents() does not carry out deferred deletions, so they are delivered explicitly
        // before the pointer is checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(f.isNull(), c.freed) << int(c.action);
        if (f) {
            EXPECT_EQ(f->isVisible(), c.visibleAfter) << int(c.action);
            f->free();
        }
    }
}

TEST(Form, ARaisingCloseHookRefusesTheClose)
{
    auto *f = createForm<TOrderForm>();
    // The exception must not get out of the close() call: the test does not catch it and expects
    // to find the form still open.
    f->OnClose = [](QObject *, CloseAction &) { throw core::Abort(); };
    f->show();
    f->QWidget::close();
    EXPECT_TRUE(f->isVisible());
    f->free();
}

TEST(Form, FreeRunsOwnedFormsDestroyHooks)
{
    auto *owner = createForm<TOrderForm>();
    auto *child = createForm<TOrderForm>(owner);
    // A form with an owner is still a window of its own, not a widget placed inside the owner.
    EXPECT_TRUE(child->isWindow());
    EXPECT_EQ(child->owner(), owner);
    QStringList childLog;
    child->destroyedLog = &childLog;
    // Freeing the owner destroys the child too, so its log is read from the list outside it.
    owner->free();
    EXPECT_TRUE(childLog.contains("destroy"));
}

TEST(Form, EnterAndEscInAnEditReachDefaultAndCancelButtons)
{
    auto *f = createForm<TOrderForm>();
    int okClicks = 0, closeClicks = 0;
    // With a result of 0 the buttons only count their clicks, and the form stays open for the
    // later steps.
    f->ok->setModalResult(0);
    f->close->setModalResult(0);
    f->ok->OnClick = [&](QObject *) { ++okClicks; };
    f->close->OnClick = [&](QObject *) { ++closeClicks; };
    showAndFocus(f, f->edit);
    QTest::keyClick(f->edit, Qt::Key_Return);
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(closeClicks, 1);
    EXPECT_TRUE(f->isVisible());   // Esc clicked the button, it did not close the form itself

    // The same from an editable combo box.
    auto *combo = new ComboBox(f->panel);
    setBounds(combo, 8, 80, 120, 21);
    // A widget added to a parent that is already on screen stays hidden until it is shown.
    combo->show();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(okClicks, 2);
    EXPECT_EQ(closeClicks, 2);
    f->edit->setFocus();

    // An OK button that answers Esc as well.
    f->close->setCancel(false);
    f->ok->setCancel(true);
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_EQ(okClicks, 3);
    // No Cancel button: Esc does nothing at all.
    f->ok->setCancel(false);
    // A plain QDialog closes on Esc. Here the key must neither click a button, so the count stays
    // at three, nor close the form.
    QTest::keyClick(f->edit, Qt::Key_Escape);
    EXPECT_EQ(okClicks, 3);
    EXPECT_TRUE(f->isVisible());
    f->free();
}

TEST(Form, KeyPreviewSeesKeysFirstAndMaySwallowOrRewrite)
{
    auto *f = createForm<TOrderForm>();
    f->setKeyPreview(true);
    QList<int> formKeys;
    QString formChars;
    // Both hooks take their argument by reference, and what the form leaves in it decides what
    // goes on to the edit. A key set to 0 goes no further.
    f->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) {
        formKeys << key;
        if (key == Qt::Key_F5)
            key = 0;
    };
    f->OnKeyPress = [&](QObject *, QChar &c) {
        formChars += c;
        if (c == QLatin1Char('x'))
            c = QLatin1Char('y');   // rewrite
        if (c == QLatin1Char('q'))
            c = QChar(0);           // swallow
    };
    int controlKeys = 0;
    f->edit->OnKeyDown = [&](QObject *, int &, Qt::KeyboardModifiers) { ++controlKeys; };
    showAndFocus(f, f->edit);
    QTest::keyClicks(f->edit, "axq");
    QTest::keyClick(f->edit, Qt::Key_F5);
    // The form sees "axq" as typed, turns x into y and drops q, so the edit receives "ay".
    EXPECT_EQ(f->edit->text(), "ay");
    EXPECT_EQ(formChars, "axq");
    EXPECT_EQ(formKeys.last(), Qt::Key_F5);
    // Dropping the character q did not drop its key-down, so the control counts a, x and q.
    EXPECT_EQ(controlKeys, 3);   // F5 was swallowed by the form before the control saw it

    // Without preview the form's hook is passed by: "b" reaches the edit and formChars stays as it
    // was.
    f->setKeyPreview(false);
    QTest::keyClicks(f->edit, "b");
    EXPECT_EQ(formChars, "axq");
    EXPECT_EQ(f->edit->text(), "ayb");
    f->free();
}

TEST(Form, AKeyWhoseHandlerRunsAModalStepIsPreviewedOnce)
{
    auto *f = createForm<TOrderForm>();
    f->setKeyPreview(true);
    int previews = 0;
    f->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) {
        // The A sent below comes back into this hook while F10 is still being handled, and returns
        // here. It must not make the form forget that it has already previewed F10, or the count
        // would reach two.
        if (key != Qt::Key_F10)
            return;
        ++previews;
        // A modal window opened by the handler gets keys of its own meanwhile.
        QTest::keyClick(f->edit, Qt::Key_A);
    };
    showAndFocus(f, f->edit);
    QTest::keyClick(f->edit, Qt::Key_F10);   // the edit ignores it: it travels on to the panel and the form
    EXPECT_EQ(previews, 1);
    f->free();
}

TEST(Form, RejectedKeyInsertsNothingAndTheFormStillSeesCode15)
{
    auto *f = createForm<TOrderForm>();
    f->setKeyPreview(true);
    QList<int> formCodes;
    f->OnKeyPress = [&](QObject *, QChar &c) { formCodes << c.unicode(); };
    f->edit->OnKeyPress = [](QObject *, QChar &c) {
        // Codes below 32 pass, so control characters such as Backspace are not rejected.
        if (!c.isDigit() && c.unicode() >= 32)
            c = QChar(RejectedKey);
    };
    showAndFocus(f, f->edit);
    QTest::keyClicks(f->edit, "1a2");
    EXPECT_EQ(f->edit->text(), "12");
    // The form's hook sees what the edit's hook left: the letter a arrives as 15, and three keys
    // give three codes.
    EXPECT_EQ(formCodes, QList<int>({'1', 15, '2'}));
    f->free();
}

TEST(Form, TabLeavesABoxWhoseCharacterHandlerRejectsIt)
{
    auto *f = createForm<TOrderForm>();
    f->setKeyPreview(true);
    QString formChars;
    f->OnKeyPress = [&](QObject *, QChar &c) { formChars += c; };
    // A Tab character, code 9, is neither a digit nor 8, so this hook would reject it. Tab must
    // move the focus without being offered as a character, which is why formChars ends as "12".
    f->edit->OnKeyPress = [](QObject *, QChar &c) {
        if (!c.isDigit() && c.unicode() != 8)
            c = QChar(RejectedKey);
    };
    showAndFocus(f, f->edit);
    QTest::keyClicks(f->edit, "12");
    QTest::keyClick(f->edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f->ok);
    QTest::keyClick(f->ok, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f->edit);
    EXPECT_EQ(f->edit->text(), "12");
    EXPECT_EQ(formChars, "12");
    f->free();
}

// Windows park the editors they do not use outside the visible part of a panel; Tab, Shift+Tab and
// the Enter-to-next step pass over them and reach them again once they are placed in view.
TEST(Form, ControlsOutOfViewNeverTakeTheFocus)
{
    auto *f = createForm<TOrderForm>();
    auto *parked = new Edit(f->panel);          // below the panel
    auto *inner = new Panel(f->panel);          // a panel in view whose edit lies beyond its right edge
    auto *beyond = new Edit(inner);
    auto *last = new Edit(f->panel);
    // The panel is 300 by 200. An edit at y = 1000 lies below it, and one at x = 150 lies outside
    // the inner panel, which is 100 wide.
    f->panel->setGeometry(0, 0, 300, 200);
    setBounds(parked, 8, 1000, 120, 21);
    setBounds(inner, 8, 70, 100, 40);
    setBounds(beyond, 150, 8, 60, 21);
    setBounds(last, 8, 120, 120, 21);
    // The buttons leave the tab chain, so that only edits are left as places the focus can go.
    for (QWidget *w : {static_cast<QWidget *>(f->ok), static_cast<QWidget *>(f->close)})
        w->setFocusPolicy(Qt::NoFocus);
    // The chain is built from front to back, with both hidden edits between the two visible ones.
    // A step from the first must therefore pass over two controls in a row.
    QWidget::setTabOrder(f->edit, parked);
    QWidget::setTabOrder(parked, beyond);
    QWidget::setTabOrder(beyond, last);
    showAndFocus(f, f->edit);

    f->selectNext(true);
    EXPECT_EQ(QApplication::focusWidget(), last);
    QTest::keyClick(last, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f->edit);
    QTest::keyClick(f->edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), last);
    // The parked controls kept their own focus rule.
    EXPECT_EQ(parked->focusPolicy(), Qt::StrongFocus);

    // At y = 95 the edit lies inside the panel's 200 pixels, so the same step now stops at it.
    // Visibility is judged at each step, not once.
    setBounds(parked, 8, 95, 120, 21);
    f->edit->setFocus();
    f->selectNext(true);
    EXPECT_EQ(QApplication::focusWidget(), parked);
    f->free();
}

TEST(Form, PositionsAndFixedGeometry)
{
    auto *f = createForm<TOrderForm>();
    f->setBounds(33, 44, 320, 240);
    EXPECT_EQ(f->size(), QSize(320, 240));
    EXPECT_EQ(f->minimumSize(), f->maximumSize());   // single border: fixed size
    f->show();
    EXPECT_EQ(f->pos(), QPoint(33, 44));
    f->hide();
    f->setPosition(Position::ScreenCenter);
    // setPosition() comes after explicit bounds, and applyPosition() then moves the form. The
    // centre may be off by up to 2 pixels, which allows for rounding.
    f->applyPosition();
    const QRect screen = QApplication::primaryScreen()->geometry();
    EXPECT_NEAR(f->frameGeometry().center().x(), screen.center().x(), 2);
    f->setStayOnTop(true);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    f->free();
}

#include "FormTest.moc"
