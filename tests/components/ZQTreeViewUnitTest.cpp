// The category tree on both backends: children load only on expansion, placeholders by the
// count statement, a failed load that leaves the node expandable, the node operations.
#include "components/ZQTreeViewUnit.h"

#include "lib/ZQFun.h"
#include "platform/ui/Application.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace {

// The text stops at the equals sign because the tree completes it with the id of the node being
// expanded. The ORDER BY clause is passed separately, as it has to follow that id.
const QString kChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kCount = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");

// 001 文书 (001001 一年 (001001001 一月), 001002 二年), 002 科技 (no children).
void createCategories(testsupport::TestDatabase &t)
{
    t.exec("CREATE TABLE ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID VARCHAR(12) NOT NULL PRIMARY KEY, "
           "ARCHIVE_TYPE_NAME VARCHAR(40), PRIOR_ID VARCHAR(12), ORDER_ID INTEGER)");
    // G001 has no row of its own. It exists only as the RootId set in SetUp, and the top
    // categories point to it.
    t.exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('001', '文书', 'G001', 1)");
    t.exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('002', '科技', 'G001', 2)");
    // Inserted ahead of 001001 on purpose: the expected order 一年, 二年 then depends on ORDER_ID and
    // not on the order of insertion.
    t.exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('001002', '二年', '001', 2)");
    t.exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('001001', '一年', '001', 1)");
    t.exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('001001001', '一月', '001001', 1)");
}

// Plays the part of the window around the tree. Each first expansion calls OnExpanding, which
// records the node and supplies the statements, and the tree then loads the children. The two id
// lists let tests see when the window was asked and which selections it was told about.
class TreeTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        t = testsupport::TestDatabase::create(GetParam());
        createCategories(*t);
        tree = new TZQTreeView;
        tree->OnExpanding = [this](QObject *, QTreeWidgetItem *node, bool &) {
            expandedByWindow << tree->GetNodeId(node);
            // Drops the statements of the previous expansion, including the level 1 entry that
            // SetUp placed for the root.
            tree->ClearLevelSql();
            // Level 0 fetches the children themselves; level 1 decides whether each of those
            // children gets a placeholder.
            tree->SetLevelSql(0, kChildren, 0, QString(), "C", " ORDER BY ORDER_ID");
            if (countKind == "C")
                tree->SetLevelSql(1, kCount, 0, QString(), "C", QString());
            else
                tree->SetLevelSql(1, QString(), 0, QString(), countKind, QString());
        };
        tree->OnChangeNode = [this](QObject *, QTreeWidgetItem *node) { changes << tree->GetNodeId(node); };
        tree->HookTreeEvents();
        tree->RootId = "G001";
        tree->RootName = "档案类别";
        tree->DataBaseName = DossaroSQLDataBase;
        // Needed before BuildTree, when OnExpanding has not run yet. Kind A gives the root its
        // expand mark without a count statement.
        tree->SetLevelSql(1, QString(), 0, QString(), "A", QString());
    }
    void TearDown() override
    {
        // If SetUp left early, tree is still null and deleting it does nothing. Otherwise the tree
        // goes before the database it reads from.
        delete tree;
        t.reset();
    }
    // Looks at direct children only and returns null when the id is absent, for instance while the
    // node still holds just its placeholder.
    QTreeWidgetItem *child(QTreeWidgetItem *n, const QString &id)
    {
        for (int i = 0; i < n->childCount(); ++i)
            if (tree->GetNodeId(n->child(i)) == id)
                return n->child(i);
        return nullptr;
    }
    // Collects the displayed texts, placeholders included, which need not match the names kept in
    // the records.
    QStringList captions(QTreeWidgetItem *n)
    {
        QStringList out;
        for (int i = 0; i < n->childCount(); ++i)
            out << n->child(i)->text(0);
        return out;
    }
    // Counts the data records by walking the tree's own linked list, so records left behind by
    // deleted nodes would show up.
    int records()
    {
        int n = 0;
        for (TTreeData *r = tree->ListHead(); r; r = r->Next)
            ++n;
        return n;
    }

    std::unique_ptr<testsupport::TestDatabase> t;
    TZQTreeView *tree = nullptr;
    // Read at the moment of an expansion. BuildTree already expands the root, so a test that wants
    // another kind must set it before building.
    QString countKind = "C";
    QStringList expandedByWindow, changes;
};

