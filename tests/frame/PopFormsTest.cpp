// The pop-up bases: the list window's OK and close results, its close refusal and rights
// without keys; the record dialog on its opener's query: close refusal, dropped edit on
// activation when it cannot save, the move buttons; the companion's restore top and Tag 10.
#include "FrameTestSupport.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/ZQAppPopFormUnit.h"
#include "frame/ZQBasePopEditShowFormUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Responder.h"

using testsupport::Responder;
using namespace frametest;

namespace {

class PopForms : public testing::Test {
protected:
    void SetUp() override
    {
        InitSessionGlobals();
        database = testsupport::TestDatabase::create(db::Backend::SQLite);
        ASSERT_TRUE(CreateSchema(database->database()));
        database->exec(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME VARCHAR(10))"));
        database->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, 'a')"));
        database->exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (2, 'b')"));
    }
    Responder guard;   // an unexpected box fails the test instead of waiting
    std::unique_ptr<testsupport::TestDatabase> database;
};

TEST_F(PopForms, ListWindowResultsAndRights)
{
    auto *pop = ui::createForm<TZQAppPopForm>(nullptr);
    pop->Query->sql().setText(QStringLiteral("SELECT ID, NAME FROM T WHERE ID > :MIN ORDER BY ID"));
    pop->Query->paramByName(QStringLiteral("MIN")).setValue(5);
    pop->Query->setDatabaseName(DossaroSQLDataBase);
    pop->Query->open();
    Responder responder;
    int result = -1;
    // OK on an empty list is refused; the window stays for another choice.
    responder.form([&](QDialog *d) {
        auto *f = static_cast<TZQAppPopForm *>(d);
        EXPECT_TRUE(f->button_add->isEnabled());      // add right preset, no keys
        EXPECT_FALSE(f->Button_Print->isEnabled());
        f->button_OkClick(f);
        EXPECT_EQ(f->modalResult(), ui::mrNone);
        f->Query->close();
        f->Query->paramByName(QStringLiteral("MIN")).setValue(0);
        f->Query->open();
        f->button_OkClick(f);
        return f->modalResult();
    });
    responder.message(ui::mrOk, QStringLiteral("必须选择一个记录"));
    result = pop->showModal();
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(pop->Query->fieldValue(QStringLiteral("ID")).toInt(), 1);
    // Close returns Cancel even with a row selected; closing only hides the window.
    responder.form([](QDialog *d) {
        auto *f = static_cast<TZQAppPopForm *>(d);
        f->Query->next();
        f->button_closeClick(f);
        return f->modalResult();
    });
    EXPECT_EQ(pop->showModal(), ui::mrCancel);
    EXPECT_EQ(pop->Query->fieldValue(QStringLiteral("ID")).toInt(), 2);
    EXPECT_TRUE(responder.allAnswered());
    pop->free();
}

TEST_F(PopForms, RecordDialogOnItsOpenersQuery)
{
    TZQQuery query;
    query.setDatabaseName(DossaroSQLDataBase);
    query.sql().setText(QStringLiteral("SELECT ID, NAME FROM T ORDER BY ID"));
    query.setRequestLive(true);
    query.open();
    auto *dialog = ui::createForm<TZQBasePopEditShowForm>(nullptr);
    dialog->EditDataSet = &query;
    dialog->Rights[0] = 1;
    dialog->show();
    pump();
    EXPECT_TRUE(dialog->Button_add->isEnabled());
    EXPECT_FALSE(dialog->Button_Print->isEnabled());
    EXPECT_EQ(dialog->DS->dataSet(), &query);

    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("已到第一个纪录"));
    dialog->button1_priorClick(dialog);
    dialog->button1_lastClick(dialog);
    responder.message(ui::mrOk, QStringLiteral("已到最后一个纪录"));
    dialog->button1_nextClick(dialog);
    EXPECT_EQ(query.recNo(), 2);

    // An unsaved edit keeps the dialog open.
    query.edit();
    responder.message(ui::mrOk, QStringLiteral("必须先按“保存”或“取消”按钮后才能关闭窗口"));
    dialog->close();
    pump();
    EXPECT_TRUE(dialog->isVisible());
    // Coming back to the front with an edit it cannot save drops it.
    dialog->button_save->setEnabled(false);
    dialog->FormActivate(dialog);
    EXPECT_EQ(query.state(), db::dsBrowse);
    dialog->close();
    pump();
    EXPECT_FALSE(dialog->isVisible());   // hidden, not freed
    EXPECT_TRUE(dialog->ForwardMessages);
    EXPECT_TRUE(responder.allAnswered());

    // The companion: restoring puts the dialog's top at RestoreTop.
    dialog->ZQChild->RestoreTop = 160;
    ui::WindowMessage restore;
    restore.message = ui::WM_SYSCOMMAND;
    restore.wParam = ui::SC_RESTORE;
    dialog->windowMessage(restore);
    EXPECT_EQ(dialog->top(), 160);
    dialog->free();

    // A form with Tag 10 covers the main window.
    ui::Form main;
    main.setClientSize(900, 600);
    ui::setMainWindow(&main);
    auto *wide = ui::createForm<TZQBaseForm>(&main);
    ui::setTag(wide, 10);
    wide->ZQChild->ShowChild(ChildShowMode);
    pump();
    // (-4, -4); the offscreen platform keeps part of the frame on the screen.
    EXPECT_LT(wide->pos().x(), 0);
    EXPECT_LT(wide->pos().y(), 0);
    wide->free();
    ui::setMainWindow(nullptr);
}

} // namespace
