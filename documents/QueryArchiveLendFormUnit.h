#pragma once
// TQueryArchiveLendForm "档案借阅记录查询管理窗口": the lendings of every archive with the
// archive's number and name, a child window of the main window. The list is narrowed by the
// archive category chosen in the tree (within the user's regions unless the user may see all of
// them) and by a find condition, and sorted in one of four orders. The rows are coloured by their
// lend state. From the current row it opens the archive's read-only display and the archive's
// detail records for viewing; it prints and exports the list. Nothing is changed here.
//
// The start-up reminder opens it with a preset condition (the overdue lendings) that stands for
// the first find.

#include "display/CategoryQueryFormUnit.h"
#include "frame/ZQDFormUnit.h"
#include "lib/OtherFunUnit.h"

#include <QVariantMap>

namespace dbui { class DBGrid; struct CellPaint; }

// The list's statement: every lending with its archive's number, name, category and review
// status, then the find condition, the category condition and the order.
QString LendQuerySql(const QString &findWhere, const QString &typeWhere, const QString &orderBy);

// The four orders of the order choice, in its order.
QStringList LendOrderClauses();

// The columns of the list and of the find dialog, and the print fields (15 entries, the first
// and the last two empty).
TFieldsDataArray LendQueryColumns();
TPrintFieldsArray LendQueryPrintFields();

// The find condition that matches no row (a find cancelled on show, a tree without nodes).
inline const QString LendNoRowsWhere = QStringLiteral("A.LEND_ID = 'LEND_ID'");

class TQueryArchiveLendForm : public TCategoryQueryForm<TZQDForm> {
    Q_OBJECT
public:
    explicit TQueryArchiveLendForm(QWidget *owner = nullptr);
    ~TQueryArchiveLendForm() override;

    ui::Panel *PanelRight, *Panel4, *Panel3, *Panel5;
    TZQNDBGrid *DBGrid1;

    // ---- set by the opener
    QString PresetCondition;          // the start-up reminder's condition; replaces the first find
    QVariantMap PresetParams;         // the values it names

    // ---- kept by the window
    TFieldsDataArray FieldsData;
    TPrintFieldsArray PrintFields;
    QString FindCondition;
    QVariantMap FindParams;
    bool Loading = true;
    bool Opened = false;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void button_findClick(QObject *sender);
    void button_printClick(QObject *sender);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName);
    void DBGrid1MouseDown(Qt::MouseButton button);
    void DBGrid1ApplyCellAttr(dbui::DBGrid *grid, dbui::CellPaint &cell);
    void SpeedButton1Click(QObject *sender);
    void SpeedButton2Click(QObject *sender);

    // Builds and opens the list when the category or the find changed.
    void OpenLendQuery();
    // The captions of the configured archive columns into their globals.
    void LoadFieldCaptions();
    // The archive configuration's default rows when it has none.
    void SeedDefaultFields();

private:
    // The find dialog's outcome into the condition and its line; false when it was cancelled.
    bool runFind();
    // The order choice; a closed chooser keeps the order before.
    void chooseOrder();
};
