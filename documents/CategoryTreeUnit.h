#pragma once
// The archive-category tree of the query windows of this folder: the root "档案类别" (G001),
// children read one level at a time; a user who may not see every category sees at the root only
// the first-level categories of his regions, and everything below them.

class TZQTreeView;
class QTreeWidgetItem;
class QString;

// Sets the root of the tree (call once, at creation).
void SetUpCategoryTree(TZQTreeView &tree);
// The statements that read the children of the node about to be expanded, and count theirs
// (none below the fourth level); the user id is bound.
void SetCategoryLevelSql(TZQTreeView &tree, QTreeWidgetItem *node, bool seesAllCategories, const QString &userId);
