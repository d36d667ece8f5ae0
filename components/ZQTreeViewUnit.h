#pragma once
// The tree of archive categories: one root node, children loaded from the database only when a
// node is first expanded. A node that may have children carries a single placeholder child
// "temp" until then. The window decides in its own expanding handler which statements load the
// next level (SetLevelSql); the tree runs them, builds the nodes and decides the placeholders.

#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QIcon>
#include <QList>
#include <QPair>
#include <QStyleOptionViewItem>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>

namespace db {
class Query;
}

// The record every node carries (placeholders carry none); kept in a doubly linked list owned
// by the tree, the newest first.
struct TTreeData {
    TTreeData *Prev = nullptr;
    TTreeData *Next = nullptr;
    QString Id;
    QString Name;
};

class TZQTreeView : public ui::TreeView {
    Q_OBJECT
public:
    explicit TZQTreeView(QWidget *parent = nullptr);
    ~TZQTreeView() override;

    // Published properties.
    QString DataBaseName;
    bool SetColor = false;          // while true the next selection change is not passed on
    ui::Color SelectColor = 0xC08000;

    // Public fields the windows set.
    QString RootId, RootName;
    bool ImageByLevel = false;
    QList<QPair<QString, QString>> FixedChildren;   // (name, id)
    // Further parameters the window's statements name (":USERID" of the region rights).
    QVariantMap ExtraParams;
    // Node pictures by index (0 folder, 1 open folder, 2 leaf; or by level).
    QList<QIcon> Images;

    // The window's drawing handler: may change the item's colours and font.
    using CustomDrawItemEvent = std::function<void(QObject *sender, QTreeWidgetItem *node,
                                                   QStyleOptionViewItem &option)>;
    CustomDrawItemEvent OnCustomDrawItem;

    void HookTreeEvents();
    // index 0: children statement, 1: count statement.
    void SetLevelSql(int index, const QString &head, int nameWidth, const QString &suffix,
                     const QString &keyKind, const QString &tail);
    void ClearLevelSql();
    void BuildTree();
    QTreeWidgetItem *AddTreeNode(QTreeWidgetItem *parent, TTreeData *record, const QString &id,
                                 const QString &caption);
    void LoadChildren(QTreeWidgetItem *node);
    QTreeWidgetItem *AddChildNode(QTreeWidgetItem *parent, const QString &name, const QString &id);
    bool DeleteNode(QTreeWidgetItem *node, bool force);
    void RenameNodes(const QString &id, const QString &caption);
    QString GetTopLevelId(QTreeWidgetItem *node) const;
    QString GetTopLevelName(QTreeWidgetItem *node) const;
    QString GetNodeId(QTreeWidgetItem *node) const;
    QString GetNodeName(QTreeWidgetItem *node) const;
    void SetNodeName(QTreeWidgetItem *node, const QString &name);
    bool ClearAll();

    QTreeWidgetItem *RootNode() const { return m_root; }
    QTreeWidgetItem *LastChanged() const { return m_lastChanged; }
    TTreeData *ListHead() const { return m_head; }
    static TTreeData *NodeRecord(const QTreeWidgetItem *node);
    static bool IsPlaceholder(const QTreeWidgetItem *node);
    int ImageIndex(const QTreeWidgetItem *node) const;
    int SelectedIndex(const QTreeWidgetItem *node) const;
    void SetNodeImages(QTreeWidgetItem *node, int image, int selected);
    // The statement text for a node id, as run (the id bound as :ID).
    QString StatementText(int index, const QString &id) const;

private:
    struct LevelSql {
        QString head, nameWidth = QStringLiteral("0"), suffix, keyKind, tail;
    };
    void ChainExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow);
    void ChainChange(QObject *sender, QTreeWidgetItem *node);
    void prepare(db::Query &q, int index, const QString &id);
    void addPlaceholder(QTreeWidgetItem *node);
    void linkRecord(TTreeData *record);
    void unlinkRecord(TTreeData *record);
    void freeSubtreeRecords(QTreeWidgetItem *node);
    void setImagesAfterChild(QTreeWidgetItem *parent, QTreeWidgetItem *child);
    void applyIcon(QTreeWidgetItem *node);

    std::array<LevelSql, 2> m_sql;
    QTreeWidgetItem *m_root = nullptr;
    TTreeData *m_head = nullptr;
    std::unique_ptr<db::Query> m_childQuery, m_countQuery;
    std::function<void(QObject *, QTreeWidgetItem *, bool &)> m_windowExpanding;
    std::function<void(QObject *, QTreeWidgetItem *)> m_windowChange;
    CustomDrawItemEvent m_windowCustomDraw;
    bool m_hooked = false;
    QTreeWidgetItem *m_lastChanged = nullptr;

    friend class TreeSelectDelegate;
};
