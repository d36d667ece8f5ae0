/*
 * Fills a tree level by level from two configurable statements, one that lists children and one
 * that counts them. BuildTree makes the root, and AddTreeNode uses the count to decide whether a
 * new node gets a placeholder. Expanding such a node runs ChainExpanding, which lets the window's
 * handler choose the statements and then has LoadChildren replace the placeholder with real nodes.
 * Records hang both on their nodes and in the list at m_head, so removing a node also means
 * unlinking its record. The window sets its handlers first, then calls HookTreeEvents.
 */
#include "components/ZQTreeViewUnit.h"

#include "lib/ZQFun.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QPainter>
#include <QTreeWidgetItemIterator>
#include <QStyledItemDelegate>

namespace {
const QString kTemp = QStringLiteral("temp");
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int SelectedImageRole = Qt::UserRole + 2;
}

// Draws the selected node in the tree's selection colour with white text, then lets the
// window's handler change what it wants.
class TreeSelectDelegate : public QStyledItemDelegate {
public:
    explicit TreeSelectDelegate(TZQTreeView *tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        QTreeWidgetItem *node = m_tree->itemFromIndex(index);
        const bool selected = opt.state & QStyle::State_Selected;
        const int image = selected ? m_tree->SelectedIndex(node) : m_tree->ImageIndex(node);
        // Replaces the icon that initStyleOption took from the item, so a selected node can show
        // its other picture. An index outside Images draws none.
        opt.icon = image >= 0 && image < m_tree->Images.size() ? m_tree->Images.at(image) : QIcon();
        if (selected) {
            const QColor back = ui::toQColor(m_tree->SelectColor);
            // Both groups are set so that the selection keeps its colour when the tree loses the
            // focus.
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                opt.palette.setColor(group, QPalette::Highlight, back);
                opt.palette.setColor(group, QPalette::HighlightedText, Qt::white);
            }
        }
        // Runs after the colours are set and before drawing, so the handler's changes win. The
        // saved handler is filled only by HookTreeEvents.
        if (m_tree->m_windowCustomDraw)
            m_tree->m_windowCustomDraw(m_tree, node, opt);
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    }

private:
    TZQTreeView *m_tree;
};

TZQTreeView::TZQTreeView(QWidget *parent) : ui::TreeView(parent)
{
    // Two queries are needed because LoadChildren is still stepping through m_childQuery while
    // AddTreeNode opens m_countQuery for each row.
    m_childQuery = std::make_unique<db::Query>();
    m_countQuery = std::make_unique<db::Query>();
    setItemDelegate(new TreeSelectDelegate(this));
}

TZQTreeView::~TZQTreeView()
{
    if (m_childQuery) m_childQuery->close();
    if (m_countQuery) m_countQuery->close();
    if (m_hooked) {
        OnExpanding = m_windowExpanding;
        OnChangeNode = m_windowChange;
        OnCustomDrawItem = m_windowCustomDraw;
    }
    // Clearing while destroyed tells the window nothing (its handlers may be gone already).
    blockSignals(true);
    if (m_root)
        ClearAll();
    // Records left without a node (none, normally) still go.
    while (m_head) {
        TTreeData *next = m_head->Next;
        delete m_head;
        m_head = next;
    }
}

// Call it once, after the window has set its handlers. A second call would save the tree's own
// lambdas as the window's handlers, and ChainChange would then call itself without end.
void TZQTreeView::HookTreeEvents()
{
    m_windowExpanding = OnExpanding;
    m_windowChange = OnChangeNode;
    m_windowCustomDraw = OnCustomDrawItem;
    OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &allow) { ChainExpanding(s, n, allow); };
    OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ChainChange(s, n); };
    OnCustomDrawItem = nullptr;
    m_hooked = true;
}

void TZQTreeView::SetLevelSql(int index, const QString &head, int nameWidth, const QString &suffix,
                              const QString &keyKind, const QString &tail)
{
    if (index < 0 || index > 1)
        return;
    m_sql[size_t(index)] = LevelSql{head, QString::number(nameWidth), suffix, keyKind, tail};
}

// With both heads empty, AddTreeNode runs no count and LoadChildren only removes the placeholder.
void TZQTreeView::ClearLevelSql()
{
    m_sql[0] = LevelSql{};
    m_sql[1] = LevelSql{};
}

TTreeData *TZQTreeView::NodeRecord(const QTreeWidgetItem *node)
{
    return static_cast<TTreeData *>(nodeData(node));
}

bool TZQTreeView::IsPlaceholder(const QTreeWidgetItem *node)
{
    // Both tests are needed: a real node may be captioned "temp", but it has a record.
    return node && !NodeRecord(node) && node->text(0) == kTemp;
}

