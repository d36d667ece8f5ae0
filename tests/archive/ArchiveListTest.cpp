// The archive window's list: the default configuration written on first use, the descriptors
// built from it, the statement of the list for each kind of node and find, the tree of a region
// user, when the sort order is asked, and the colours of unreviewed rows.
#include "ArchiveWindowFixture.h"

#include "components/ZQDataSourceUnit.h"
#include "platform/dbui/DBGrid.h"

#include <QHeaderView>

using namespace archivetest;
using testsupport::Responder;

namespace {

using ArchiveList = ArchiveWindowTest;

TEST_P(ArchiveList, FirstUseSeedsTheConfigurationAndListsEverything)
{
    database->addArchive("1240101000001", "001001", "WS-2023-001", "行政会议纪要");
    database->addArchive("1240101000002", "002", "KJ-2023-001", "科研项目报告", "已审核");
    Responder responder;
    answerFindAll(responder);
    QStringList sortItems;
    answerChoice(responder, 2, &sortItems);   // by name
    open(responder);

    // The six default rows, written through the configuration query.
    EXPECT_EQ(database->count("SYS_ARCHIVE_FIELD_TABLE"), 6);
    EXPECT_EQ(database->value("SELECT FIELD_DISPLAY_NAME FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_ORDER = 7").toString(),
              QStringLiteral("存放位置"));
    EXPECT_TRUE(database->value("SELECT FIELD_ITERATION FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_NAME = 'TEXT_NOTE'").isNull());
    EXPECT_EQ(sortItems.size(), 6);
    EXPECT_EQ(sortItems.value(0), QStringLiteral("按档案编号排序"));

    // Descriptors: the status, the six columns in slot order, audit, record id, type id, type name.
    const TFieldsDataArray &d = window->Fields.ColumnDescriptors;
    const QStringList expected{"STATUS", "ARCHIVE_ID", "ARCHIVE_NAME", "DATE_FIELD1", "TEXT_FIELD1", "TEXT_FIELD2",
                               "TEXT_NOTE", "VERIFY_NAME", "VERIFY_DATE", "CREATE_NAME", "CREATE_DATE", "EDIT_NAME",
                               "EDIT_DATE", "ARCHIVE_RECORD_ID", "ARCHIVE_TYPE_ID", "ARCHIVE_TYPE_NAME"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(d[i].FieldName, expected[i]) << i;
    EXPECT_EQ(d[16].FieldName, QString());
    EXPECT_EQ(d[0].FooterText, QStringLiteral("合计"));
    EXPECT_EQ(d[1].FooterText, QStringLiteral("@Count"));
    EXPECT_EQ(d[2].DisplayWidth, 60);
    EXPECT_EQ(d[3].TypeCode, QStringLiteral("D"));
    EXPECT_FALSE(d[13].IsVisible);
    EXPECT_TRUE(d[13].IsRequired);
    EXPECT_EQ(TextField2Caption, QStringLiteral("存放位置"));
    // Shared, not copied, with the query and the grid.
    EXPECT_TRUE(window->Query->GetFieldsData().sharesWith(window->Fields.ColumnDescriptors));
    EXPECT_TRUE(window->DBGrid1->FieldsData().sharesWith(window->Fields.ColumnDescriptors));
    EXPECT_EQ(window->Fields.PrintFields[0].FieldName, QStringLiteral("ARCHIVE_TYPE_NAME"));
    EXPECT_EQ(window->Fields.PrintFields[12].FieldName, QStringLiteral("EDIT_DATE"));
    EXPECT_TRUE(window->Fields.PrintFields[3].InDetailList);
    EXPECT_FALSE(window->Fields.MasterPrintFields[3].InDetailList);
    // Numbering mode 0, no warned column: the number's rule and the record id's.
    ASSERT_EQ(window->DuplicateRules.length(), 2);
    EXPECT_EQ(window->DuplicateRules[0].FailMessage, QStringLiteral("档案编号重复"));
    EXPECT_EQ(window->DuplicateRules[1].FailMessage, QStringLiteral("纪录编号重复"));

    // "全部数据": every record, sorted by the chosen column; the type names looked up.
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), QStringLiteral("查找条件："));
    EXPECT_EQ(window->SortOrder, QStringLiteral(" ORDER BY ARCHIVE_NAME"));
    EXPECT_EQ(listedNumbers(), (QStringList{"KJ-2023-001", "WS-2023-001"}));
    ASSERT_TRUE(locate("WS-2023-001"));
    EXPECT_EQ(window->Query->fieldByName("ARCHIVE_TYPE_NAME").asString(), QStringLiteral("行政类"));
    // The tree lists the first-level types under the root.
    QTreeWidgetItem *root = window->ZQTreeView->RootNode();
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(window->ZQTreeView->GetNodeName(root->child(1)), QStringLiteral("科技档案"));
}

