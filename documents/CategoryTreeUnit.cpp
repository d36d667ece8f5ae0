/*
 * Prepares a category tree that loads level by level: SetUpCategoryTree sets look, root and
 * database once, and SetCategoryLevelSql then has to run before a node is expanded, because its
 * statements depend on that node's level and on the user's rights.
 */
#include "documents/CategoryTreeUnit.h"

#include "components/ZQTreeViewUnit.h"
#include "lib/ZQFun.h"

void SetUpCategoryTree(TZQTreeView &tree)
{
    tree.setReadOnly(true);
    tree.setHeaderHidden(true);
    tree.setIndentation(27);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.SetColor = true;
    tree.HookTreeEvents();
    tree.RootName = QStringLiteral("档案类别");
    tree.RootId = QStringLiteral("G001");
    tree.DataBaseName = DossaroSQLDataBase;
    // The root always shows an expand mark.
    tree.SetLevelSql(1, {}, 0, {}, QStringLiteral("A"), {});
}

void SetCategoryLevelSql(TZQTreeView &tree, QTreeWidgetItem *node, bool seesAllCategories, const QString &userId)
{
    // Statements of the previously expanded node go first; at level 4 and below no count statement
    // is set, and an old one would otherwise remain.
    tree.ClearLevelSql();
    const int level = ui::TreeView::level(node);
    const QString columns = QStringLiteral("SELECT ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ");
    const QString order = QStringLiteral(" ORDER BY ORDER_ID");
    // USER_ID stays bound from a restricted root otherwise, though the other statements have no
    // such parameter.
    tree.ExtraParams.clear();
    // The rights restriction applies at the root alone. It stands before PRIOR_ID because the
    // statement has to end with that open comparison.
    if (level == 0 && !seesAllCategories) {
        tree.SetLevelSql(0, columns + QStringLiteral("ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM "
                                                     "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USER_ID) AND PRIOR_ID = "),
                         0, {}, QStringLiteral("C"), order);
        tree.ExtraParams.insert(QStringLiteral("USER_ID"), userId);
    } else {
        tree.SetLevelSql(0, columns + QStringLiteral("PRIOR_ID = "), 0, {}, QStringLiteral("C"), order);
    }
    // Nodes at levels 0 to 3 get a count for their children, so the deepest children counted are
    // at level 4.
    if (level < 4)
        tree.SetLevelSql(1, QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = "), 0, {},
                         QStringLiteral("C"), {});
}
