// The two import windows: what the master import into the staging store and the detail import
// into an archive do differently.
#include "intake/SelectExcelIntoFormUnit.h"

#include "archive/ArchiveRulesUnit.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/AttachmentFilesUnit.h"
#include "intake/ExcelFieldFormUnit.h"
#include "intake/IntakeIdsUnit.h"
#include "intake/SheetTableUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QResizeEvent>
#include <memory>
#include <optional>

namespace {

const QString kNoStagedRow = QStringLiteral("SELECT * FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'G'");

} // namespace

// ---- the master import ----------------------------------------------------------------------

TSelectExcelIntoForm::TSelectExcelIntoForm(QWidget *owner) : TExcelIntoForm(Kind::Master, owner)
{
    setObjectName(QStringLiteral("SelectExcelIntoForm"));
    setCaption(QStringLiteral("档案资料从Excel文件导入临时中转库窗口"));
    Label2 = new ui::Label(Panel1, QStringLiteral("档案类别选择"));
    ui::setName(Label2, QStringLiteral("Label2"));
    ZQComboEdit2 = new TZQComboEdit(Panel1);
    ui::setName(ZQComboEdit2, QStringLiteral("ZQComboEdit2"));
    ZQComboEdit2->SetButtonWidth(21);
    ZQComboEdit2->SetReadOnly(true);
    QyInto = new TZQQuery(this);
    QyInto->setObjectName(QStringLiteral("QyInto"));
    QyInto->SetTableName(QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"), true);
    QyInto->setRequestLive(true);
    QyInto->sql().setText(kNoStagedRow);
    ZQComboEdit2->OnButtonClick = [this](QObject *s) { ZQComboEdit2ButtonClick(s); };
}

void TSelectExcelIntoForm::resizeEvent(QResizeEvent *e)
{
    TExcelIntoForm::resizeEvent(e);
    Label2->setGeometry(545, 8, 300, 18);
    ZQComboEdit2->setGeometry(545, 28, std::max(0, width() - 555), 22);
}

void TSelectExcelIntoForm::FormCreate(QObject *sender)
{
    TExcelIntoForm::FormCreate(sender);
    SetupQuery(QyInto);
    QyInto->setDatabaseName(DossaroSQLDataBase);
    ZQComboEdit2->ColorOnFocus = ui::Color(DefaultEditColor);

    m_ids = std::make_unique<TBatchIdSequence>(StagedIdSequence(ComputerId));
}

void TSelectExcelIntoForm::FormShow(QObject *sender)
{
    TExcelIntoForm::FormShow(sender);
    showTypePath();
}

void TSelectExcelIntoForm::showTypePath()
{
    ZQComboEdit2->setText(TypeId.isEmpty() || TypeId == ArchiveTypeRootId ? QString() : ArchiveTypePath(TypeId));
}

void TSelectExcelIntoForm::ZQComboEdit2ButtonClick(QObject *)
{
    if (!TypeChooser)
        return;
    ForceFocus(TypeChooser);
    if (TypeChooser->showModal() != ui::mrOk)
        return;
    TypeId = TypeChooser->TypeId;
    TypeName = TypeChooser->TypeName;
    showTypePath();
}

bool TSelectExcelIntoForm::checkBeforeRun()
{
    if (ZQComboEdit1->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("必须选择要导入档案资料的Excel文件"), ZQComboEdit1);
        return false;
    }
    if (!SheetTable->Active()) {
        refuse(QStringLiteral("没有打开Excel文件"), ZQComboEdit1);
        return false;
    }
    if (SheetTable->RecordCount() <= 0) {
        refuse(QStringLiteral("Excel文件里没有档案资料"), ZQComboEdit1);
        return false;
    }
    if (ZQComboEdit2->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("必须选择档案类别"), ZQComboEdit2);
        return false;
    }
    if (SheetTable->IsEmpty()) {
        refuse(QStringLiteral("打开的Excel文件里没有档案资料"), ZQComboEdit1);
        return false;
    }
    return true;
}

TExcelFieldMappingForm *TSelectExcelIntoForm::createMappingForm()
{
    return ui::createForm<TSelectExcelFieldForm>(nullptr);
}

bool TSelectExcelIntoForm::confirmRun()
{
    const QString root = ArchiveTypeRoot(TypeId);
    const QString rootName = QueryValue(DossaroSQLDataBase,
        QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = :ID"),
        {{QStringLiteral("ID"), root}});
    return MessageAsk(QStringLiteral("档案类别: ") + rootName + QStringLiteral("\n\r")
                      + QStringLiteral("导入新的EXCEL文件中的资料时档案临时中转库该类别下的档案记录将被删除,是否开始导入"));
}