struct StatementCase {
    const char *what;
    bool admin;
    QString node;   // empty: no node selected
    int find;       // 0 all data, 1 a condition, 2 first find closed
    QString condition;   // the list's condition expected
    QStringList listed;
};

TEST_P(ArchiveList, StatementOfEachNodeAndFind)
{
    database->addArchive("R1", "001001001", "A-01", "会议纪要");
    database->addArchive("R2", "001002", "A-02", "人事任免");
    database->addArchive("R3", "002", "B-01", "图纸");
    addUser("002", "李秀英", false);
    grant("002", "是", "否");
    database->exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES ('002', '002')");
    const QString region = " SUBSTRING(ARCHIVE_TYPE_ID,1,3) IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE "
                           "WHERE USE_ID = :USERID)";
    const QString level2 = " SUBSTRING(ARCHIVE_TYPE_ID ,1,  6) = :TYPEID";
    const QString found = "(ARCHIVE_NAME Like '%纪要%' ESCAPE '\\' or ARCHIVE_NAME Like '%图%' ESCAPE '\\')";
    const StatementCase cases[] = {
        {"root, administrator, all data", true, "G001", 0, "", {"A-01", "A-02", "B-01"}},
        {"root, administrator, find", true, "G001", 1, found, {"A-01", "B-01"}},
        {"root, administrator, first find closed", true, "G001", 2, "ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'", {}},
        {"root, region user, all data", false, "G001", 0, region, {"B-01"}},
        {"root, region user, find", false, "G001", 1, found + " AND " + region, {"B-01"}},
        {"root, region user, first find closed", false, "G001", 2,
         "ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID' AND " + region, {}},
        {"level 2, all data", true, "001001", 0, level2, {"A-01"}},
        {"level 2, find", true, "001001", 1, found + " AND " + level2, {"A-01"}},
        {"level 2, first find closed", true, "001001", 2, "ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID' AND " + level2, {}},
        {"no node, all data", true, "", 0, "ARCHIVE_TYPE_ID = 'A'", {}},
        {"no node, find", true, "", 1, found + " AND ARCHIVE_TYPE_ID = 'A'", {}},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.what);
        if (window) {
            window->free();
            window = nullptr;
        }
        CurrentUserId = c.admin ? "001" : "002";
        IsSystemAdmin = c.admin;
        Responder responder;
        if (c.find == 0)
            answerFindAll(responder);
        else if (c.find == 1)
            answerFind(responder, {{"档案名称", "相似", "纪要"}, {"档案名称", "相似", "图", true}});
        else
            answerFindClosed(responder);
        answerChoice(responder, 1);
        open(responder);
        if (c.node.isEmpty()) {
            window->ZQTreeView->setCurrentItem(nullptr);
            window->ZQTreeViewChange(window->ZQTreeView, nullptr);
            window->QueryCurrent = false;
            window->OpenMasterQuery();
        } else if (c.node != "G001") {
            select(c.node);
        }
        EXPECT_EQ(window->ListCondition(), c.condition);
        EXPECT_EQ(listedNumbers(), c.listed);
    }
}

