#pragma once
// TQueryArchiveDetailForm: the query window over the detail records of every archive, a child
// window of the main window. The list joins each detail row with its archive; it is narrowed by
// the archive category chosen in the tree (within the user's regions unless the user may see
// all of them) and by a find condition on detail columns or on archive columns, and sorted by a
// column chosen once per find. From the current row it opens the archive's read-only display
// and the detail record's document and picture lists for viewing; it prints and exports the
// list. Nothing is changed here.

#include "display/CategoryQueryFormUnit.h"
#include "frame/ZQDFormUnit.h"
#include "lib/OtherFunUnit.h"

#include <QStringList>
#include <QVariantMap>

// The list's statement: the detail rows with their archive's category, the find condition (the
// condition builder's text), the category condition, then the sort clause.
QString DetailQuerySql(const QString &findWhere, const QString &typeWhere, const QString &sortClause);

// The find condition that matches no row (a find cancelled on show, a tree without nodes).
inline const QString DetailNoRowsWhere = QStringLiteral("A.DETAIL_RECORD_ID = 'DETAIL_RECORD_ID'");

class TQueryArchiveDetailForm : public TCategoryQueryForm<TZQDForm> {
    Q_OBJECT
public:
    explicit TQueryArchiveDetailForm(QWidget *owner = nullptr);
    ~TQueryArchiveDetailForm() override;

    ui::Panel *PanelRight, *Panel4, *Panel3, *Panel5;
    TZQNDBGrid *DBGrid1;
    TZQQuery *QyFieldName;
    db::UpdateSql *UPFieldName;

    TFieldsDataArray FieldsData, MasterFieldsData;
    TPrintFieldsArray DetailPrintFields;
    QStringList SortCaptions, SortFields;
    int FindMode = 0;                 // 1: detail columns, 2: archive columns
    QString FindWhere;
    QString SortClause;
    bool QueryCurrent = false;
    bool InFormShow = true;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormDestroy(QObject *sender) override;
    void button_findClick(QObject *sender);
    void button_printClick(QObject *sender);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void ZQTreeViewCollapsing(QTreeWidgetItem *node);
    void FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName);
    void DBGrid1MouseDown(Qt::MouseButton button);
    void SpeedButton1Click(QObject *sender);
    void SpeedButton2Click(QObject *sender);
    void SpeedButton3Click(QObject *sender);

    // Builds and opens the list when the category, the find or the sort changed.
    void RunDetailQuery();
    // Seeding and descriptors of the two field configurations.
    void EnsureDetailFieldSettings();
    void ReloadDetailFieldArrays();
    void SeedDefaultFields();
    void ReloadMasterFieldArrays();

private:
    // The find dialog's outcome into the condition and its line; false when it was cancelled.
    bool runFind();
    void openAttachmentList(bool pictures);
};