TEST_P(TreeTest, ChildrenLoadOnlyOnExpansion)
{
    tree->BuildTree();
    QTreeWidgetItem *root = tree->RootNode();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(expandedByWindow, QStringList{"G001"}) << "building expands the root";
    EXPECT_EQ(captions(root), (QStringList{"文书", "科技"}));
    QTreeWidgetItem *docs = child(root, "001"), *tech = child(root, "002");
    ASSERT_TRUE(docs && tech);
    // Counted, not loaded: one placeholder under a category with children, none under a leaf.
    EXPECT_EQ(captions(docs), QStringList{"temp"});
    EXPECT_TRUE(TZQTreeView::IsPlaceholder(docs->child(0)));
    EXPECT_EQ(tech->childCount(), 0);
    // The three images seen here are 2 for a category counted as having no children, 0 for one not
    // yet expanded and 1 for one that has been expanded.
    EXPECT_EQ(tree->ImageIndex(tech), 2) << "leaf image";
    EXPECT_EQ(tree->ImageIndex(docs), 0);
    EXPECT_EQ(tree->ImageIndex(root), 1) << "open image after expansion";

    docs->setExpanded(true);
    EXPECT_EQ(expandedByWindow, (QStringList{"G001", "001"}));
    EXPECT_EQ(captions(docs), (QStringList{"一年", "二年"}));
    EXPECT_EQ(tree->GetNodeName(child(docs, "001001")), "一年");
    EXPECT_EQ(captions(child(docs, "001001")), QStringList{"temp"});

    // Expanding again reloads nothing and does not ask the window.
    docs->setExpanded(false);
    docs->setExpanded(true);
    // Still the two ids from before, G001 and 001, so collapsing and expanding made no new
    // request.
    EXPECT_EQ(expandedByWindow.size(), 2);
    EXPECT_EQ(docs->childCount(), 2);

    QTreeWidgetItem *year = child(docs, "001001");
    year->setExpanded(true);
    QTreeWidgetItem *month = child(year, "001001001");
    ASSERT_TRUE(month);
    // The top level is the ancestor directly below the root: 001001001 climbs through 001001 to
    // 001. The root itself answers with its own id, and null gives an empty string.
    EXPECT_EQ(tree->GetTopLevelId(month), "001");
    EXPECT_EQ(tree->GetTopLevelName(month), "文书");
    EXPECT_EQ(tree->GetTopLevelId(root), "G001");
    EXPECT_EQ(tree->GetTopLevelId(nullptr), "");
}