TEST_P(ArchiveList, TreeOfARegionUserAndTheSortQuestion)
{
    addUser("002", "李秀英", false);
    grant("002", "是", "否");
    database->exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES ('002', '001')");
    database->addArchive("R1", "001001", "A-02", "B卷");
    database->addArchive("R2", "001002", "A-01", "C卷");
    CurrentUserId = "002";
    IsSystemAdmin = false;
    Responder responder;
    answerFindAll(responder);
    answerChoice(responder, 2);   // by name
    open(responder);
    QTreeWidgetItem *root = window->ZQTreeView->RootNode();
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(window->ZQTreeView->GetNodeId(root->child(0)), QStringLiteral("001"));
    // Deeper levels list every child; the third level is expandable from the second.
    QTreeWidgetItem *first = node("001001");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->childCount(), 1);
    EXPECT_FALSE(window->Button_Other->isVisibleTo(window));   // settings for system users only

    // Node changes keep the sort order and ask nothing; reselecting the node reads nothing.
    select("001002");
    EXPECT_EQ(listedNumbers(), QStringList{"A-01"});
    select("001");
    EXPECT_EQ(listedNumbers(), (QStringList{"A-02", "A-01"}));   // by name
    EXPECT_EQ(window->SortOrder, QStringLiteral(" ORDER BY ARCHIVE_NAME"));
    // A find asks again; closing the question sorts by the number.
    answerFindAll(responder);
    answerChoice(responder, 0);
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->SortOrder, QStringLiteral(" ORDER BY ARCHIVE_ID"));
    EXPECT_EQ(listedNumbers(), (QStringList{"A-01", "A-02"}));

    // With fewer than two sort columns nothing is asked.
    database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ORDER_TYPE = '否' WHERE FIELD_NAME <> 'ARCHIVE_NAME'");
    window->free();
    window = nullptr;
    answerFindAll(responder);
    open(responder);
    EXPECT_EQ(window->SortOrder, QStringLiteral(" ORDER BY ARCHIVE_ID"));
}

TEST_P(ArchiveList, UnreviewedRowsAreColoured)
{
    database->addArchive("R1", "001", "A-01", "甲", "未审核");
    database->addArchive("R2", "001", "A-02", "乙", "已审核");
    Responder responder;
    answerFindAll(responder);
    answerChoice(responder, 1);
    open(responder);
    auto paint = [&](int row, bool selected) {
        dbui::CellPaint cell;
        cell.row = row;
        cell.selected = selected;
        cell.background = Qt::white;
        cell.fontColor = Qt::blue;
        window->DBGrid1ApplyCellAttr(window->DBGrid1, cell);
        return std::pair{cell.background, cell.fontColor};
    };
    EXPECT_EQ(paint(0, false), (std::pair{QColor(255, 210, 255), QColor(Qt::black)}));
    EXPECT_EQ(paint(0, true), (std::pair{QColor(Qt::white), QColor(255, 172, 255)}));
    EXPECT_EQ(paint(1, false), (std::pair{QColor(Qt::white), QColor(Qt::blue)}));

    // The title row in its fixed colour, the footer row in yellow.
    EXPECT_EQ(window->DBGrid1->titleColor(), QColor(0x46, 0xC2, 0xFF));
    EXPECT_EQ(window->DBGrid1->footerColor(), QColor(Qt::yellow));
}

