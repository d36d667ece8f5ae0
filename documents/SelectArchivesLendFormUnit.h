#pragma once
// TSelectArchivesLendForm: the lendings of one archive (the current row of the archive window's
// query), coloured by their state. Lendings are added and edited in the lend dialog on this
// window's query and deleted after the usual question; the navigation buttons move the archive
// window's query to another archive; the print button prints the archive with its lendings.
//
// Lend numbers are unique over the whole table: the save checks the number, and the table's
// unique index refuses a number that another workstation saved in the meantime. An automatic
// number is then drawn again; a typed one is refused.

#include "frame/ZQAppPopFormUnit.h"
#include "lib/OtherFunUnit.h"

#include <QPointer>

class TZQ3DLabel;
namespace db { class Query; }
namespace dbui { class DBGrid; struct CellPaint; }

class TSelectArchivesLendForm : public TZQAppPopForm {
    Q_OBJECT
public:
    explicit TSelectArchivesLendForm(QWidget *owner = nullptr);

    TZQ3DLabel *Label240;
    // Move the archive window's query, then ShowArchiveLends.
    ui::Button *button1_first, *button1_prior, *button1_next, *button1_last;

    // ---- set by the opener
    QPointer<db::Query> MasterDataSet;     // its current row is the archive
    TPrintFieldsArray MasterPrintFields;   // the archive's print fields (shared with the opener)

    // ---- kept by the window
    bool AutoNumbered = false;             // the setting "档案借阅编号"
    TPrintFieldsArray LendPrintFields;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void Button_PrintClick(QObject *sender);
    void DBGridMouseDown(Qt::MouseButton button);
    void DBGridApplyCellAttr(dbui::DBGrid *grid, dbui::CellPaint &cell);
    void DSStateChange(QObject *sender);

    // Reloads the list for the archive that is current now.
    void ShowArchiveLends();
    QString MasterRecordId() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void openDialog(bool add);
};

// The columns of the lend list and their print fields (11 entries, the last one empty).
TFieldsDataArray LendListColumns();
TPrintFieldsArray LendListPrintFields();
