#pragma once
// What the query windows over every archive (the detail query, the two document queries, the
// lending query) build alike: the category tree on the left with the condition line, the lists
// and a centred row of buttons on the right, handed to the windows' members; the tree's level
// statements and the category condition within the user's regions; the find dialog's outcome as
// condition and line; the window's size; the print request of the list; and the read-only
// archive display of a list's current row. The windows keep their statements, columns, find
// sets, captions, rights and buttons.

#include "frame/PrintEntryUnit.h"
#include "lib/FileServerUnit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QTreeWidgetItem;
class QWidget;
class TFindFormDialog;
class TZQ3DLabel;
class TZQNDBGrid;
class TZQQuery;
class TZQTreeView;
class QObject;
namespace db { class UpdateSql; }
namespace ui { class Form; class Panel; class SpeedButton; }

// The category condition of the list and the values it names.
struct TDetailTypeCondition {
    QString Where;
    QVariantMap Params;
};
// No node: nothing matches. The root: every category for a user who sees every region, else the
// user's regions (by the first-level category). A node below the root: its category and every
// category below it.
TDetailTypeCondition DetailTypeCondition(bool hasNode, bool isRoot, const QString &typeId, int level,
                                         bool seesAllRegions, const QString &userId);

// The condition of the category selected in the tree, unless it was built for it already
// (lastTypeId): none selected, nothing matches. lastTypeId becomes the current category.
void UpdateCategoryCondition(TZQTreeView &tree, const QString &currentTypeId, QString &lastTypeId,
                             bool seesAllRegions, QString &where, QVariantMap &params);

// The tree's node changed: the current category is the node's; without a node the list closes and
// the category is the root ("G001"). False without a node.
bool FollowCategoryNode(TZQTreeView &tree, QTreeWidgetItem *node, TZQQuery &list, QString &currentTypeId);

// The window fills the main window's client area and keeps that size (1014 x 690 before there is one).
void FitToMainClientArea(ui::Form *form);

// The print request of a query window's list: one table of the print fields, the list itself,
// exported to Excel with row numbers under the report name and with the columns given.
TPrintRequest QueryListPrintRequest(TZQQuery &list, const QString &printIndex, const QString &templateTable,
                                    const TPrintFieldsArray &fields, const QString &excelName,
                                    const TExcelFieldArray &excelColumns);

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
// Hands the window's panes (made into its Panes) to its members of the names the query windows
// use: ZQTreeView, ZQ3DLabel1 and SpeedButton1 onwards, and PanelRight, Panel4, Panel3 and Panel5
// where the window has them; the tree's expanding and node change go to its handlers
// ZQTreeViewExpanding and ZQTreeViewChange, each button to its SpeedButtonNClick (the third
// where the window has its handler).
template <class Window> void TakeCategoryQueryPanes(Window *w)
{
    TCategoryQueryPanes &p = w->Panes;
    w->ZQTreeView = p.Tree;
    w->ZQ3DLabel1 = p.Line;
    if constexpr (requires { w->PanelRight; }) {
        w->PanelRight = p.Right;
        w->Panel4 = p.Top;
        w->Panel3 = p.Bottom;
        w->Panel5 = p.Buttons;
    }
    w->SpeedButton1 = p.ButtonList.value(0);
    w->SpeedButton1->OnClick = [w](QObject *s) { w->SpeedButton1Click(s); };
    w->SpeedButton2 = p.ButtonList.value(1);
    w->SpeedButton2->OnClick = [w](QObject *s) { w->SpeedButton2Click(s); };
    if constexpr (requires { w->SpeedButton3Click(nullptr); }) {
        w->SpeedButton3 = p.ButtonList.value(2);
        w->SpeedButton3->OnClick = [w](QObject *s) { w->SpeedButton3Click(s); };
    }
    w->ZQTreeView->OnExpanding = [w](QObject *s, QTreeWidgetItem *n, bool &a) { w->ZQTreeViewExpanding(s, n, a); };
    w->ZQTreeView->OnChangeNode = [w](QObject *s, QTreeWidgetItem *n) { w->ZQTreeViewChange(s, n); };
}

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
