// The detail query window: its category and list statements as a table run on both backends,
// the show sequence with every chooser answered or closed, the requery rules, the region rights
// of a clerk (tree and list, "全部数据" included), a find value with an apostrophe or a percent
// sign, and the buttons by rights.
#include "DisplayFixture.h"
#include "tests/support/FindAnswers.h"

#include "components/SelectItemFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "components/ZQEditUnit.h"
#include "display/DisplayHooks.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "display/ShowArchivesFormUnit.h"
#include "frame/PrintEntryUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FindFormUnit.h"
#include "platform/db/Query.h"

#include <QTest>

using namespace displaytest;
using testsupport::Responder;

namespace {

// Answers of the modal steps, in the order the window asks.
std::function<int(QDialog *)> choose(int item)
{
    // item counts from one, the radio group from zero: choose(2) sets index 1. It is captured by
    // value because the lambda runs later, once the dialog is open.
    return [item](QDialog *d) {
        auto *f = qobject_cast<TSelectItemForm *>(d);
        EXPECT_NE(f, nullptr);
        if (f) {
            f->RadioGroup->setItemIndex(item - 1);
            f->Button1->click();
        }
        return int(ui::mrNone);
    };
}
std::function<int(QDialog *)> closed() { return testsupport::closedAnswer(); }
std::function<int(QDialog *)> allData() { return testsupport::allDataAnswer(); }
std::function<int(QDialog *)> condition(const QString &caption, const QString &relation, const QString &value)
{
    return testsupport::conditionAnswer(caption, relation, value);
}

// Fills a small archive tree, opens the window and reads back its tree and list. Answers have to
// be queued before the step that asks for them.
class DetailQuery : public DisplayTest {
public:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // A skip or fatal failure inside the base SetUp ends just that function, so it has to be
        // checked here before rows are written.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A category id takes three digits per level and starts with its parent's id: 001, 001001,
        // 001001001. The conditions on a tree node compare such a prefix, so the length of a new
        // id matters.
        category("001", "文书档案", "G001", 1);
        category("001001", "行政", "001", 1);
        category("001001001", "发文", "001001", 1);
        category("002", "科技档案", "G001", 2);
        category("002001", "基建", "002", 1);
        // The archives hang at different depths, so each prefix length gives another result: 001
        // covers A1, A2 and A4, 001001 covers A1 and A2, 001001001 just A2. A3 sits in the other
        // branch.
        archive("A1", "001001", "WS-001", "行政发文汇编");
        archive("A2", "001001001", "WS-002", "上级来文");
        archive("A3", "002001", "KJ-001", "厂房图纸");
        archive("A4", "001", "WS-003", "综合卷");
        detail("A1", "D11", "0001", "关于印发制度的通知");
        // D21, D22 and D31 carry the hard find values: an apostrophe, a percent sign, and a 500
        // that a find for 50% would also hit if the sign were a wildcard.
        detail("A2", "D21", "0001", "O'Brien 来函");
        detail("A2", "D22", "0002", "完成率50%报告");
        detail("A3", "D31", "0001", "完成率500份");
        detail("A4", "D41", "0001", "综合目录");
        // These two rows are the detail columns the choosers can offer: in the sort chooser, item
        // 1 is the number and item 2 the name.
        fieldRow(true, "DETAIL_ARCHIVE_ID", "件号", "String", "T", 10, 1, "是");
        fieldRow(true, "DETAIL_ARCHIVE_NAME", "题名", "String", "T", 60, 2, "是");
        user("001", "张明", true);
        user("002", "李华", false);
        IsSystemAdmin = true;
        DisplayHooks() = TDisplayHooks{};
    }
    void TearDown() override
    {
        // The window goes before the hooks, the print entry and the base fixture are taken down. A
        // test that frees its last window itself must set the member to null, or it would be freed
        // twice here.
        if (window)
            window->free();
        window = nullptr;
        DisplayHooks() = TDisplayHooks{};
        RegisterPrintEntry({});
        DisplayTest::TearDown();
    }
    void clerk()
    {
        IsSystemAdmin = false;
        CurrentUserId = "002";
        CurrentUserName = "李华";
    }
    // Rights of the signed-on user for the window's program: browse, and the bytes named.
    void rights(const QString &manage, const QString &print, const QString &documents)
    {
        // The program's ids are looked up by name, so the insert writes nothing if no program
        // matches. manage lands in EDIT_RIGHT, print in PRINT_RIGHT and documents in
        // CURRENCY_RIGHT. The row belongs to CurrentUserId, so clerk() has to run first.
        exec("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, DElETE_RIGHT, "
             "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
             "SELECT :U, P.COMPOSE_ID, P.PROGRAM_ID, '否', :M, '否', '是', :P, '否', :D FROM SYS_PROGRAM_TABLE P, "
             "SYS_COMPOSE_TABLE C WHERE P.COMPOSE_ID = C.COMPOSE_ID AND C.COMPOSE_NAME = '档案管理' "
             "AND P.PROGRAM_NAME = '档案明细资料查询管理'",
             {{"U", CurrentUserId}, {"M", manage}, {"P", print}, {"D", documents}});
    }
    // Opens the window; the responder must hold the answers of its show sequence.
    TQueryArchiveDetailForm *open()
    {
        window = ui::createForm<TQueryArchiveDetailForm>(nullptr);
        window->show();
        pump();
        return window;
    }
    QStringList listed()
    {
        // Walks the window's own query and leaves it on the first row, so a test that needs a
        // certain current row must locate it afterwards. A closed query counts as an empty list.
        // Sorting makes the result independent of the chosen sort order.
        QStringList out;
        if (!window->Query->GetActive())
            return out;
        for (window->Query->first(); !window->Query->eof(); window->Query->next())
            out << window->Query->fieldByName("DETAIL_RECORD_ID").asString();
        window->Query->first();
        out.sort();
        return out;
    }
    QTreeWidgetItem *node(const QString &id)
    {
        QTreeWidgetItemIterator it(window->ZQTreeView);
        for (; *it; ++it)
            if (window->ZQTreeView->GetNodeId(*it) == id)
                return *it;
        return nullptr;
    }
    QStringList children(QTreeWidgetItem *parent)
    {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << window->ZQTreeView->GetNodeName(parent->child(i));
        return out;
    }
    // The statement's rows as the window would list them.
    QStringList run(const TDetailTypeCondition &type, const QString &find = {})
    {
        // Needs no open window: a query of its own runs the built statement with the parameters of
        // the type condition.
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        SetSqlWithParams(q, DetailQuerySql(find, type.Where, " ORDER BY DETAIL_ARCHIVE_ID"), type.Params);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName("DETAIL_RECORD_ID").asString();
        out.sort();
        return out;
    }

