/*
 * Lets the user pick one category from a tree that is read from the database level by level. Each
 * show rebuilds the tree with the root current; opening a node runs ZQTreeViewExpanding, which
 * loads the tree view's SQL slots for that node's children; moving to a node copies its id and
 * name into the result fields. Confirming only checks that a real category is current, as the
 * result is already in place by then.
 */
#include "components/SelectArchivesTypeFormUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"

namespace {
// Left open after the equals sign for the parent's id; the ordering goes to the tree view
// separately because it must follow that id.
const QString kChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
// The first level restricted to the categories the user has rights to.
const QString kChildrenByRight = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE "
    "ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USERID) "
    "AND PRIOR_ID = ");
const QString kCount = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
}

TSelectArchivesTypeForm::TSelectArchivesTypeForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectArchivesTypeForm"));
    setCaption(QStringLiteral("档案类别选择窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(504, 441);
    ZQTreeView = new TZQTreeView(this);
    ZQTreeView->setObjectName(QStringLiteral("ZQTreeView"));
    ui::setBounds(ZQTreeView, 0, 0, 504, 395);
    ZQTreeView->setReadOnly(true);
    ZQTreeView->setColor(ui::clWhite);
    ZQTreeView->setCursor(Qt::PointingHandCursor);
    ZQTreeView->ImageByLevel = true;
    ZQTreeView->SetColor = true;
    ZQTreeView->SelectColor = ui::clBlack;
    Button1 = new ui::Button(this, QStringLiteral("确定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    ui::setBounds(Button1, 150, 405, 85, 28);
    Button1->setCancel(true);
    Button1->OnClick = [this](QObject *s) { Button1Click(s); };
    Button2 = new ui::Button(this, QStringLiteral("关闭"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::setBounds(Button2, 270, 405, 85, 28);
    Button2->setModalResult(ui::mrCancel);

    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &a) { ZQTreeViewExpanding(s, n, a); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
    // A double click goes through the same check as the button, so on the root it gives the
    // warning.
    connect(ZQTreeView, &QTreeWidget::itemDoubleClicked, this, [this] { Button1Click(ZQTreeView); });
    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *n) { ZQTreeView->SetNodeImages(n, 0, 0); });
    ZQTreeView->HookTreeEvents();
    ZQTreeView->RootId = QStringLiteral("G001");
    ZQTreeView->RootName = QStringLiteral("档案类别");
    ZQTreeView->DataBaseName = DossaroSQLDataBase;
    ZQTreeView->SetLevelSql(1, QString(), 0, QString(), QStringLiteral("A"), QString());
    OnShow = [this](QObject *s) { FormShow(s); };
    // Owned by a windowed owner's window, the picker stays above it: the owner is our parent.
}

void TSelectArchivesTypeForm::FormShow(QObject *)
{
    // Expanding leaves child queries in the slots, so the root's setting is put back before a
    // picker that is shown again builds its tree.
    ZQTreeView->SetLevelSql(1, QString(), 0, QString(), QStringLiteral("A"), QString());
    ZQTreeView->BuildTree();
    if (QTreeWidgetItem *root = ZQTreeView->RootNode())
        ZQTreeView->setCurrentItem(root);
}

// Slot 0 takes the query for the children, slot 1 the count query. Both are cleared first, because
// a node from level 4 down sets no count and would otherwise keep the one of the node opened
// before.
void TSelectArchivesTypeForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    ZQTreeView->ClearLevelSql();
    ZQTreeView->ExtraParams.clear();
    const int level = ui::TreeView::level(node);
    if (level == 0) {
        // Rights narrow only the step from the root to the first level, and only when the caller
        // has turned AllTypes off and the user is no system administrator. ExtraParams is cleared
        // above so that the user id does not go along with queries that have no :USERID.
        if (!AllTypes && !IsSystemAdmin) {
            ZQTreeView->SetLevelSql(0, kChildrenByRight, 0, QString(), QStringLiteral("C"), OrderBy);
            ZQTreeView->ExtraParams.insert(QStringLiteral("USERID"), CurrentUserId);
        } else {
            ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), OrderBy);
        }
        ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
    } else if (level >= 1 && level <= 3) {
        ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), OrderBy);
        ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
    } else {
        ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), OrderBy);
    }
}

void TSelectArchivesTypeForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    if (node) {
        TypeId = ZQTreeView->GetNodeId(node);
        TypeName = ZQTreeView->GetNodeName(node);
    } else {
        TypeId.clear();
        TypeName.clear();
    }
}

void TSelectArchivesTypeForm::Button1Click(QObject *)
{
    QTreeWidgetItem *node = ZQTreeView->currentItem();
    if (node && node != ZQTreeView->RootNode() && TZQTreeView::NodeRecord(node)) {
        setModalResult(ui::mrOk);
        return;
    }
    // The modal result stays unset here, which keeps the dialog open after the warning.
    MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
}