bool TSelectExcelIntoForm::prepareTarget()
{
    // The category may have been deleted on another desktop since it was chosen: its records
    // would be staged in no category, and the staged records they replace would be lost. It is
    // looked for in the run's transaction, which keeps it from a deletion until the run ends.
    if (!CategoryPresentForChange(TypeId)) {
        MessageWarn(QStringLiteral("错误的档案类别"));
        return false;
    }
    // The staged records of the first-level category give way to the sheet's.
    if (!ExecSql(DossaroSQLDataBase,
                 QStringLiteral("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE WHERE SUBSTRING(ARCHIVE_TYPE_ID,1,3) = :ROOT"),
                 {{QStringLiteral("ROOT"), ArchiveTypeRoot(TypeId)}})) {
        ProgressBar1->setMaximum(0);
        MessageWarn(QStringLiteral("档案临时中转库现有的记录删除过程发生错误"));
        return false;
    }
    // A generated number only where the sheet gives none.
    m_numbered = false;
    {
        QyIntoFieldName->CloseData();
        QyIntoFieldName->OpenData();
        for (QyIntoFieldName->first(); !QyIntoFieldName->eof(); QyIntoFieldName->next())
            if (QyIntoFieldName->fieldByName(QStringLiteral("TABLE_FIELD_NAME")).asString() == QLatin1String("ARCHIVE_ID")
                && SheetTable->FieldIndex(QyIntoFieldName->fieldByName(QStringLiteral("EXCEL_FIELD_NAME")).asString()) >= 0)
                m_numbered = true;
    }
    // Opened on no row: the batch writer takes the staging store's columns from it.
    QyInto->CloseData();
    QyInto->sql().setText(kNoStagedRow);
    QyInto->OpenData();
    return true;
}

void TSelectExcelIntoForm::fillKeys(TZQQuery &target)
{
    db::Field &id = target.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID"));
    const QString next = NextIntakeId(*m_ids, id.asString());
    if (next.isEmpty())
        throw core::DatabaseError(QStringLiteral("纪录编号错误"));
    id.setAsString(next);
    target.fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).setAsString(TypeId);
}

std::unique_ptr<TImportRows> TSelectExcelIntoForm::createRows(const QList<TImportColumn> &columns)
{
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database)
        throw core::Abort();
    // The insert rules of the staging store, each worked out once for the run: the server's time
    // read once and carried on by the clock (it only chooses the minute of the record ids), the
    // generated number counted on from the largest in use. Both are read under the staging
    // store's locks that the run holds: no other desktop's run is writing meanwhile.
    const QDateTime serverStart = QDateTime::fromString(QStringLiteral("20") + ServerTimeDigits(),
                                                        QStringLiteral("yyyyMMddHHmmss"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QList<TBatchImportRows::TGenerated> generated;
    auto second = std::make_shared<std::pair<qint64, QString>>(-1, QString());   // the time text of the last second
    generated.append({QStringLiteral("ARCHIVE_RECORD_ID"), [this, serverStart, clock, second] {
                          const qint64 now = clock->elapsed() / 1000;
                          if (now != second->first)
                              *second = {now, serverStart.addSecs(now).toString(QStringLiteral("yyMMddHHmmss"))};
                          const QString id = NextIntakeId(*m_ids, second->second);
                          if (id.isEmpty())
                              throw core::DatabaseError(QStringLiteral("纪录编号错误"));
                          return id;
                      }});
    if (!m_numbered) {
        const int width = 10;
        const zqquery::CounterStatement counter = zqquery::BuildCounterStatement(
            QLatin1Char('Y'), QyInto->SqlType, QStringLiteral("ARCHIVE_ID"), QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"),
            {}, width, QyInto->YearMonthText, QyInto->DayText, {});
        auto last = std::make_shared<std::optional<QString>>();
        generated.append({QStringLiteral("ARCHIVE_ID"), [counter, last] {
                              if (!*last)
                                  *last = QueryValue(DossaroSQLDataBase, counter.sql, counter.params);
                              **last = zqquery::NextCounterNumber(**last, counter.digits);
                              return counter.datePart + **last;
                          }});
    }
    return std::make_unique<TBatchImportRows>(
        *database, *QyInto, columns,
        QList<QPair<QString, QString>>{{QStringLiteral("ARCHIVE_TYPE_ID"), TypeId},
                                       {QStringLiteral("CREATE_NAME"), CurrentUserName},
                                       {QStringLiteral("CREATE_DATE"), CurrentDate}},
        generated, QStringLiteral("纪录编号重复"));
}

QString TSelectExcelIntoForm::errorHead() const { return QStringLiteral("档案记录:"); }
QString TSelectExcelIntoForm::errorText() const
{
    return QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");
}
QString TSelectExcelIntoForm::failedRunText() const
{
    return QStringLiteral("Excel文件:") + SheetTable->Path() + QStringLiteral("\r\n")
           + QStringLiteral("导入过程发生错误,档案临时中转库没有改变");
}
QString TSelectExcelIntoForm::doneText() const { return QStringLiteral("档案资料导入完成"); }

// ---- the detail import ----------------------------------------------------------------------

TSelectArchivesDetailExcelIntoForm::TSelectArchivesDetailExcelIntoForm(QWidget *owner)
    : TExcelIntoForm(Kind::Detail, owner)
{
    setObjectName(QStringLiteral("SelectArchivesDetailExcelIntoForm"));
}

void TSelectArchivesDetailExcelIntoForm::FormCreate(QObject *sender)
{
    TExcelIntoForm::FormCreate(sender);
    setCaption(DetailTitleName + QStringLiteral("从Excel文件导入窗口"));
    Label1->setCaption(QStringLiteral("选择") + DetailTitleName + QStringLiteral("的Excel文件"));
    m_ids = std::make_unique<TBatchIdSequence>(DetailIdSequence(ComputerId));
}

bool TSelectArchivesDetailExcelIntoForm::checkBeforeRun()
{
    if (ZQComboEdit1->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("必须选择要导入档案明细的Excel文件"), ZQComboEdit1);
        return false;
    }
    if (!SheetTable->Active()) {
        refuse(QStringLiteral("没有打开Excel文件"), ZQComboEdit1);
        return false;
    }
    if (SheetTable->RecordCount() <= 0) {
        refuse(QStringLiteral("Excel文件里没有档案明细"), ZQComboEdit1);
        return false;
    }
    if (SheetTable->IsEmpty()) {
        refuse(QStringLiteral("打开的Excel文件里没有档案明细"), ZQComboEdit1);
        return false;
    }
    return ImportQuery != nullptr;
}

