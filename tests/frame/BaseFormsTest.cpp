// The base forms: function keys fire only enabled, visible buttons with a handler; the data
// window's rights without program names, its move buttons; the companion's close refusal, focus
// moves and placement; the menu lock of two windows; the page control's guard.
#include "FrameTestSupport.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAnalyzeFormUnit.h"
#include "frame/ZQAppPopFormUnit.h"
#include "frame/ZQAppUnit.h"
#include "frame/ZQBasePopEditShowFormUnit.h"
#include "frame/ZQDFormUnit.h"
#include "frame/ZQPageControlUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Responder.h"

#include <QTest>
#include <cmath>

using testsupport::Responder;
using namespace frametest;

namespace {

// Exercises the base forms directly, without a concrete program window built on them. SetUp
// creates a fresh SQLite schema with a two-row table T, on which the data window, the companion
// and the page guard open their queries. The tests press keys or call button handlers and then
// look at the form state. Message boxes are part of the behaviour: an expected one is queued with
// a Responder just before the action that raises it, and the guard member catches the rest.
class BaseForms : public testing::Test {
protected:
    void SetUp() override
    {
        InitSessionGlobals();
        database = testsupport::TestDatabase::create(db::Backend::SQLite);
        ASSERT_TRUE(CreateSchema(database->database()));
        // Two rows are the least with which the move buttons can be tested at both ends and
        // between them.
        database->exec(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME VARCHAR(10))"));
        database->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, 'a')"));
        database->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (2, 'b')"));
    }
    void TearDown() override { database.reset(); }
    Responder guard;   // an unexpected box fails the test instead of waiting
    std::unique_ptr<testsupport::TestDatabase> database;
};

// Presses each key on the form and tells which buttons fired.
QStringList press(ui::Form *form, const QList<int> &keys, const QList<QWidget *> &buttons)
{
    // Names are added in the order of the keys pressed, not of the buttons given, so the expected
    // lists below follow the keys.
    QStringList fired;
    for (QWidget *b : buttons) {
        // A QWidget pointer gives no access to OnClick; the cast crosses over to the ui::Control
        // side of the same button.
        auto *c = dynamic_cast<ui::Control *>(b);
        const QString name = b->objectName();
        // Replaces whatever handler the button had. It writes to the local list, so it is meant
        // for the key presses within this call.
        c->OnClick = [&fired, name, form](QObject *sender) {
            // A handler reached through a function key gets the form as its sender, not the
            // button.
            EXPECT_EQ(sender, form);
            fired << name;
        };
    }
    for (int k : keys)
        QTest::keyClick(form, Qt::Key(k));
    return fired;
}

