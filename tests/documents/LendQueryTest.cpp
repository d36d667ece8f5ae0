// The lending query window: its statements, orders and the overdue preset as tables run on both
// backends, the show sequence with the find, the status find and the order choice, the requery
// rules, a clerk's regions, the preset of the start-up reminder, the windows opened from the
// current row and the print request.
#include "DocumentsFixture.h"
#include "tests/support/FindAnswers.h"

#include "components/ComponentServicesUnit.h"
#include "components/FindStatusFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "display/SelectArchivesDetailFormUnit.h"
#include "display/ShowArchivesFormUnit.h"
#include "documents/DocumentsWindows.h"
#include "documents/LendStateUnit.h"
#include "documents/QueryArchiveLendFormUnit.h"
#include "frame/MainFormUnit.h"
#include "frame/PrintEntryUnit.h"
#include "lib/FindFormUnit.h"
#include "platform/dbui/DBGrid.h"

#include <QTest>
#include <QTreeWidgetItemIterator>

using namespace documentstest;
using testsupport::Responder;

namespace {

using testsupport::clearFindConditions;
std::function<int(QDialog *)> closed() { return testsupport::closedAnswer(); }
std::function<int(QDialog *)> allData() { return testsupport::allDataAnswer(); }
std::function<int(QDialog *)> condition(const QString &caption, const QString &relation, const QString &value)
{
    return testsupport::conditionAnswer(caption, relation, value);
}
// The status chosen with the builder's picker button, then the order chosen (the picker's answer
// has to be queued before the order's).
std::function<int(QDialog *)> statusCondition(Responder &responder, int statusItem, int orderItem)
{
    // The responder is captured by reference because the answer queues further answers on it while
    // the find dialog is open; it has to outlive that dialog. The two item numbers are copied.
    return [&responder, statusItem, orderItem](QDialog *d) {
        auto *f = qobject_cast<TZQFindForm *>(d);
        EXPECT_NE(f, nullptr);
        // EXPECT_NE records the failure but does not leave the function, so the null case cancels
        // the dialog here instead of being dereferenced below.
        if (!f)
            return int(ui::mrCancel);
        clearFindConditions(f);
        // Chosen by the keyboard, as a user does, so that the field's editors follow.
        const int field = f->ComboBox1->findText(QStringLiteral("状态"));
        // The key step below relies on the status being the first entry: the entry after it is
        // selected first, then Up moves back onto it.
        EXPECT_EQ(field, 0);
        f->ComboBox1->setFocus();
        // With the status at 0 this selects 1, and the Up key then lands on 0. Setting 0 directly
        // would change the index without any key press.
        f->ComboBox1->setCurrentIndex(field + 1);
        QTest::keyClick(f->ComboBox1, Qt::Key_Up);
        f->ComboBox2->setCurrentIndex(f->ComboBox2->findText(QStringLiteral("等于")));
        // Queued from inside the running find answer, and before the order's answer: the picker
        // opens during the click on the date editor's button, while the order choice comes only
        // after the find has closed.
        responder.form([statusItem](QDialog *s) {
            auto *picker = dynamic_cast<TFindStatusForm *>(s);
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return int(ui::mrCancel);
            picker->ZQComboBox1->setItemIndex(statusItem);
            picker->Button1Click(picker->Button1);
            // The button's handler sets the picker's result, and handing the same result back ends
            // the dialog as a real click would.
            return picker->modalResult();
        });
        choose(responder, orderItem);
        // The order of the clicks matters: the first one opens the picker and uses up its answer,
        // so the value is there before the condition is taken over and the find confirmed.
        f->DateEdit->Button->performClick();
        f->DownButton->performClick();
        f->SureButton->performClick();
        // The sure button has already decided how the find ends, so the answer adds no result of
        // its own.
        return int(ui::mrNone);
    };
}

// Holds the data and the single window the tests share. A test sets the user, the rights and the
// queued answers first, then calls open(), since the window asks its questions while it is being
// shown.
class LendQuery : public DocumentsTest {
public:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // The base set-up can skip or fail the test. Returning here keeps the inserts below from
        // running without a usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterComponentServices();
        // Two branches with one child each: 001 holds 001001 and 002 holds 002001. The archives
        // hang on both levels, so a node's list can be told from that of its parent.
        category("001", "文书档案", "G001", 1);
        category("001001", "行政", "001", 1);
        category("002", "科技档案", "G001", 2);
        category("002001", "基建", "002", 1);
        // The archive numbers deliberately run against the record ids: sorted by number the order
        // is A3 (KJ-001), A2 (WS-001), A1 (WS-002).
        archive("A1", "WS-002", "行政发文汇编", "未审核", "001001");
        archive("A2", "WS-001", "上级来文", "已审核", "001");
        archive("A3", "KJ-001", "厂房图纸", "未审核", "002001");
        // A fixed date keeps the expected lists the same on every day. From it JY-0003 is lent on
        // 2024-04-06 with the limit 2024-05-05, and JY-0002 on 2024-03-27 with the limit
        // 2024-04-26. The rows are inserted out of number order, so a sorted list cannot come from
        // the insertion order.
        const QDate today(2024, 5, 6);
        lend("JY-0003", "A1", "王芳", today.addDays(-30), today.addDays(-1));              // overdue
        lend("JY-0001", "A2", "李强", today.addDays(-20), today, today.addDays(-2));       // returned
        lend("JY-0002", "A3", "赵磊", today.addDays(-40), today.addDays(-10));              // overdue
        lend("JY-0004", "A1", "陈静", today.addDays(-5), today);                            // limit today: in time
        lend("JY-0005", "A3", "周伟", today.addDays(-3));                                   // no limit
        detail("A1", "D11", "0001", "关于印发制度的通知");
        user("002", "李华", false);
        // The sign-on state is global. Tests start as administrator, and those about regions and
        // rights call clerk() before opening the window.
        IsSystemAdmin = true;
    }
    void TearDown() override
    {
        // Tests that close the window themselves set the pointer to null, so it is not freed
        // twice.
        if (window)
            window->free();
        window = nullptr;
        // Both registrations are global and outlive the test. The print test's entry refers to a
        // local variable of that test, so it must be dropped before another test can reach it.
        RegisterPrintEntry({});
        RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), {});
        DocumentsTest::TearDown();
    }
    void clerk()
    {
        // Only the sign-on variables change here; the user row 002 comes from SetUp. Call this
        // before rights(), which stores its row under CurrentUserId.
        IsSystemAdmin = false;
        CurrentUserId = QStringLiteral("002");
        CurrentUserName = QStringLiteral("李华");
    }
    // The signed-on user's rights for the window's program: browse, and the bytes named.
    void rights(const QString &manage, const QString &print, const QString &documents)
    {
        // The compose and program ids are looked up by name, so the row fits whatever ids the
        // database holds; if the names matched nothing, no row would be inserted. "Manage" is kept
        // in EDIT_RIGHT, "documents" in CURRENCY_RIGHT, and browsing is granted in every case.
        exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                            "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                            "SELECT :U, P.COMPOSE_ID, P.PROGRAM_ID, '否', :M, '否', '是', :P, '否', :D FROM "
                            "SYS_PROGRAM_TABLE P, SYS_COMPOSE_TABLE C WHERE P.COMPOSE_ID = C.COMPOSE_ID AND "
                            "C.COMPOSE_NAME = '档案管理' AND P.PROGRAM_NAME = '档案借阅记录查询管理'"),
             {{"U", CurrentUserId}, {"M", manage}, {"P", print}, {"D", documents}});
    }
    TQueryArchiveLendForm *open(const TChildWindowPreset &preset = {})
    {
        // Registered on each opening, because TearDown replaces this window's factory with an
        // empty one.
        RegisterDocumentsWindows();
        const TChildWindowFactory factory = ChildWindowFactory(QStringLiteral("QueryArchiveLendForm"));
        EXPECT_TRUE(bool(factory));
        window = dynamic_cast<TQueryArchiveLendForm *>(factory(nullptr, preset));
        EXPECT_NE(window, nullptr);
        // Showing the window runs the first find and the order choice, so their answers must
        // already be queued by the caller. A caller that opens a second window frees the first one
        // beforehand, as the pointer is overwritten.
        window->show();
        pump();
        return window;
    }
    // The lend numbers listed, in the list's order.
    QStringList listed()
    {
        QStringList out;
        // A query that is not open counts as an empty list; tests that need to tell the two apart
        // check GetActive() as well.
        if (!window->Query->GetActive())
            return out;
        for (window->Query->first(); !window->Query->eof(); window->Query->next())
            out << window->Query->fieldByName(QStringLiteral("LEND_ID")).asString();
        // The loop leaves the query behind its last row, so it is put back on the first. A row
        // chosen with locate() before this call is lost.
        window->Query->first();
        return out;
    }
    QTreeWidgetItem *node(const QString &id)
    {
        // The iterator walks collapsed branches too, but it finds only nodes that exist already.
        // The tests therefore expand a parent before asking for its child; an unknown id gives
        // null.
        for (QTreeWidgetItemIterator it(window->ZQTreeView); *it; ++it)
            if (window->ZQTreeView->GetNodeId(*it) == id)
                return *it;
        return nullptr;
    }
    QStringList children(QTreeWidgetItem *parent)
    {
        // Direct children only, in the order the tree shows them.
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << window->ZQTreeView->GetNodeName(parent->child(i));
        return out;
    }
    QStringList run(const QString &sql, const QVariantMap &params = {})
    {
        // Runs a statement on a query of its own, without a window, so the SQL is checked apart
        // from the form. The result has to contain LEND_ID.
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        SetSqlWithParams(q, sql, params);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("LEND_ID")).asString();
        return out;
    }

    // Set by open() and freed by TearDown or by the test itself, which then resets it to null.
    TQueryArchiveLendForm *window = nullptr;
};