int TZQTreeView::ImageIndex(const QTreeWidgetItem *node) const
{
    // A node whose pictures were never set gives 0, the first picture, since an empty QVariant
    // converts to 0; only a null node gives -1.
    return node ? node->data(0, ImageRole).toInt() : -1;
}

int TZQTreeView::SelectedIndex(const QTreeWidgetItem *node) const
{
    return node ? node->data(0, SelectedImageRole).toInt() : -1;
}

void TZQTreeView::SetNodeImages(QTreeWidgetItem *node, int image, int selected)
{
    if (!node)
        return;
    node->setData(0, ImageRole, image);
    node->setData(0, SelectedImageRole, selected);
    applyIcon(node);
}

void TZQTreeView::applyIcon(QTreeWidgetItem *node)
{
    const int i = ImageIndex(node);
    node->setIcon(0, i >= 0 && i < Images.size() ? Images.at(i) : QIcon());
}

QString TZQTreeView::StatementText(int index, const QString &id) const
{
    Q_UNUSED(id);
    const LevelSql &s = m_sql[size_t(index)];
    // Without a key kind there is no :ID to bind, and the count statement (index 1) runs as its
    // head alone, without the tail.
    if (s.keyKind.isEmpty())
        return index == 0 ? s.head + QLatin1Char(' ') + s.tail : s.head;
    // The id is bound, as text for "C" and as a bare (numeric) value for the other kinds.
    return s.head + QStringLiteral(":ID") + QLatin1Char(' ') + s.tail;
}

// Statements may name further parameters of the window (the user id of the region rights).
void TZQTreeView::prepare(db::Query &q, int index, const QString &id)
{
    const LevelSql &s = m_sql[size_t(index)];
    // Also closes a query that an earlier failed run left open.
    q.close();
    q.setDatabaseName(DataBaseName);
    q.sql().setText(StatementText(index, id));
    if (!s.keyKind.isEmpty()) {
        db::Param &p = q.paramByName(QStringLiteral("ID"));
        bool isNumber = false;
        const qlonglong n = id.toLongLong(&isNumber);
        // Kind "C" keeps an id such as 007 as text, where the other kinds bind the number 7. An id
        // that is no whole number is bound as text for any kind.
        if (s.keyKind == QLatin1String("C") || !isNumber)
            p.setAsString(id);
        else
            p.setAsLargeInt(n);
    }
    // Names the statement does not use are skipped, so one set of ExtraParams can serve both
    // statements.
    for (auto it = ExtraParams.cbegin(); it != ExtraParams.cend(); ++it)
        if (db::Param *p = q.params().findParam(it.key()))
            p->setValue(it.value());
}

void TZQTreeView::linkRecord(TTreeData *record)
{
    record->Prev = nullptr;
    record->Next = m_head;
    if (m_head)
        m_head->Prev = record;
    m_head = record;
}

// Takes the record out of the list without deleting it; the caller does that afterwards, or the
// neighbours and m_head would point to freed memory.
void TZQTreeView::unlinkRecord(TTreeData *record)
{
    if (record->Prev)
        record->Prev->Next = record->Next;
    if (record->Next)
        record->Next->Prev = record->Prev;
    if (m_head == record)
        m_head = record->Next;
    record->Prev = record->Next = nullptr;
}

void TZQTreeView::addPlaceholder(QTreeWidgetItem *node)
{
    addNode(node, kTemp, nullptr);
}

void TZQTreeView::BuildTree()
{
    // Each build resets the colour, so a window that wants another one sets it after this call.
    SelectColor = 0xC08000;
    if (RootId.isEmpty() || RootName.isEmpty()) {
        MessageWarnTo(nullptr, QStringLiteral("没有节点ID或没有节点名称，不能建立节点"));
        return;
    }
    if (m_root)
        ClearAll();
    clearNodes();
    m_root = nullptr;
    auto *record = new TTreeData{nullptr, nullptr, RootId, RootName};
    // Must come before AddTreeNode, which refuses to add a node while the list is empty.
    linkRecord(record);
    m_root = AddTreeNode(nullptr, record, RootId, RootName);
    if (!m_root)
        return;
    SetNodeImages(m_root, 0, 0);
    m_root->setExpanded(true);
}

