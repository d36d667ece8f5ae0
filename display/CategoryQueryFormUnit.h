#pragma once
// TCategoryQueryForm<Base>: the base of the query windows over every archive, on the window base
// each of them has (TZQDForm: the detail query, the lending query; TZQAnalyzeForm: the two
// document queries). It holds what they share: the category tree, the condition line, the row of
// buttons, the find dialog, the archive field configuration and the list's category condition,
// with the steps that make, fill, lay out and follow them, the window's size and the print of
// its list. A window keeps its statements, columns, find sets, captions, rights and buttons.
//
// The window names its panel and lists (QueryLists) and has the handlers the panes are wired to:
// SpeedButton1Click onwards, ZQTreeViewChange and FindFormDialogPopupWindow.

#include "display/CategoryQueryUnit.h"
#include "frame/PrintEntryUnit.h"
#include "frame/ZQAnalyzeFormUnit.h"
#include "frame/ZQDFormUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/ZQFileUnit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QResizeEvent;

template <class Base> class TCategoryQueryForm : public Base {
public:
    using Base::Base;

    TCategoryQueryPanes Panes;
    TZQTreeView *ZQTreeView = nullptr;
    TZQ3DLabel *ZQ3DLabel1 = nullptr;
    ui::SpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    TFindFormDialog *FindFormDialog = nullptr;
    TZQQuery *QyFieldNameMaster = nullptr;
    db::UpdateSql *UPFieldNameMaster = nullptr;
    // The lists that fill the space between the condition line and the buttons.
    QList<QWidget *> QueryLists;

    QString FindCaption;
    QString CurrentTypeId;
    QString LastTypeId;             // the category TypeCondition was built for
    QString TypeCondition;
    QVariantMap TypeParams;

    // The window fills the main window's client area, then the base's creation.
    void FormCreate(QObject *sender) override;
    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow);

    // The user may see every region: a system administrator or the "管理" right.
    bool SeesAllRegions() const { return IsSystemAdmin || this->Rights[1] == 1; }

protected:
    // In the constructor: the panes on the panel with a button for each caption, handed to the
    // window's members and handlers (TakeCategoryQueryPanes).
    template <class Window> void makeQueryPanes(Window *w, QWidget *panel, const QStringList &buttonCaptions)
    {
        Panes = MakeCategoryQueryPanes(panel, buttonCaptions);
        TakeCategoryQueryPanes(w);
    }
    // In the constructor: the find dialog with its caption and the window's picker, and the
    // archive field configuration (QyFieldNameMaster on SYS_ARCHIVE_FIELD_TABLE).
    template <class Window> void makeFindAndMasterFields(Window *w, const QString &findCaption)
    {
        FindFormDialog = NewFindFormDialog(w, findCaption, [w](QString &v, QString &id, QString &f) {
            w->FindFormDialogPopupWindow(v, id, f);
        });
        QyFieldNameMaster = MakeFieldConfigQuery(w, QStringLiteral("QyFieldNameMaster"),
                                                 QStringLiteral("UPFieldNameMaster"),
                                                 QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"), UPFieldNameMaster);
    }
    // At the end of the creation: the file server settings, the group "档案管理", the find
    // dialog's colours, its statement for every row and its field set, the tree's events, the
    // empty condition line and the root category.
    void startCategoryQuery(const QString &allDataSql, const TFieldsDataArray &findFields);
    // At show: the tree read afresh with its root selected.
    void buildCategoryTree();

    // Lays the panes out over the panel with the lists between the bands.
    virtual void layoutQueryPanes();
    void resizeEvent(QResizeEvent *e) override;
    void showFindCaption();

    // The category condition of the node selected now, unless it was built for it already.
    void buildTypeCondition();
    // The tree's node changed: true with a node (its category is the current one); without one
    // the list closes.
    bool followCategoryNode(QTreeWidgetItem *node);

    // The print entry on the list, unless printing is not available.
    void printQueryList(const QString &printIndex, const QString &templateTable, const TPrintFieldsArray &fields,
                        const QString &excelName, const TExcelFieldArray &excelColumns);
};

extern template class TCategoryQueryForm<TZQDForm>;
extern template class TCategoryQueryForm<TZQAnalyzeForm>;