    TQueryArchiveDetailForm *window = nullptr;
};

} // namespace

TEST_P(DetailQuery, CategoryConditionsAndStatementsAsATable)
{
    // User 002 gets region 002 and no other, which holds just A3; user 003 has no region row.
    region("002", "002");
    struct Case {
        const char *what;
        bool hasNode, isRoot;
        QString typeId;
        int level;
        bool seesAll;
        QString user;
        QString where;
        QStringList rows;
    };
    const QString regions = "SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  3) IN (SELECT ARCHIVE_TYPE_ID FROM "
                            "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USER_ID)";
    // Without a node the condition asks for the category 'A', which no archive here has. At a node
    // the prefix is three characters per level, so level 2 compares six and 001001001 is found
    // under 001001. Region rows count at the root alone: the clerk of region 002 still gets the
    // four rows below node 001.
    const Case cases[] = {
        {"no node", false, false, {}, 0, true, "001", "B.ARCHIVE_TYPE_ID = 'A'", {}},
        {"root, sees every region", true, true, "G001", 0, true, "001", {}, {"D11", "D21", "D22", "D31", "D41"}},
        {"root, clerk with a region row", true, true, "G001", 0, false, "002", regions, {"D31"}},
        {"root, clerk without region rows", true, true, "G001", 0, false, "003", regions, {}},
        {"level-1 node", true, false, "001", 1, false, "002", " SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  3) = :TYPE_ID",
         {"D11", "D21", "D22", "D41"}},
        {"level-2 node and below", true, false, "001001", 2, true, "001",
         " SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  6) = :TYPE_ID", {"D11", "D21", "D22"}},
        {"level-3 node", true, false, "001001001", 3, true, "001",
         " SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  9) = :TYPE_ID", {"D21", "D22"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TDetailTypeCondition t = DetailTypeCondition(c.hasNode, c.isRoot, c.typeId, c.level, c.seesAll, c.user);
        EXPECT_EQ(t.Where, c.where);
        EXPECT_EQ(run(t), c.rows);
        // A find condition joins the category condition.
        if (!c.rows.isEmpty()) {
            // Number 0002 belongs to D22 alone, so the joined find gives D22 where the category
            // covers it and nothing elsewhere, as for the clerk whose root list is D31. Cases
            // without rows are passed over, as they could not show the join.
            EXPECT_EQ(run(t, "(A.DETAIL_ARCHIVE_ID = '0002')"), c.rows.contains("D22") ? QStringList{"D22"} : QStringList{});
        }
    }
    // The find part stands before the category part, each behind its own AND. In the second
    // statement both are empty and no AND is left over.
    EXPECT_EQ(DetailQuerySql("(A.X = 1)", "B.Y = 2", " ORDER BY Z"),
              "SELECT A.*, B.ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_DETAIL_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
              "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID AND (A.X = 1) AND B.Y = 2 ORDER BY Z");
    EXPECT_EQ(DetailQuerySql({}, {}, " ORDER BY Z"),
              "SELECT A.*, B.ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_DETAIL_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
              "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID ORDER BY Z");
}

TEST_P(DetailQuery, ShowSequenceAndTheRequeryRules)
{
    Responder responder;
    responder.form(choose(1));     // find on detail columns
    responder.form(allData());     // "全部数据"
    responder.form(choose(2));     // the sort order: by the name
    open();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->caption(), "档案明细资料查询窗口");
    EXPECT_EQ(window->FindMode, 1);
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件：");
    EXPECT_EQ(window->SortClause, " ORDER BY DETAIL_ARCHIVE_NAME");
    EXPECT_EQ(listed(), (QStringList{"D11", "D21", "D22", "D31", "D41"}));
    EXPECT_FALSE(window->InFormShow);
    // The default archive rows were written once, at creation.
    EXPECT_EQ(count("SYS_ARCHIVE_FIELD_TABLE"), 6);
    // The root's children, by their order.
    EXPECT_EQ(children(window->ZQTreeView->topLevelItem(0)), (QStringList{"文书档案", "科技档案"}));

    // A category below: its archives and those below it.
    QTreeWidgetItem *wenshu = node("001");
    wenshu->setExpanded(true);
    window->ZQTreeView->setSelected(node("001001"));
    pump();
    EXPECT_EQ(listed(), (QStringList{"D11", "D21", "D22"}));

    // The same node again: nothing is read again (a new detail stays unseen).
    detail("A1", "D12", "0002", "补充通知");
    // The handler is called directly, since selecting the current node again would be no change.
    window->ZQTreeViewChange(window->ZQTreeView, node("001001"));
    EXPECT_EQ(listed(), (QStringList{"D11", "D21", "D22"}));

    // A find always reads again and asks the sort order again.
    responder.form(choose(1));
    // The find works within the selected category 001001. D12, which the unchanged node left
    // unseen, now appears beside D22, which shows that the list was read again.
    responder.form(condition("件号", "等于", "0002"));
    responder.form(choose(1));
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->SortClause, " ORDER BY DETAIL_ARCHIVE_ID");
    EXPECT_EQ(listed(), (QStringList{"D12", "D22"}));
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件： 件号 等于 0002");

    // A closed kind chooser or a cancelled builder change nothing.
    responder.form(closed());
    window->button_findClick(window);
    responder.form(choose(2));
    responder.form(closed());
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(listed(), (QStringList{"D12", "D22"}));
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件： 件号 等于 0002");

    // A find on archive columns filters on the joined archive row.
    responder.form(choose(2));
    // SetUp configures no archive columns: this caption comes from the default rows the window
    // wrote at creation. WS-002 is A2, whose details are D21 and D22.
    responder.form(condition("档案编号", "等于", "WS-002"));
    responder.form(choose(1));
    window->button_findClick(window);
    EXPECT_EQ(listed(), (QStringList{"D21", "D22"}));
    EXPECT_TRUE(responder.allAnswered());
}