TEST_P(TreeTest, FailedLoadKeepsTheNodeExpandable)
{
    tree->BuildTree();
    QTreeWidgetItem *docs = child(tree->RootNode(), "001");
    ASSERT_TRUE(docs);
    // Renaming the table makes the load fail while keeping the rows, so the same expansion can be
    // tried again afterwards.
    t->exec("ALTER TABLE ZQ_ARCHIVE_TYPE_TABLE RENAME TO ZQ_ARCHIVE_TYPE_TABLE_GONE");
    QStringList errors;
    ui::setExceptionHandler([&](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    docs->setExpanded(true);
    // Removed right away because the handler refers to the local error list.
    ui::setExceptionHandler(nullptr);
    ASSERT_EQ(errors.size(), 1) << "the database error reaches the exception handler";
    EXPECT_FALSE(docs->isExpanded());
    EXPECT_EQ(captions(docs), QStringList{"temp"}) << "the placeholder is back: still expandable";

    t->exec("ALTER TABLE ZQ_ARCHIVE_TYPE_TABLE_GONE RENAME TO ZQ_ARCHIVE_TYPE_TABLE");
    // The retry works only because the placeholder was put back; a node with no child at all would
    // offer nothing to expand.
    docs->setExpanded(true);
    EXPECT_EQ(captions(docs), (QStringList{"一年", "二年"}));
}

TEST_P(TreeTest, KindAAlwaysShowsAnExpandMark)
{
    countKind = "A";
    tree->BuildTree();
    QTreeWidgetItem *tech = child(tree->RootNode(), "002");
    ASSERT_TRUE(tech);
    // 002 has no children, and counting would have left it bare. Kind A does not count, so the
    // mark may turn out to be empty.
    EXPECT_EQ(captions(tech), QStringList{"temp"});
    tech->setExpanded(true);
    EXPECT_EQ(tech->childCount(), 0) << "no children after all";
    // The image is the open one, 1, and not the leaf image 2, although the node has ended up
    // without children.
    EXPECT_EQ(tree->ImageIndex(tech), 1);
}

TEST_P(TreeTest, FirstSelectionChangeSwallowedWhileSetColor)
{
    tree->SetColor = true;
    tree->BuildTree();
    // This change uses up SetColor and is not reported to the window; the next one is reported
    // normally.
    tree->setCurrentItem(tree->RootNode());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(tree->SetColor);
    tree->setCurrentItem(child(tree->RootNode(), "002"));
    EXPECT_EQ(changes, QStringList{"002"});
    EXPECT_EQ(tree->LastChanged(), child(tree->RootNode(), "002"));
}

TEST_P(TreeTest, NodeOperations)
{
    tree->BuildTree();
    QTreeWidgetItem *root = tree->RootNode();
    QTreeWidgetItem *docs = child(root, "001");
    // Adding beside the placeholder would mix a manual node with children still to be loaded, so
    // the call returns null and leaves the node untouched.
    EXPECT_EQ(tree->AddChildNode(docs, "三年", "001003"), nullptr) << "never expanded: comes with the statement";
    EXPECT_EQ(captions(docs), QStringList{"temp"});

    QTreeWidgetItem *added = tree->AddChildNode(root, "声像", "003");
    ASSERT_TRUE(added);
    EXPECT_EQ(tree->ImageIndex(added), tree->SelectedIndex(added));
    EXPECT_EQ(tree->GetNodeId(added), "003");

    docs->setExpanded(true);
    // Loads the third level too, so that the subtree under 001 is complete before the records are
    // counted.
    child(docs, "001001")->setExpanded(true);
    const int before = records();
    testsupport::Responder r;
    r.message(ui::mrOk, "请先删除该节点的子节点");
    // Without the second argument set, a node with children is refused with a message and nothing
    // is removed.
    EXPECT_FALSE(tree->DeleteNode(docs, false)) << "has children";
    EXPECT_TRUE(r.allAnswered());
    EXPECT_EQ(docs->childCount(), 2);
    EXPECT_TRUE(tree->DeleteNode(docs, true));
    // Four records go: 001, 001001, 001002 and 001001001.
    EXPECT_EQ(records(), before - 4) << "the subtree's records are freed";
    EXPECT_EQ(captions(root), (QStringList{"科技", "声像"}));

    // The same category shown twice is renamed in both places; the records keep their name.
    tree->AddChildNode(added, "科技", "002");
    tree->RenameNodes("002", "科技档案");
    int renamed = 0;
    // The iterator visits the whole tree, collapsed branches included, so it finds the copy under
    // 声像 as well.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == "科技档案")
            ++renamed;
    EXPECT_EQ(renamed, 2);
    EXPECT_EQ(tree->GetNodeName(child(root, "002")), "科技");
    // The reverse of RenameNodes: the record gets the new name while the displayed text stays.
    tree->SetNodeName(child(root, "002"), "新名");
    EXPECT_EQ(tree->GetNodeName(child(root, "002")), "新名");
    EXPECT_EQ(child(root, "002")->text(0), "科技档案");

    EXPECT_TRUE(tree->ClearAll());
    // Clearing must free the records as well as the items, since they are kept in a list of their
    // own.
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_P(TreeTest, ConfigurationErrorsWarn)
{
    testsupport::Responder r;
    r.message(ui::mrOk, "没有节点ID或没有节点名称，不能建立节点");
    // Cleared after SetUp filled it in, so only the id is missing; even so, no root is created.
    tree->RootId.clear();
    tree->BuildTree();
    EXPECT_EQ(tree->RootNode(), nullptr);
    r.message(ui::mrOk, "必须有头节点数据及未节点数据");
    // With neither a head node nor another node to attach to, there is no place for the new one,
    // so it warns and returns null.
    EXPECT_EQ(tree->AddTreeNode(nullptr, nullptr, "X", "X"), nullptr);
    EXPECT_TRUE(r.allAnswered());
}

// The lambda names the runs after the backend, so a failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Backends, TreeTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