QTreeWidgetItem *TZQTreeView::AddTreeNode(QTreeWidgetItem *parent, TTreeData *record,
                                          const QString &id, const QString &caption)
{
    if (!m_head) {
        MessageWarnTo(nullptr, QStringLiteral("必须有头节点数据及未节点数据"));
        return nullptr;
    }
    QTreeWidgetItem *node = addNode(parent, caption, record);
    if (parent && parent->childCount() == 1)
        parent->setExpanded(true);
    if (parent && !NodeRecord(parent) && level(node) != 0)
        return node;
    // Kind "A" gives the node a placeholder without asking the database. LoadChildren accepts
    // exactly one placeholder, so this kind goes with an empty count head.
    if (m_sql[1].keyKind.toUpper() == QLatin1String("A"))
        addPlaceholder(node);
    if (!m_sql[1].head.isEmpty() && !DataBaseName.isEmpty()) {
        prepare(*m_countQuery, 1, id);
        m_countQuery->open();
        // No row or no column counts as 0, and the node then gets no placeholder.
        const double n = m_countQuery->fieldCount() > 0 && !m_countQuery->isEmpty()
                             ? StrToMoney(m_countQuery->field(0).asString())
                             : 0;
        m_countQuery->close();
        if (n > 0)
            addPlaceholder(node);
    }
    return node;
}

// Call it after AddTreeNode, since a child's placeholder decides its picture: without ImageByLevel
// a child that has one gets 0 and a leaf gets 2. With ImageByLevel, a parent on level 1 gets 1 and
// its child 2.
void TZQTreeView::setImagesAfterChild(QTreeWidgetItem *parent, QTreeWidgetItem *child)
{
    const int p = ImageByLevel ? level(parent) : 0;
    SetNodeImages(parent, p, p);
    int c;
    if (ImageByLevel)
        c = level(child);
    else
        c = child->childCount() == 0 ? 2 : 0;
    SetNodeImages(child, c, c);
}

// Frees the records but leaves the nodes standing, their data set to null so that none points to a
// deleted record.
void TZQTreeView::freeSubtreeRecords(QTreeWidgetItem *node)
{
    for (int i = 0; i < node->childCount(); ++i)
        freeSubtreeRecords(node->child(i));
    if (TTreeData *r = NodeRecord(node)) {
        unlinkRecord(r);
        delete r;
        setNodeData(node, nullptr);
    }
}

void TZQTreeView::LoadChildren(QTreeWidgetItem *node)
{
    // Only a node whose single child is the placeholder is loaded, so expanding it again does not
    // add its children twice.
    if (!node || node->childCount() != 1 || !IsPlaceholder(node->child(0)))
        return;
    delete node->takeChild(0);
    const LevelSql &children = m_sql[0];
    if (children.head.isEmpty())
        return;
    if (children.head == QLatin1String("A")) {
        for (const auto &pair : FixedChildren) {
            auto *record = new TTreeData{nullptr, nullptr, pair.second, pair.first};
            linkRecord(record);
            if (QTreeWidgetItem *child = AddTreeNode(node, record, pair.second, pair.first))
                setImagesAfterChild(node, child);
        }
        return;
    }
    TTreeData *parentRecord = NodeRecord(node);
    if (!parentRecord) {
        MessageWarnTo(nullptr, QStringLiteral("节点空"));
        return;
    }
    // A failed statement leaves the node as it was before: collapsed, with its placeholder, so
    // that the user can expand it again once the cause is gone. The error passes on.
    try {
        if (!DataBaseName.isEmpty()) {
            prepare(*m_childQuery, 0, parentRecord->Id);
            m_childQuery->open();
            for (m_childQuery->first(); !m_childQuery->eof(); m_childQuery->next()) {
                const QString id = m_childQuery->field(0).asString();
                const QString name = m_childQuery->fieldCount() > 1 ? m_childQuery->field(1).asString() : QString();
                auto *record = new TTreeData{nullptr, nullptr, id, name};
                linkRecord(record);
                // The record keeps the name as read; padding and suffix go into the caption only.
                QString caption = name;
                if (children.nameWidth != QLatin1String("0"))
                    caption = PadLeftZeros(name, children.nameWidth.toInt());
                caption += children.suffix;
                if (QTreeWidgetItem *child = AddTreeNode(node, record, id, caption))
                    setImagesAfterChild(node, child);
            }
        }
        m_childQuery->close();
    } catch (...) {
        m_childQuery->close();
        // Drops the children added before the failure. Their records go first, because they are
        // found through the nodes.
        while (node->childCount() > 0) {
            QTreeWidgetItem *c = node->child(0);
            freeSubtreeRecords(c);
            delete node->takeChild(0);
        }
        addPlaceholder(node);
        node->setExpanded(false);
        throw;
    }
}