// Giving up at the start differs from giving up later: there is no earlier find to keep, so the
// window falls back to mode 2 with a condition that matches nothing. The sort order is still
// asked.
TEST_P(DetailQuery, AClosedOrCancelledStartShowsNothing)
{
    Responder responder;
    responder.form(closed());      // the kind chooser closed: archive columns
    responder.form(closed());      // the builder cancelled
    responder.form(choose(1));
    open();
    EXPECT_EQ(window->FindMode, 2);
    EXPECT_EQ(window->FindWhere, DetailNoRowsWhere);
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件：不显示资料");
    EXPECT_TRUE(listed().isEmpty());
    // The no-rows condition stays in FindWhere and joins the category condition, so choosing a
    // category does not bring rows back.
    window->ZQTreeView->setSelected(node("001"));
    pump();
    EXPECT_TRUE(listed().isEmpty());

    // Empty list: the three buttons answer with their messages.
    DisplayHooks().OpenDetailFileList = [](const TDetailAttachmentHandOver &) { ADD_FAILURE(); };
    // Being called at all is the failure: the empty list has to be noticed before anything is
    // handed over.
    DisplayHooks().OpenDetailPictureList = [](const TDetailAttachmentHandOver &) { ADD_FAILURE(); };
    responder.message(ui::mrOk, "没有档案明细资料,不能显示档案资料");
    window->SpeedButton1Click(window);
    responder.message(ui::mrOk, "没有档案明细资料,不能有档案明细资料电子文档");
    window->SpeedButton2Click(window);
    responder.message(ui::mrOk, "没有档案明细资料,不能有档案明细资料图片资料");
    window->SpeedButton3Click(window);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(DetailQuery, AClerkSeesOnlyTheDetailsOfHisRegions)
{
    clerk();
    region("002", "001");
    rights("否", "否", "否");
    Responder responder;
    responder.form(choose(1));
    responder.form(allData());
    responder.form(choose(1));
    open();
    // Region 001 covers A1, A2 and A4, so D31 must stay out although the find is for the whole
    // data. Tree and list are checked apart, since the restriction applies to both.
    EXPECT_EQ(children(window->ZQTreeView->topLevelItem(0)), QStringList{"文书档案"});
    EXPECT_EQ(listed(), (QStringList{"D11", "D21", "D22", "D41"}));
    // Freed before open() overwrites the member, or the old window would be out of TearDown's
    // reach.
    window->free();

    // With the "管理" right the clerk sees every region.
    exec("UPDATE SYS_RIGHT_TABLE SET EDIT_RIGHT = '是' WHERE USE_ID = '002'");
    responder.form(choose(1));
    responder.form(allData());
    responder.form(choose(1));
    open();
    EXPECT_EQ(children(window->ZQTreeView->topLevelItem(0)), (QStringList{"文书档案", "科技档案"}));
    EXPECT_EQ(listed().size(), 5);
    window->free();

    // Without region rows and without the right: nothing at all.
    exec("UPDATE SYS_RIGHT_TABLE SET EDIT_RIGHT = '否' WHERE USE_ID = '002'");
    // The right is taken back as well, since either of the two would be enough to list something.
    exec("DELETE FROM SYS_USER_REGION_RIGHT_TABLE");
    responder.form(choose(1));
    responder.form(allData());
    responder.form(choose(1));
    open();
    EXPECT_EQ(window->ZQTreeView->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(DetailQuery, AFindValueSelectsExactlyWhatItSays)
{
    struct Case { const char *relation, *value; QStringList rows; };
    // Taken as wildcards, two values would select too much: 50% would also match the 500 in D31,
    // and in 率5_0 the underscore could stand for the middle 0 of 率500, again D31. The lone
    // apostrophe must not end the SQL text early.
    const Case cases[] = {
        {"等于", "O'Brien 来函", {"D21"}},
        {"相似", "O'Brien", {"D21"}},
        {"相似", "50%", {"D22"}},        // not "500份"
        {"相似", "率5_0", {}},            // "_" is no wildcard either
        {"相似", "'", {"D21"}},
    };
    Responder responder;
    responder.form(choose(1));
    responder.form(allData());
    responder.form(choose(1));
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        responder.form(choose(1));
        responder.form(condition("题名", QString::fromUtf8(c.relation), QString::fromUtf8(c.value)));
        responder.form(choose(1));
        window->button_findClick(window);
        EXPECT_EQ(listed(), c.rows) << window->FindWhere.toStdString();
        EXPECT_TRUE(responder.allAnswered());
    }
}

// A button needs both its right and something to open: the print button the print right and a
// registered entry, the two list buttons the documents right and their hooks.
TEST_P(DetailQuery, ButtonsFollowTheRights)
{
    struct Case { const char *print, *documents; bool hooks, entry; bool printing, lists; };
    // The second row has the openers but not the rights, the third the rights but not the openers;
    // both leave the buttons off.
    const Case cases[] = {
        {"是", "是", true, true, true, true},
        {"否", "否", true, true, false, false},
        {"是", "是", false, false, false, false},
    };
    clerk();
    region("002", "001");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.print << c.documents << c.hooks);
        // rights() just inserts, so the row of the case before has to go first.
        exec("DELETE FROM SYS_RIGHT_TABLE");
        rights("否", QString::fromUtf8(c.print), QString::fromUtf8(c.documents));
        if (c.hooks) {
            DisplayHooks().OpenDetailFileList = [](const TDetailAttachmentHandOver &) {};
            DisplayHooks().OpenDetailPictureList = [](const TDetailAttachmentHandOver &) {};
        } else {
            DisplayHooks() = TDisplayHooks{};
        }
        RegisterPrintEntry(c.entry ? TPrintEntryOpener([](const TPrintRequest &) {}) : TPrintEntryOpener());
        Responder responder;
        responder.form(choose(1));
        responder.form(allData());
        responder.form(choose(1));
        open();
        EXPECT_EQ(window->button_print->isEnabled(), c.printing);
        EXPECT_EQ(window->SpeedButton2->isEnabled(), c.lists);
        EXPECT_EQ(window->SpeedButton3->isEnabled(), c.lists);
        for (ui::ToolButton *hidden : {window->button_add, window->button_edit, window->button_delete,
                                       window->button_save, window->button_cancel, window->button_check})
            EXPECT_TRUE(hidden->isHidden());
        window->free();
        // free() leaves the pointer as it was; null keeps TearDown from freeing the window again.
        window = nullptr;
    }
}

