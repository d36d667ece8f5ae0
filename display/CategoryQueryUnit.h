#pragma once
// What the query windows over every archive build alike: the category tree on the left with the
// condition line, the lists and a centred row of buttons on the right; the tree's level
// statements within the user's regions; the find dialog's outcome as condition and line; and the
// read-only archive display of a list's current row.

#include "lib/FileServerUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;
class QWidget;
class TFindFormDialog;
class TZQ3DLabel;
class TZQQuery;
class TZQTreeView;
class QObject;
namespace db { class UpdateSql; }
namespace ui { class Panel; class SpeedButton; }

// The panes of a category query window, made on the window's client panel.
struct TCategoryQueryPanes {
    TZQTreeView *Tree = nullptr;      // "ZQTreeView"
    ui::Panel *Right = nullptr;       // "PanelRight": the condition line, the lists, the buttons
    ui::Panel *Top = nullptr;         // "Panel4": the condition line's band
    TZQ3DLabel *Line = nullptr;       // "ZQ3DLabel1"
    ui::Panel *Bottom = nullptr;      // "Panel3": the button band
    ui::Panel *Buttons = nullptr;     // "Panel5": the centred row of buttons
    QList<ui::SpeedButton *> ButtonList;
};

// Makes the panes on the panel and one flat button of the row for each caption ("SpeedButton1"
// onwards). The tree is read-only, root "档案类别" (G001) on the application's database, and shows
// an expand mark at the root from the start.
TCategoryQueryPanes MakeCategoryQueryPanes(QWidget *panel, const QStringList &buttonCaptions);
// Lays the panes out over the panel's size; the lists fill the space between the two bands.
void LayoutCategoryQueryPanes(const TCategoryQueryPanes &panes, QWidget *panel, const QList<QWidget *> &lists);
// The condition line: its text over its band less 10 pixels, centred.
void ShowConditionLine(const TCategoryQueryPanes &panes, const QString &caption);

// Before the tree reads the children of the node about to be expanded: their statement and the
// statement that counts theirs (none below the fourth level). At the root a user who may not see
// every region sees only the first-level categories of his regions; the user id is bound.
void SetCategoryLevelSql(TZQTreeView &tree, QTreeWidgetItem *node, bool seesAllRegions, const QString &userId);

// Runs the find dialog. "全部数据": no condition, line "查找条件："; OK: "(" + the pieces + ")" and
// "查找条件：" + the readable text. False (nothing changed) when it was cancelled.
bool RunFindDialog(TFindFormDialog &dialog, QString &where, QString &caption);

// The read-only archive display of the list's current row (its ARCHIVE_TYPE_ID names the
// category), laid out from the field query, with the documents right; modal, the pressed button
// disabled meanwhile.
void ShowArchiveOfRow(TZQQuery &list, TZQQuery &fieldQuery, quint8 documentsRight, TFileServerClient *client,
                      QWidget *pressed);

// A cached query on a field configuration table (SYS_ARCHIVE_FIELD_TABLE or
// SYS_ARCHIVE_DETAIL_FIELD_TABLE) that saves through its own update statements.
TZQQuery *MakeFieldConfigQuery(QObject *owner, const QString &name, const QString &updateName, const QString &table,
                               db::UpdateSql *&update);
// Opens the configuration query afresh and writes the table's default rows when it has none; a
// row left pending by a failure is dropped and the failure passes on.
void OpenFieldConfig(TZQQuery &query, const QString &table, bool (*seed)(TZQQuery &));
