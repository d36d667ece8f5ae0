#pragma once
// TCategoryListForm: the base of the windows that list the records of one category of the
// archive type tree for editing, the archive window (TArchiveForm) and the intake manager
// (TIntoArchiveForm). It builds and holds what they share: the tool bar's "关闭F12" button, the
// type names the list looks up, the field configuration query, the tree pane with its folder
// pictures, the list pane with the condition line, the list grid and the band below it, the find
// dialog and the progress window; and it runs the steps they share: the window's size and
// creation, the tree read at show, the function keys, the tree's node followed, the find, the
// category condition, the sort order, the list opened again, the printout of the list and the
// layout. A window keeps its tables, statements, captions, rights, buttons, the tree's level
// statements and what its band and commands do.

#include "archive/ArchiveFieldsUnit.h"
#include "frame/ZQDFormUnit.h"

#include <QVariantMap>
#include <functional>

class QTreeWidgetItem;
class TFindFormDialog;
class TSelectArchivesTypeForm;
class TZQ3DLabel;
class TZQNDBGrid;
class TZQThread;
class TZQTreeView;
namespace db { class Query; class UpdateSql; }

class TCategoryListForm : public TZQDForm {
    Q_OBJECT
public:
    explicit TCategoryListForm(QWidget *owner = nullptr);
    ~TCategoryListForm() override;

    // ---- components (besides the base's tool bar, Query, UpdateSQL1 and DS)
    ui::ToolButton *Button_Move = nullptr;    // "关闭F12"
    db::Query *QyArchiveType = nullptr;       // the type names the list looks up
    TZQQuery *QyFieldName = nullptr;          // the field configuration rows
    db::UpdateSql *UPFieldName = nullptr;
    ui::Panel *PanelTree = nullptr;
    TZQTreeView *ZQTreeView = nullptr;
    ui::Panel *PanelList = nullptr;
    ui::Panel *Panel4 = nullptr;              // the condition line
    TZQ3DLabel *ZQ3DLabel1 = nullptr;
    TZQNDBGrid *DBGrid1 = nullptr;
    ui::Panel *Panel3 = nullptr;              // the band under the list
    TFindFormDialog *FindFormDialog = nullptr;
    TZQThread *ZQThread = nullptr;

    // ---- the find condition and its line (the archive window's opener may set them)
    QString FindWhere;
    QString FindCaption;

    // ---- the window's state
    bool AutoNumbered = false;
    bool TreeLoading = true;
    QString TypeId;
    QString TypeName;
    QTreeWidgetItem *SelectedNode = nullptr;
    QString OpenedTypeId;
    QString TypeCondition;          // with its values bound (TypeParams)
    QVariantMap TypeParams;
    QString SortOrder;
    bool QueryCurrent = false;
    TSelectArchivesTypeForm *TypeChooser = nullptr;
    TArchiveFieldArrays Fields;     // descriptors, print fields, sort lists

    // The main window's client area less the frame (1014 x 733 before there is one), then the
    // base's creation.
    void FormCreate(QObject *sender) override;
    void FormDestroy(QObject *sender) override;
    // F5 to F12 press the tool bar's buttons (F12 "关闭F12").
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;
    void ZQTreeViewCollapsing(QTreeWidgetItem *node);
    // The node's category becomes the current one and the list follows it, unless the tree is
    // being read; without a node the list closes and the category is the root.
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    // The find dialog: its condition and line, then the list afresh in an order asked again.
    void button_findClick(QObject *sender);
    void FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName);

    // ---- the window's own handlers, wired by the base
    virtual void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow) = 0;
    virtual void DBGrid1DblClick(QObject *sender) = 0;
    virtual void button_printClick(QObject *sender) = 0;
    virtual void Button_OtherClick(QObject *sender) = 0;
    virtual void Button_MoveClick(QObject *sender) = 0;
    virtual void DSStateChange(QObject *sender) = 0;
    // The band under the list placed after a resize.
    virtual void Panel3Resize() {}

protected:
    // The list opened for the current category and condition.
    virtual void openCategoryList() = 0;
    // In the constructor, after the tool bar's captions: "关闭F12" added to the tool bar, every
    // button of it 55 pixels wide; the type names and the field configuration query (with its
    // insert statement, fieldUpdates: also its modify and delete statements); the tree pane with
    // the tree's pictures (closed, open and, for a node without children, closed folder); the
    // list pane with the condition line, the widget behind the grid (made by makeCover on the
    // pane), the grid and the band; the find dialog and the progress window with their captions;
    // the handlers of the grid, the tree and the tool bar's find, print, settings and close.
    void buildCategoryList(bool fieldUpdates, const std::function<QWidget *(QWidget *pane)> &makeCover,
                           const QString &findCaption, const QString &progressCaption);
    // The list pane's widget behind the grid (the same geometry).
    QWidget *ListCover = nullptr;

    // At the end of the creation: the field arrays sized, the grid's stored layout under the form
    // key, the group "档案管理", the empty condition line, the find dialog's colours and table,
    // the numbering setting, new rows "未审核", the file server settings, the tree's events and
    // its root "档案类别" (G001), the tree being read.
    void startCategoryList(const QString &layoutFormKey, const QString &findTable);
    // At show: the tree read afresh with its root current.
    void buildCategoryTree();

    // The find dialog run: "全部数据" no condition, OK its condition; false when cancelled.
    bool runFind();
    // The first find at show: cancelled, no row.
    void runFirstFind(const QString &noRowCondition);
    // True while the open list is the current category's and condition's.
    bool listIsCurrent() const;
    // The current category's condition, unless built for it already: none selected, nothing
    // matches; the root, everything (limitToRegions: the user's regions by the first-level
    // category); a category, it and everything below it.
    void buildTypeCondition(bool limitToRegions);
    // The sort order asked when there is none and a choice (" ORDER BY ARCHIVE_ID" otherwise).
    void chooseSortOrder();
    // The list closed, the type names read in full, then the list opened on the statement, in
    // the sort order, with the category's values; the controls off meanwhile, afterwards the
    // grid's layout anew. beforeOpen runs just before the list opens.
    void reopenCategoryList(const QString &statement, const std::function<void()> &beforeOpen = {});
    // The printout of the list: a category must be selected; listKeepsRow: the list is the run
    // time's default dataset.
    void printCategoryList(const QString &masterDataSetSpec, bool listKeepsRow);
    void showConditionLine();

    void resizeEvent(QResizeEvent *e) override;
};
