#pragma once
// The archive-category picker "档案类别选择窗口": the category tree from the root; the result is
// TypeId and TypeName of the chosen node. Callers may keep one picker for the life of their
// window: every show rebuilds the tree from the root.

#include "components/ZQTreeViewUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TSelectArchivesTypeForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectArchivesTypeForm(QWidget *owner = nullptr);

    TZQTreeView *ZQTreeView;
    ui::Button *Button1;      // "确定" (also answers Esc)
    ui::Button *Button2;      // "关闭"

    bool AllTypes = true;
    QString OrderBy = QStringLiteral(" ORDER BY ORDER_ID");
    QString TypeId = QStringLiteral("G001");
    QString TypeName = QStringLiteral("档案类别");

    void FormShow(QObject *sender);
    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void Button1Click(QObject *sender);
};