TExcelFieldMappingForm *TSelectArchivesDetailExcelIntoForm::createMappingForm()
{
    // The detail mapping offers the configured detail columns.
    QyFieldName->CloseData();
    QyFieldName->sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE ORDER BY FIELD_ORDER"));
    QyFieldName->OpenData();
    return ui::createForm<TSelectArchivesDetailExcelFieldForm>(nullptr);
}

bool TSelectArchivesDetailExcelIntoForm::confirmRun()
{
    return MessageAsk(QStringLiteral("是否开始导入"));
}

bool TSelectArchivesDetailExcelIntoForm::prepareTarget()
{
    if (!ImportQuery)
        return false;
    // The list's status of the archive is the one it read: a review or deletion saved on another
    // desktop since then is read here, in the run's transaction with the archive's row locked, so
    // that no row joins an archive reviewed or deleted meanwhile (nor one being reviewed now).
    bool present = false;
    const QString status = StatusForChange(MasterRecordId, &present);
    if (!present) {
        MessageWarn(zqquery::RowGoneMessage);
        return false;
    }
    // (a lock the list has read already refuses every row, each listed, as the list refuses it)
    const int append = int(zqquery::StatusOp::Append);
    return ImportQuery->MasterStatusLocks(append) || !ImportQuery->MasterStatusLocks(append, &status, true);
}

void TSelectArchivesDetailExcelIntoForm::fillKeys(TZQQuery &target)
{
    db::Field &id = target.fieldByName(QStringLiteral("DETAIL_RECORD_ID"));
    const QString next = NextIntakeId(*m_ids, id.asString());
    if (next.isEmpty())
        throw core::DatabaseError(QStringLiteral("纪录编号错误"));
    id.setAsString(next);
    target.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).setAsString(MasterRecordId);
}

QString TSelectArchivesDetailExcelIntoForm::errorHead() const { return QStringLiteral("档案明细:"); }
QString TSelectArchivesDetailExcelIntoForm::errorText() const
{
    return QStringLiteral("该档案明细导入过程发生错误，没能导入到数据库中");
}
QString TSelectArchivesDetailExcelIntoForm::failedRunText() const
{
    return QStringLiteral("Excel文件:") + SheetTable->Path() + QStringLiteral("\r\n")
           + QStringLiteral("导入过程发生错误,") + DetailTitleName + QStringLiteral("没有改变");
}
QString TSelectArchivesDetailExcelIntoForm::doneText() const { return QStringLiteral("资料资料导入完成"); }