// The start-up reminder's preset for the working date.
TChildWindowPreset overduePreset()
{
    TChildWindowPreset preset;
    // The condition is joined to others with AND, so the outer brackets keep its OR together. The
    // cast lets a date column be compared with an empty text. The limit must lie strictly before
    // the date: JY-0004, due on 2024-05-06 itself, is not overdue, and a null limit as in JY-0005
    // never satisfies the comparison.
    preset.PresetWhere = QStringLiteral("((A.RETURN_DATE IS NULL OR CAST(A.RETURN_DATE AS VARCHAR(30)) = '') AND "
                                        "(A.RETURN_LIMIT_DATE < :LIMIT_DATE))");
    preset.PresetParams = {{QStringLiteral("LIMIT_DATE"), QDate(2024, 5, 6)}};
    return preset;
}

} // namespace

TEST_P(LendQuery, StatementsOrdersAndTheOverduePresetAsATable)
{
    const QStringList orders = LendOrderClauses();
    // An assertion, not an expectation, because the table below indexes the clauses from 0 to 3.
    ASSERT_EQ(orders.size(), 4);
    struct Case {
        const char *what;
        QString find;
        QVariantMap params;
        TDetailTypeCondition type;
        QString order;
        QStringList rows;
    };
    const TDetailTypeCondition all{};
    // By lend date the rows run from 2024-03-27 (JY-0002) to 2024-05-03 (JY-0005). By archive
    // number JY-0002 and JY-0005 share KJ-001 and come first, followed by WS-001 and then the two
    // lendings of WS-002.
    const Case cases[] = {
        {"by lend number", {}, {}, all, orders[0], {"JY-0001", "JY-0002", "JY-0003", "JY-0004", "JY-0005"}},
        {"by lend date", {}, {}, all, orders[1], {"JY-0002", "JY-0003", "JY-0001", "JY-0004", "JY-0005"}},
        {"by archive number, then lend number", {}, {}, all, orders[2],
         {"JY-0002", "JY-0005", "JY-0001", "JY-0003", "JY-0004"}},
        // 厂房图纸, 上级来文, 行政发文汇编: by the pinyin of the names
        {"by archive name", {}, {}, all, orders[3], {"JY-0002", "JY-0005", "JY-0001", "JY-0003", "JY-0004"}},
        {"overdue: out with a limit before the working date", overduePreset().PresetWhere,
         overduePreset().PresetParams, all, orders[0], {"JY-0002", "JY-0003"}},
        {"not returned, as the status find gives it", "( (A.RETURN_DATE IS NULL))", {}, all, orders[0],
         {"JY-0002", "JY-0003", "JY-0004", "JY-0005"}},
        {"a level-2 category", {}, {}, DetailTypeCondition(true, false, "001001", 2, true, "001"), orders[0],
         {"JY-0003", "JY-0004"}},
        {"no node", {}, {}, DetailTypeCondition(false, false, {}, 0, true, "001"), orders[0], {}},
        {"nothing found", LendNoRowsWhere, {}, all, orders[0], {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The category condition and the find each bring their own parameters, and both sets are
        // bound to the one statement.
        QVariantMap params = c.type.Params;
        params.insert(c.params);
        EXPECT_EQ(run(LendQuerySql(c.find, c.type.Where, c.order), params), c.rows);
    }
    // Pins the whole text: the find comes before the category condition, each joined with AND. The
    // order clause is appended as it stands, so it has to bring its own leading space.
    EXPECT_EQ(LendQuerySql("(A.X = 1)", "B.Y = 2", " ORDER BY Z"),
              "SELECT A.LEND_ID, A.LEND_DATE, A.LEND_NAME, B.ARCHIVE_ID, B.ARCHIVE_NAME, A.RETURN_LIMIT_DATE, "
              "A.RETURN_DATE, A.NOTE, A.CREATE_NAME, A.CREATE_DATE, A.EDIT_NAME, A.EDIT_DATE, A.ARCHIVE_RECORD_ID, "
              "B.ARCHIVE_TYPE_ID, B.STATUS FROM ZQ_ARCHIVE_LEND_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
              "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID AND (A.X = 1) AND B.Y = 2 ORDER BY Z");
    // Where a date column can hold an empty text, an empty return date counts as not returned.
    if (GetParam() == db::Backend::SQLite) {
        exec("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, RETURN_LIMIT_DATE, RETURN_DATE) "
             "VALUES ('JY-0006', 'A2', '2024-05-01', '')");
        EXPECT_EQ(run(LendQuerySql(overduePreset().PresetWhere, {}, orders[0]), overduePreset().PresetParams),
                  (QStringList{"JY-0002", "JY-0003", "JY-0006"}));
    }
}

TEST_P(LendQuery, ShowFindStatusAndOrderChoice)
{
    Responder responder;
    responder.form(allData());
    // Choices count from 1 while LendOrderClauses() counts from 0, so 3 stands for clause [2]. The
    // find is asked first, hence its answer is queued first.
    choose(responder, 3);          // by archive number
    open();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->caption(), "档案借阅记录查询管理窗口");
    EXPECT_EQ(window->SpeedButton2->caption(), "档案明细资料");
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件：");
    EXPECT_FALSE(window->Loading);
    EXPECT_EQ(listed(), (QStringList{"JY-0002", "JY-0005", "JY-0001", "JY-0003", "JY-0004"}));
    EXPECT_EQ(count("SYS_ARCHIVE_FIELD_TABLE"), 6);
    EXPECT_EQ(children(window->ZQTreeView->topLevelItem(0)), (QStringList{"文书档案", "科技档案"}));
    // The columns as shown, the archive's number and name after the borrower.
    QList<dbui::Column *> columns = window->DBGrid1->columns();
    // Sorts a copy of the list by column index, which leaves the grid itself untouched.
    std::sort(columns.begin(), columns.end(), [](dbui::Column *a, dbui::Column *b) { return a->index() < b->index(); });
    QStringList shown;
    for (dbui::Column *c : columns)
        if (c->visible)
            shown << c->title;
    // Twelve of the fifteen selected fields are shown; the archive's record id, its category id
    // and its status serve the code and stay out of sight.
    EXPECT_EQ(shown, (QStringList{"借阅编号", "借阅日期", "借阅人员", "档案编号", "档案名称", "归还期限", "归还日期", "备注",
                                  "建档人员", "建档日期", "修改人员", "修改日期"}));
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents.
    for (ui::ToolButton *hidden : {window->button_add, window->button_edit, window->button_delete,
                                   window->button_save, window->button_cancel})
        EXPECT_TRUE(hidden->isHidden());
    // The base window's review button, captioned "导出Excel".
    EXPECT_FALSE(window->button_check->isHidden());
    EXPECT_EQ(window->button_check->caption(), QStringLiteral("导出Excel"));

    // A category below the root: its archives and those below it.
    node("001")->setExpanded(true);
    // The selection reaches the window through the tree's change event, and the pump lets the
    // resulting work finish before the list is read.
    window->ZQTreeView->setSelected(node("001001"));
    pump();
    EXPECT_EQ(listed(), (QStringList{"JY-0003", "JY-0004"}));
    // The same node again reads nothing anew.
    lend("JY-0009", "A1", "新借阅", QDate(2024, 5, 6));
    window->ZQTreeViewChange(window->ZQTreeView, node("001001"));
    EXPECT_EQ(listed(), (QStringList{"JY-0003", "JY-0004"}));

    // The status find: only lendings without a return date; the order choice comes after it.
    window->ZQTreeView->setSelected(window->ZQTreeView->topLevelItem(0));
    pump();
    // This only builds the find's answer; the picker's and the order's answers join the queue when
    // it runs. JY-0001 drops out as returned, and JY-0009, lent last, ends the list.
    responder.form(statusCondition(responder, 1, 2));   // "未归还", by lend date
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(listed(), (QStringList{"JY-0002", "JY-0003", "JY-0004", "JY-0005", "JY-0009"}));
    EXPECT_EQ(window->FindCondition, "( (A.RETURN_DATE IS NULL))");
    EXPECT_TRUE(window->ZQ3DLabel1->Caption().startsWith("查找条件："));
    EXPECT_TRUE(window->ZQ3DLabel1->Caption().contains("未归还"));

    // A find on the lend number; a closed order choice keeps the order before.
    responder.form(condition("借阅编号", "等于", "JY-0003"));
    responder.form(closed());
    window->button_findClick(window);
    EXPECT_EQ(listed(), QStringList{"JY-0003"});
    EXPECT_EQ(window->OrderBy, LendOrderClauses()[1]);
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件： 借阅编号 等于 JY-0003");

    // A cancelled find changes nothing.
    responder.form(closed());
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(listed(), QStringList{"JY-0003"});
}

TEST_P(LendQuery, TheOverduePresetStandsForTheFirstFind)
{
    Responder responder;
    choose(responder, 1);          // only the order is asked
    open(overduePreset());
    EXPECT_TRUE(responder.allAnswered());
    // The working date, as the window read it.
    EXPECT_EQ(window->ZQ3DLabel1->Caption(),
              "查找条件：归还期限 小于 "
                  + QDate::fromString(CurrentDate, "yyyy-MM-dd").toString(QStringLiteral("yyyy年MM月dd日")));
    EXPECT_EQ(listed(), (QStringList{"JY-0002", "JY-0003"}));
    // The preset stays for the categories chosen later.
    node("001")->setExpanded(true);
    // The preset and the category apply together: JY-0002 is overdue too, but its archive lies
    // under 002001.
    window->ZQTreeView->setSelected(node("001001"));
    pump();
    EXPECT_EQ(listed(), QStringList{"JY-0003"});
    // The overdue row is drawn in the overdue colour.
    dbui::CellPaint cell;
    // Row 0 is JY-0003, the only row left. The handler is called directly, so the colour is
    // checked without painting the grid.
    cell.row = 0;
    window->DBGrid1ApplyCellAttr(window->DBGrid1, cell);
    EXPECT_EQ(cell.background, ui::toQColor(0xCACAFF));
}

TEST_P(LendQuery, AClosedFirstFindShowsNothing)
{
    Responder responder;
    responder.form(closed());
    // Even after a closed first find the order is still asked, so a second answer is needed.
    responder.form(closed());      // no order either
    open();
    EXPECT_EQ(window->FindCondition, LendNoRowsWhere);
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件：不显示资料");
    // The query is opened all the same, with a condition that matches no row, so the code behind
    // the buttons meets an empty data set and not a closed one.
    EXPECT_TRUE(window->Query->GetActive());
    EXPECT_TRUE(listed().isEmpty());
    // The message box is answered during the click, so its answer is queued first. The buttons
    // must be usable again after this early way out.
    responder.message(ui::mrOk, "没有档案借阅记录,不能显示档案资料");
    window->SpeedButton1Click(window);
    responder.message(ui::mrOk, "没有档案记录不能有档案的档案明细资料");
    window->SpeedButton2Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
    EXPECT_TRUE(window->SpeedButton2->isEnabled());
}

TEST_P(LendQuery, AClerkSeesTheLendingsOfHisRegions)
{
    clerk();
    // The region names the upper category 002, yet the lendings of A3 in 002001 are expected as
    // well: a region includes what lies below it.
    region("002", "002");
    rights("否", "否", "否");
    Responder responder;
    responder.form(allData());
    choose(responder, 1);
    open();
    EXPECT_EQ(children(window->ZQTreeView->topLevelItem(0)), QStringList{"科技档案"});
    EXPECT_EQ(listed(), (QStringList{"JY-0002", "JY-0005"}));
    window->free();
    window = nullptr;

    // The reminder's preset keeps within the regions as well.
    responder.form([](QDialog *) { return int(ui::mrCancel); });
    open(overduePreset());
    EXPECT_EQ(listed(), QStringList{"JY-0002"});
    window->free();
    window = nullptr;

    // With the "管理" right every region.
    exec("UPDATE SYS_RIGHT_TABLE SET EDIT_RIGHT = '是' WHERE USE_ID = '002'");
    responder.form(allData());
    choose(responder, 1);
    open();
    EXPECT_EQ(listed().size(), 5);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(LendQuery, TheArchiveDisplayAndTheDetailListOpenOnTheCurrentRow)
{
    Responder responder;
    responder.form(allData());
    choose(responder, 1);
    open();
    // Both dialogs take their archive from the current row. JY-0003 leads to A1, number WS-002 in
    // category 001001, and without that row the checks below would mean nothing.
    ASSERT_TRUE(window->Query->locate("LEND_ID", "JY-0003"));
    // Runs while the click handler waits for the dialog, the only moment when the button can be
    // seen disabled. The captured references stay valid because the click returns within this
    // test.
    responder.form([&](QDialog *d) {
        auto *display = qobject_cast<TShowArchivesForm *>(d);
        EXPECT_NE(display, nullptr);
        if (!display)
            return int(ui::mrCancel);
        EXPECT_FALSE(window->SpeedButton1->isEnabled());
        EXPECT_EQ(display->TypeId, "001001");
        // The display works on the window's own query, not on a copy, so it follows the row
        // located above.
        EXPECT_EQ(display->EditDataSet, window->Query);
        EXPECT_EQ(display->FieldQuery, window->QyFieldNameMaster);
        EXPECT_EQ(display->Label240->Caption(), "文书档案 行政");
        EXPECT_EQ(display->FieldPanel->IdEditor()->text(), "WS-002");
        return int(ui::mrCancel);
    });
    window->SpeedButton1Click(window);
    EXPECT_TRUE(window->SpeedButton1->isEnabled());

    // The detail list reads the archive (its status among its columns) from the lend query.
    responder.form([&](QDialog *d) {
        auto *list = qobject_cast<TSelectArchivesDetailForm *>(d);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(ui::mrCancel);
        EXPECT_FALSE(window->SpeedButton2->isEnabled());
        EXPECT_EQ(list->MasterDataSet, window->Query);
        EXPECT_EQ(list->MasterRecordId(), "A1");
        EXPECT_TRUE(list->button_Ok->isHidden());
        // These two rights stay off although the user is an administrator here.
        EXPECT_NE(list->Rights[0], 1);
        EXPECT_NE(list->Rights[4], 1);
        EXPECT_EQ(list->Query->recordCount(), 1);
        EXPECT_EQ(list->Query->fieldByName("DETAIL_RECORD_ID").asString(), "D11");
        return int(ui::mrCancel);
    });
    window->SpeedButton2Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(window->SpeedButton2->isEnabled());
}

TEST_P(LendQuery, PrintRequestAndPrintButton)
{
    struct Case { const char *print; bool entry, enabled; };
    // The button needs both the print right and a registered print entry: the first case has both,
    // and each of the others lacks one.
    const Case cases[] = {{"是", true, true}, {"否", true, false}, {"是", false, false}};
    clerk();
    region("002", "001");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.print << c.entry);
        // Leaves a single rights row per round, so an earlier round cannot influence the next.
        exec("DELETE FROM SYS_RIGHT_TABLE");
        rights("否", QString::fromUtf8(c.print), "否");
        // An empty opener stands for a program without a print entry. It is registered before the
        // window opens, as the button's state is read right after that.
        RegisterPrintEntry(c.entry ? TPrintEntryOpener([](const TPrintRequest &) {}) : TPrintEntryOpener());
        Responder responder;
        responder.form(allData());
        choose(responder, 1);
        open();
        EXPECT_EQ(window->button_print->isEnabled(), c.enabled);
        window->free();
        window = nullptr;
    }

    IsSystemAdmin = true;
    TPrintRequest printed;
    // The request is copied so that it can be examined after the call. The window is looked up
    // only when the entry runs, so registering it before open() is fine. The controls must be
    // disabled during the call and enabled again afterwards.
    RegisterPrintEntry([&](const TPrintRequest &r) {
        printed = r;
        EXPECT_TRUE(window->Query->controlsDisabled());
    });
    Responder responder;
    responder.form(allData());
    choose(responder, 1);
    open();
    window->button_printClick(window);
    EXPECT_EQ(printed.PrintIndex, "QueryArchiveLendForm");
    EXPECT_EQ(printed.PrintKind, 1);
    EXPECT_EQ(printed.TemplateTable, "SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE");
    EXPECT_EQ(printed.ListQuery, window->Query);
    EXPECT_EQ(printed.ExcelDataSet, window->Query);
    EXPECT_TRUE(printed.ExcelEnabled);
    EXPECT_TRUE(printed.ExcelRowNumbers);
    EXPECT_EQ(printed.ExcelReportName, "档案借阅资料");
    // Guards the indexes used below. Entries 0, 13 and 14 have no field name, so the lending's
    // fields count from 1.
    ASSERT_EQ(printed.SingleTableFields.length(), 15);
    EXPECT_TRUE(printed.SingleTableFields[0].FieldName.isEmpty());
    EXPECT_TRUE(printed.SingleTableFields[13].FieldName.isEmpty());
    EXPECT_TRUE(printed.SingleTableFields[14].FieldName.isEmpty());
    struct Field { int index; const char *name, *caption, *tag; };
    // Samples from the start, middle and end of the list catch a shifted entry. The tag is checked
    // field by field because it differs even between dates: the limit has D, the return date M.
    for (const Field &f : {Field{1, "LEND_ID", "借阅编号", "M"}, Field{4, "ARCHIVE_ID", "档案编号", "M"},
                           Field{6, "RETURN_LIMIT_DATE", "归还期限", "D"}, Field{7, "RETURN_DATE", "归还日期", "M"},
                           Field{12, "EDIT_DATE", "修改日期", "D"}}) {
        EXPECT_EQ(printed.SingleTableFields[f.index].FieldName, f.name);
        EXPECT_EQ(printed.SingleTableFields[f.index].DisplayName, QString::fromUtf8(f.caption));
        EXPECT_EQ(printed.SingleTableFields[f.index].DataSetTag, f.tag);
    }
    // Here the columns count from 0 without an empty first entry: LEND_ID is 0 in this list and 1
    // in the one above.
    ASSERT_EQ(printed.ExcelColumns.length(), 12);
    EXPECT_EQ(printed.ExcelColumns[0].FieldName, "LEND_ID");
    EXPECT_EQ(printed.ExcelColumns[4].DisplayName, "档案名称");
    EXPECT_FALSE(window->Query->controlsDisabled());
}

// Runs every test of the fixture once per backend; GetParam() tells which one is in use.
DOCUMENTS_BOTH_BACKENDS(LendQuery);