void TZQTreeView::ChainExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow)
{
    // The window's handler is asked only while the placeholder is there, that is, before the first
    // load. It must run before LoadChildren, which reads the statements the handler may set.
    if (m_windowExpanding && node->childCount() > 0 && IsPlaceholder(node->child(0)))
        m_windowExpanding(sender, node, allow);
    allow = true;                      // expansion is never refused
    LoadChildren(node);
    const int i = ImageByLevel ? level(node) : 1;
    SetNodeImages(node, i, i);
}

void TZQTreeView::ChainChange(QObject *sender, QTreeWidgetItem *node)
{
    // Remembered even when the event is held back. SetColor works once: it is cleared here, and
    // the next change reaches the window again.
    m_lastChanged = node;
    if (SetColor) {
        SetColor = false;
        return;
    }
    if (m_windowChange)
        m_windowChange(sender, node);
}

QTreeWidgetItem *TZQTreeView::AddChildNode(QTreeWidgetItem *parent, const QString &name, const QString &id)
{
    // An unexpanded parent gets no node: a second child beside the placeholder would keep
    // LoadChildren from ever loading the level. The caller must expect null here.
    if (parent && parent->childCount() == 1 && IsPlaceholder(parent->child(0)))
        return nullptr;
    auto *record = new TTreeData{nullptr, nullptr, id, name};
    linkRecord(record);
    QTreeWidgetItem *child = AddTreeNode(parent, record, id, name);
    if (child && parent)
        setImagesAfterChild(parent, child);
    return child;
}

bool TZQTreeView::DeleteNode(QTreeWidgetItem *node, bool force)
{
    if (!node)
        return false;
    // A placeholder counts as a child, so a node that was never expanded is refused too unless
    // force is set.
    if (node->childCount() > 0 && !force) {
        MessageWarnTo(nullptr, QStringLiteral("请先删除该节点的子节点"));
        return false;
    }
    while (node->childCount() > 0)
        DeleteNode(node->child(0), true);
    if (TTreeData *r = NodeRecord(node)) {
        unlinkRecord(r);
        delete r;
    }
    // Both pointers are cleared before the delete so that RootNode and LastChanged do not return a
    // dead node.
    if (node == m_root)
        m_root = nullptr;
    if (node == m_lastChanged)
        m_lastChanged = nullptr;
    delete node;
    // The current node may have lost its last child, which turns its picture from 0 to 2 when
    // pictures do not go by level.
    if (QTreeWidgetItem *sel = currentItem()) {
        int i;
        if (ImageByLevel)
            i = level(sel);
        else
            i = sel->childCount() == 0 ? 2 : 0;
        SetNodeImages(sel, i, i);
    }
    return true;
}

// Changes the caption of every node with this id, as one id may occur in several places. The names
// in the records stay; SetNodeName changes those.
void TZQTreeView::RenameNodes(const QString &id, const QString &caption)
{
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it)
        if (TTreeData *r = NodeRecord(*it); r && r->Id == id)
            (*it)->setText(0, caption);
}

// Climbs to level 1: a node on level 3 goes up two steps, while the root on level 0 returns its
// own id.
QString TZQTreeView::GetTopLevelId(QTreeWidgetItem *node) const
{
    if (!node)
        return {};
    QTreeWidgetItem *n = node;
    while (level(n) > 1)
        n = n->parent();
    return GetNodeId(n);
}

QString TZQTreeView::GetTopLevelName(QTreeWidgetItem *node) const
{
    if (!node)
        return {};
    QTreeWidgetItem *n = node;
    while (level(n) > 1)
        n = n->parent();
    return GetNodeName(n);
}

// A placeholder has no record and gives an empty text.
QString TZQTreeView::GetNodeId(QTreeWidgetItem *node) const
{
    TTreeData *r = NodeRecord(node);
    return r ? r->Id : QString();
}

QString TZQTreeView::GetNodeName(QTreeWidgetItem *node) const
{
    TTreeData *r = NodeRecord(node);
    return r ? r->Name : QString();
}

void TZQTreeView::SetNodeName(QTreeWidgetItem *node, const QString &name)
{
    if (TTreeData *r = NodeRecord(node))
        r->Name = name;
}

bool TZQTreeView::ClearAll()
{
    try {
        // Cleared first, because clearNodes deletes the node it points to. The records go after
        // the nodes, straight from the list, so no node is left holding a freed record.
        m_lastChanged = nullptr;
        clearNodes();
        m_root = nullptr;
        while (m_head) {
            TTreeData *next = m_head->Next;
            delete m_head;
            m_head = next;
        }
        return true;
    } catch (...) {
        return false;
    }
}