TEST_F(BaseForms, FunctionKeysFireOnlyEnabledVisibleButtonsWithAHandler)
{
    auto *form = ui::createForm<TZQAppForm>(nullptr);
    form->setClientSize(600, 300);
    form->show();
    pump();
    // All the keys are pressed in one run; the disabled delete button and the hidden find button
    // must leave gaps in the result without stopping the keys after them.
    const QList<int> keys{Qt::Key_F3, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9,
                          Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    QList<QWidget *> buttons{form->button_add, form->button_edit, form->button_delete, form->button_save,
                             form->button_cancel, form->button_find, form->button_print, form->button_close};
    form->button_delete->setEnabled(false);
    form->button_find->setVisible(false);
    QStringList fired = press(form, keys, buttons);
    EXPECT_EQ(fired, (QStringList{"button_add", "button_edit", "button_save", "button_cancel", "button_print",
                                  "button_close"}));
    // A button without a handler is not fired either.
    form->button_edit->OnClick = nullptr;
    // There is no handler left to record this press; it must simply be ignored.
    QTest::keyClick(form, Qt::Key_F6);
    form->free();

    // Pop-up list: F3 is its OK key.
    auto *pop = ui::createForm<TZQAppPopForm>(nullptr);
    pop->show();
    pump();
    // F11 belongs to this button, so hiding it must leave F3 and F10 as the keys that fire.
    pop->Button_Print->setVisible(false);
    fired = press(pop, {Qt::Key_F3, Qt::Key_F11, Qt::Key_F10}, {pop->button_Ok, pop->Button_Print, pop->button_find});
    EXPECT_EQ(fired, (QStringList{"button_Ok", "button_find"}));
    pop->free();

    // Record dialog: no F10.
    auto *record = ui::createForm<TZQBasePopEditShowForm>(nullptr);
    record->Rights[0] = 1;   // as the opener sets them
    record->show();
    pump();
    // F10 is pressed first and must add nothing to the list; F3 then fires button_Ok and F5
    // Button_add.
    fired = press(record, {Qt::Key_F10, Qt::Key_F3, Qt::Key_F5}, {record->button_Ok, record->Button_add});
    EXPECT_EQ(fired, (QStringList{"button_Ok", "Button_add"}));
    record->free();

    // Query window: F5 fires the analysis button while it is enabled, hidden or not; no F3.
    auto *analyze = ui::createForm<TZQAnalyzeForm>(nullptr);
    analyze->ComposeName = QStringLiteral("档案管理");
    analyze->ProgramName = QStringLiteral("档案电子文档查询管理");
    Responder quiet;   // any box would fail the test instead of waiting
    analyze->show();
    pump();
    analyze->button_analyze->setVisible(false);
    analyze->button_analyze->setEnabled(true);
    fired = press(analyze, {Qt::Key_F5, Qt::Key_F3}, {analyze->button_analyze});
    EXPECT_EQ(fired, QStringList{"button_analyze"});
    analyze->button_analyze->setEnabled(false);
    // Disabling is what stops F5 here; the button was already hidden when the key fired it above.
    fired = press(analyze, {Qt::Key_F5}, {analyze->button_analyze});
    EXPECT_TRUE(fired.isEmpty());
    analyze->free();
}

// ComposeName and ProgramName are left unset, which gives the default rights checked below.
TEST_F(BaseForms, DataWindowWithoutProgramNamesAndItsMoveButtons)
{
    auto *form = ui::createForm<TZQDForm>(nullptr);
    form->setClientSize(700, 400);
    form->Query->sql().setText(QStringLiteral("SELECT ID, NAME FROM T ORDER BY ID"));
    form->Query->open();
    form->show();
    pump();
    // Add, edit and delete stay enabled although just the first right is set, while print and
    // check are disabled.
    EXPECT_EQ(form->Rights, (TUserRights{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(form->button_add->isEnabled());
    EXPECT_TRUE(form->button_edit->isEnabled());
    EXPECT_TRUE(form->button_delete->isEnabled());
    EXPECT_FALSE(form->button_print->isEnabled());
    EXPECT_FALSE(form->button_check->isEnabled());
    // The test sets no database name, so the form itself must have supplied it.
    EXPECT_EQ(form->Query->databaseName(), DossaroSQLDataBase);

    Responder responder;
    form->button_First->OnClick(form);
    // Queued after button_First, which must move without a box; the message belongs to the step
    // before record 1, which leaves the query there.
    responder.message(ui::mrOk, QStringLiteral("已到第一个纪录"));
    form->button_Prior->OnClick(form);
    EXPECT_EQ(form->Query->recNo(), 1);
    form->button_next->OnClick(form);
    EXPECT_EQ(form->Query->recNo(), 2);
    responder.message(ui::mrOk, QStringLiteral("已到最后一个纪录"));
    form->button_next->OnClick(form);
    EXPECT_EQ(form->Query->recNo(), 2);
    EXPECT_TRUE(responder.allAnswered());
    // The button is disabled, but calling its handler directly still switches CheckMode on. Saving
    // below switches it off again.
    form->button_check->OnClick(form);
    EXPECT_TRUE(form->CheckMode);
    EXPECT_FALSE(form->AddingRow);
    form->button_saveClick(form);   // browse state: nothing to save
    EXPECT_FALSE(form->CheckMode);
    // On a closed query a move button reports that there are no records instead of moving.
    form->Query->close();
    responder.message(ui::mrOk, QStringLiteral("没有数据记录"));
    form->button_Last->OnClick(form);
    EXPECT_TRUE(responder.allAnswered());
    form->free();
}

// The steps build on each other: the form is put together by hand, shown through its companion,
// used with the keyboard and finally closed while its query is being edited.
TEST_F(BaseForms, CompanionRefusesToCloseWhileEditingMovesFocusAndPlacesTheForm)
{
    ui::Form main;
    main.setClientSize(1000, 700);
    main.show();
    ui::setMainWindow(&main);

    // Created with new and not with createForm(), so the test has to call afterConstruction()
    // itself.
    auto *form = new TZQBaseForm(&main);
    form->setClientSize(400, 300);
    auto *query = new db::Query(form);
    // The constructor argument and this owner are the query's links to the form, and the close
    // refusal below depends on the form finding it.
    ui::setOwner(query, form);
    query->setDatabaseName(DossaroSQLDataBase);
    query->sql().setText(QStringLiteral("SELECT ID, NAME FROM T"));
    // A live result is needed so that edit() can put the query into edit state.
    query->setRequestLive(true);
    query->open();
    auto *first = new TZQEdit(form);
    ui::setBounds(first, 10, 10, 100, 24);
    auto *second = new TZQEdit(form);
    ui::setBounds(second, 10, 40, 100, 24);
    form->setTabOrder(first, second);
    // Has to follow the creation of the edits, because the companion gives the existing edits
    // their look; the colour check below relies on it.
    form->afterConstruction();
    EXPECT_EQ(first->ColorNotOnFocus, ui::Color(DefaultColor));   // the look of the companion

    const int formWidth = form->frameGeometry().width();
    const ui::WindowHandle handle = form->ZQChild->ShowChild(ChildShowMode);
    EXPECT_EQ(handle, ui::handleOf(form));
    pump();
    EXPECT_TRUE(form->isVisible());
    // Centred over the main window, top at most 90.
    // Halves go to the even neighbour.
    EXPECT_EQ(form->pos(), QPoint(int(std::nearbyint((main.width() - formWidth) / 2.0 - 1)), 90)) << formWidth;

    // Enter moves on, unless the edit's select hook keeps the focus.
    first->setFocus();
    pump();
    QTest::keyClick(first, Qt::Key_Return);
    pump();
    EXPECT_EQ(form->activeControl(), second);
    // Setting stay to true in the hook makes Enter leave the focus on this edit.
    second->OnSelect = [](bool &stay) { stay = true; };
    QTest::keyClick(second, Qt::Key_Return);
    pump();
    EXPECT_EQ(form->activeControl(), second);

    // A dataset in edit state keeps the form open; with a Tag it does not count.
    query->edit();
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
    form->close();
    pump();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(form->isVisible());
    // The query is still in edit state; the tag alone makes the second close succeed.
    ui::setTag(query, 1);
    // The pointer turns null when the form is destroyed. That can happen after close() has
    // returned, so the test waits for it and does not call free().
    QPointer<TZQBaseForm> alive(form);
    form->close();
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
    // The main window is a local object, so it is unregistered before it goes out of scope.
    ui::setMainWindow(nullptr);
}

TEST_F(BaseForms, TwoLockingWindowsAndThePageGuard)
{
    ui::Form main;
    ui::MainMenu menu(&main);
    ui::MenuItem *top = menu.add(QStringLiteral("档案管理"));
    ui::MenuItem *locked = top->add(QStringLiteral("档案资料录入编辑管理"));
    // The tagged item is the one that open windows lock; 帮助 has no tag and stays enabled.
    ui::setTag(locked, 100);
    ui::MenuItem *free = top->add(QStringLiteral("帮助"));
    auto open = [&] {
        auto *f = ui::createForm<TZQBaseForm>(nullptr);
        // Set before show(), so that the form knows its menu when it opens.
        f->LockMainMenu = &menu;
        f->show();
        pump();
        return f;
    };
    TZQBaseForm *a = open();
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_TRUE(free->isEnabled());
    TZQBaseForm *b = open();
    a->close();
    pump(20);
    // Closing the first window must not unlock the menu while the second one still holds it; the
    // item comes back after both are closed.
    EXPECT_FALSE(locked->isEnabled());
    b->close();
    pump(20);
    EXPECT_TRUE(locked->isEnabled());

    // Page guard.
    TZQPageControl pages;
    pages.addPage(QStringLiteral("主档"));
    pages.addPage(QStringLiteral("明细"));
    pages.addPage(QStringLiteral("资料"));
    db::Query master;
    master.setDatabaseName(DossaroSQLDataBase);
    // T has the IDs 1 and 2, so this query is open but empty, and leaving the first page is
    // refused.
    master.sql().setText(QStringLiteral("SELECT ID FROM T WHERE ID = 0"));
    master.open();
    pages.QyMaster = &master;
    int formHandler = 0;
    pages.OnChanging = [&](QObject *, bool &) { ++formHandler; };
    // Called after OnChanging is set, so that the guard can take in the form's own handler and
    // call it when it lets a change pass.
    pages.HookChanging();
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("没有主档数据记录，不能改变页面"));
    EXPECT_FALSE(pages.setActivePageIndex(1));
    EXPECT_EQ(pages.activePageIndex(), 0);
    EXPECT_TRUE(responder.allAnswered());
    pages.QyMaster = nullptr;
    EXPECT_TRUE(pages.setActivePageIndex(1));
    // A count of exactly 1 proves that the refused change above did not reach the form's handler.
    EXPECT_EQ(formHandler, 1);
    pages.QyMaster = &master;
    EXPECT_TRUE(pages.setActivePageIndex(2));   // between two other pages: allowed
    // This change is allowed although the master is empty, and the form's handler is not called
    // for it.
    EXPECT_EQ(formHandler, 1);
    db::Query live;
    live.setDatabaseName(DossaroSQLDataBase);
    live.sql().setText(QStringLiteral("SELECT ID, NAME FROM T"));
    live.setRequestLive(true);
    live.open();
    dbui::DataSource source;
    source.setDataSet(&live);
    pages.DataSource3 = &source;
    live.edit();
    responder.message(ui::mrOk, QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
    // The active page is 2, so it is the edit state of DataSource3 that refuses this change, not
    // the empty master.
    EXPECT_FALSE(pages.setActivePageIndex(1));
    EXPECT_TRUE(responder.allAnswered());
    // Ends the edit state before the query goes out of scope.
    live.cancel();
}

} // namespace