// Every category shows a picture: a collapsed or childless one the closed folder, an expanded
// one the open folder.
TEST_P(ArchiveList, EveryCategoryNodeShowsItsPicture)
{
    Responder responder;
    answerFindAll(responder);
    answerChoice(responder, 1);
    open(responder);
    auto picture = [](QTreeWidgetItem *n) { return n->icon(0).pixmap(16, 16).toImage(); };
    QTreeWidgetItem *root = window->ZQTreeView->RootNode();
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *withChildren = root->child(0), *childless = root->child(1);   // 文书档案, 科技档案
    const QImage closed = picture(withChildren);
    EXPECT_FALSE(closed.isNull());
    EXPECT_EQ(picture(childless), closed);
    withChildren->setExpanded(true);
    pump(2);
    EXPECT_NE(picture(withChildren), closed);
    for (int i = 0; i < withChildren->childCount(); ++i)
        EXPECT_FALSE(picture(withChildren->child(i)).isNull()) << i;
    EXPECT_EQ(picture(withChildren->child(1)), closed);   // 人事类: no children
}

// A column moved by its heading after a find is kept by the move alone (no width changed): the
// layout rows are written when the window closes, and the next opening shows the moved order.
TEST_P(ArchiveList, AColumnMovedAfterAFindIsKept)
{
    database->addArchive("R1", "001001", "WS-2023-001", "城建规划批复");
    database->addArchive("R2", "002", "KJ-2023-001", "科研项目报告");
    auto shown = [this] {
        QStringList names;
        for (dbui::Column *c : window->DBGrid1->columns())
            if (c->visible)
                names << c->fieldName;
        return names.mid(1, 3);
    };
    auto storedOrder = [this] {
        return database->value("SELECT FIELD_ORDER FROM SYS_ARCHIVE_DBGRID_TABLE WHERE FIELD_NAME = 'ARCHIVE_NAME'");
    };
    const QStringList designed{"ARCHIVE_TYPE_NAME", "ARCHIVE_ID", "ARCHIVE_NAME"};
    const QStringList moved{"ARCHIVE_TYPE_NAME", "ARCHIVE_NAME", "ARCHIVE_ID"};
    for (const QStringList &before : {designed, moved}) {
        Responder responder;
        answerFindAll(responder);
        answerChoice(responder, 1);
        open(responder);
        EXPECT_EQ(shown(), before);
        answerFind(responder, {{"档案名称", "相似", "报告"}});
        answerChoice(responder, 1);
        window->button_findClick(window);
        EXPECT_TRUE(responder.allAnswered());
        QHeaderView *titles = window->DBGrid1->horizontalHeader();
        titles->moveSection(3, 2);   // as the user's drag does
        EXPECT_EQ(shown(), before == designed ? moved : designed);
        window->free();
        window = nullptr;
        EXPECT_EQ(storedOrder().toInt(), before == designed ? 2 : 3);
    }
}

TEST_P(ArchiveList, PresetFilterOfTheReminderAndFunctionKeys)
{
    database->addArchive("R1", "001", "A-01", "甲", "未审核", {{"DATE_FIELD1", QDate(2020, 1, 1)}});
    database->addArchive("R2", "001", "A-02", "乙", "未审核", {{"DATE_FIELD1", QDate(2030, 1, 1)}});
    Responder responder;
    answerChoice(responder, 1);   // only the sort question: no find dialog
    window = ui::createForm<TArchiveForm>(nullptr);
    window->FindWhere = "((NOT(DATE_FIELD1 IS NULL)) AND (DATE_FIELD1 <= '06/01/2024'))";
    window->FindCaption = "查找条件：(档案日期 - 2024年6月1日) 小于等于 0";
    window->PresetFilter = true;
    window->show();
    pump();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(listedNumbers(), QStringList{"A-01"});
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), QStringLiteral("查找条件：(档案日期 - 2024年6月1日) 小于等于 0"));
    // F8 and F9 follow the add button; F12 closes.
    int key = Qt::Key_F9;
    window->button_add->setEnabled(false);
    window->DSStateChange(window->DS);
    window->FormKeyDown(window, key, {});
    EXPECT_TRUE(responder.allAnswered());   // nothing asked
    window->button_add->setEnabled(true);
    window->DSStateChange(window->DS);
    EXPECT_TRUE(window->button_cancel->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveList, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
