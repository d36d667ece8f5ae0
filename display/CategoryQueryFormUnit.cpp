/*
 * Drives a query window by passing its own members to the plain functions of CategoryQueryUnit. A
 * node change goes through followCategoryNode, which sets CurrentTypeId; buildTypeCondition then
 * compares that with LastTypeId and fills TypeCondition and TypeParams for the window's statement.
 * startCategoryQuery uses FindFormDialog and ZQTreeView, so makeQueryPanes and
 * makeFindAndMasterFields must have run before it.
 */
#include "display/CategoryQueryFormUnit.h"

#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/DetailListSupport.h"
#include "lib/FileServerUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/ZQFun.h"

#include <QResizeEvent>

template <class Base> void TCategoryQueryForm<Base>::FormCreate(QObject *sender)
{
    // The size is set before the base's creation, so the steps in Base::FormCreate already meet
    // the final client area.
    FitToMainClientArea(this);
    Base::FormCreate(sender);
}

template <class Base> void TCategoryQueryForm<Base>::startCategoryQuery(const QString &allDataSql,
                                                                        const TFieldsDataArray &findFields)
{
    ReadFileServerSettings();
    this->ComposeName = QStringLiteral("档案管理");
    ColourFindFormDialog(FindFormDialog);
    FindFormDialog->AllDataSql = allDataSql;
    FindFormDialog->SetFieldsData(findFields);
    ZQTreeView->HookTreeEvents();
    FindCaption = QStringLiteral("查找条件：");
    CurrentTypeId = QStringLiteral("G001");
}

template <class Base> void TCategoryQueryForm<Base>::buildCategoryTree()
{
    ZQTreeView->BuildTree();
    if (QTreeWidgetItem *root = ZQTreeView->topLevelItem(0))
        ZQTreeView->setSelected(root);
}

template <class Base> void TCategoryQueryForm<Base>::layoutQueryPanes()
{
    LayoutCategoryQueryPanes(Panes, Panes.Right->parentWidget(), QueryLists);
}

template <class Base> void TCategoryQueryForm<Base>::resizeEvent(QResizeEvent *e)
{
    Base::resizeEvent(e);
    // The panes have no layout manager, so their geometry is worked out again on each resize; the
    // caption follows because its width comes from the band just laid out.
    layoutQueryPanes();
    showFindCaption();
}

template <class Base> void TCategoryQueryForm<Base>::showFindCaption()
{
    ShowConditionLine(Panes, FindCaption);
}

template <class Base> void TCategoryQueryForm<Base>::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    SetCategoryLevelSql(*ZQTreeView, node, SeesAllRegions(), CurrentUserId);
}

template <class Base> void TCategoryQueryForm<Base>::buildTypeCondition()
{
    UpdateCategoryCondition(*ZQTreeView, CurrentTypeId, LastTypeId, SeesAllRegions(), TypeCondition, TypeParams);
}

template <class Base> bool TCategoryQueryForm<Base>::followCategoryNode(QTreeWidgetItem *node)
{
    return FollowCategoryNode(*ZQTreeView, node, *this->Query, CurrentTypeId);
}

template <class Base>
void TCategoryQueryForm<Base>::printQueryList(const QString &printIndex, const QString &templateTable,
                                              const TPrintFieldsArray &fields, const QString &excelName,
                                              const TExcelFieldArray &excelColumns)
{
    if (!PrintEntryAvailable())
        return;
    OpenPrintEntryFor(*this->Query, QueryListPrintRequest(*this->Query, printIndex, templateTable, fields, excelName,
                                                          excelColumns));
}

// The member bodies are in this .cpp, so a further Base needs an instantiation here and an extern
// line in the header, or linking fails.
template class TCategoryQueryForm<TZQDForm>;
template class TCategoryQueryForm<TZQAnalyzeForm>;