TEST_P(DetailQuery, PrintAndTheDocumentListsHandOverTheList)
{
    TPrintRequest printed;
    RegisterPrintEntry([&](const TPrintRequest &r) { printed = r; });
    TDetailAttachmentHandOver opened;
    DisplayHooks().OpenDetailPictureList = [&](const TDetailAttachmentHandOver &h) {
        opened = h;
        // Checked while the list is open: the button is off for that time, so a second click
        // cannot open the list twice. The check after the click sees it on again.
        EXPECT_FALSE(window->SpeedButton3->isEnabled());
    };
    Responder responder;
    responder.form(choose(1));
    responder.form(allData());
    responder.form(choose(1));
    open();
    window->button_printClick(window);
    EXPECT_EQ(printed.PrintIndex, "QueryArchiveDetailForm");
    EXPECT_EQ(printed.PrintKind, 1);
    EXPECT_EQ(printed.TemplateTable, "SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE");
    EXPECT_EQ(printed.ListQuery, window->Query);
    EXPECT_TRUE(printed.SingleTableFields.sharesWith(window->DetailPrintFields));
    EXPECT_EQ(printed.ExcelReportName, "档案明细资料查询");
    ASSERT_EQ(printed.ExcelColumns.length(), 2);
    EXPECT_EQ(printed.ExcelColumns[0].DisplayName, "件号");
    EXPECT_FALSE(window->Query->controlsDisabled());

    window->SpeedButton3Click(window);
    EXPECT_EQ(opened.OwnerDataSet, window->Query);
    EXPECT_FALSE(opened.CachedUpdates);
    EXPECT_FALSE(opened.AddRight);
    EXPECT_EQ(opened.ProgressThread, nullptr);
    EXPECT_TRUE(window->SpeedButton3->isEnabled());
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(DetailQuery, TheArchiveDisplayStepsThroughTheList)
{
    Responder responder;
    responder.form(choose(1));
    responder.form(allData());
    responder.form(choose(1));
    open();
    // D21 is not the last row: in the order by number, D22 with 0002 comes after the 0001 rows. So
    // the display has a next row to step to.
    ASSERT_TRUE(window->Query->locate("DETAIL_RECORD_ID", "D21"));
    QString shownLast;
    // Runs while the display is open inside SpeedButton1Click, so the window's state during the
    // modal step can be checked here.
    responder.form([&](QDialog *d) {
        auto *display = qobject_cast<TShowArchivesForm *>(d);
        EXPECT_NE(display, nullptr);
        if (!display)
            return int(ui::mrCancel);
        EXPECT_FALSE(window->SpeedButton1->isEnabled());
        EXPECT_EQ(display->TypeId, "001001001");
        EXPECT_EQ(display->EditDataSet, window->Query);
        EXPECT_EQ(display->FieldQuery, window->QyFieldNameMaster);
        EXPECT_EQ(display->Label240->Caption(), "文书档案 行政 发文");
        EXPECT_EQ(display->FieldPanel->IdEditor()->text(), "WS-002");
        EXPECT_EQ(display->FieldPanel->NameEditor()->text(), "上级来文");
        display->button1_nextClick(display);
        shownLast = display->QyMaster->fieldByName("ARCHIVE_RECORD_ID").asString();
        return int(ui::mrCancel);
    });
    window->SpeedButton1Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
    // The list stands on the row the display showed last.
    EXPECT_NE(window->Query->fieldByName("DETAIL_RECORD_ID").asString(), "D21");
    // Four details share the number 0001 and their order among themselves is open, so the row
    // reached is not named; it is enough that it is another row and belongs to the archive last
    // shown.
    EXPECT_EQ(window->Query->fieldByName("ARCHIVE_RECORD_ID").asString(), shownLast);
}

// A TEST_P body runs only once it is instantiated; without this line the tests above would not
// run.
DISPLAY_BOTH_BACKENDS(DetailQuery);
