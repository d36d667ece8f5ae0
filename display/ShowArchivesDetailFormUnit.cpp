/*
 * Keeps one data query, QyMaster, on the detail record that the opener's current row names, and
 * writes the archive's number and name as a title line over it. FormCreate fetches the two
 * captions into globals; FormShow loads the field layout and then calls ShowMasterCaption, which
 * reads the record and builds the line. The four step buttons let the base class act first and
 * then take the same path, so the record is read again after each step.
 */
#include "display/ShowArchivesDetailFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQQueryUnit.h"
#include "display/DetailFieldsUnit.h"
#include "lib/ZQFileUnit.h"

namespace {

// Gives an empty string for a null, closed or empty query and for a field it lacks, so
// OpenDetailRecord then binds empty ids instead of failing.
QString currentText(const QPointer<TZQQuery> &q, const char *field)
{
    if (!q || !q->active() || q->isEmpty())
        return {};
    db::Field *f = q->findField(QLatin1String(field));
    return f ? f->asString() : QString();
}

} // namespace

TShowArchivesDetailForm::TShowArchivesDetailForm(QWidget *owner)
    : TRecordDisplayForm(owner, TFieldKind::Detail, 304, 200)
{
    setObjectName(QStringLiteral("ShowArchivesDetailForm"));
    AddDetailFields(*QyMaster, {QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("ARCHIVE_RECORD_ID"),
                                QStringLiteral("DETAIL_RECORD_ID")});
    // These two come from the joined master table; ShowMasterCaption reads them by name, so they
    // must stay in step with the SELECT in OpenDetailRecord.
    QyMaster->addField(QStringLiteral("ARCHIVE_ID"), db::ftString, 30);
    QyMaster->addField(QStringLiteral("ARCHIVE_NAME"), db::ftString, 180);
    QyFieldName = new TZQQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    ui::setOwner(QyFieldName, this);
    QyFieldName->setDatabaseName(DossaroSQLDataBase);
    DS->Button_Check = button_Ok;
    setButtonRow(22, {{button1_first, 286}, {button1_prior, 362}, {button1_next, 438}, {button1_last, 514},
                      {button_close, 590}});
}

void TShowArchivesDetailForm::FormCreate(QObject *sender)
{
    TZQBaseForm::FormCreate(sender);
    ZQChild->RestoreTop = 160;
    // The archive captions come from the archive configuration; a missing row gives an empty
    // caption.
    for (const auto &[field, global] : {std::pair<QString, QString *>{QStringLiteral("ARCHIVE_ID"), &ArchiveIdCaption},
                                        std::pair<QString, QString *>{QStringLiteral("ARCHIVE_NAME"), &ArchiveNameCaption}}) {
        const QVariant row = QueryRow(DossaroSQLDataBase,
            QStringLiteral("SELECT FIELD_DISPLAY_NAME FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_NAME = :NAME"),
            {{QStringLiteral("NAME"), field}});
        *global = row.isValid() ? row.toString() : QString();
    }
}

void TShowArchivesDetailForm::FormShow(QObject *)
{
    setCaption(DetailTitleName + QStringLiteral("显示窗口"));
    // Rights are asked for only when both names are set; otherwise the buttons below go by the
    // values already in Rights.
    if (!DialogComposeName.isEmpty() && !DialogProgramName.isEmpty())
        ZQChild->GetRights(DialogComposeName, DialogProgramName, Rights, CurrentUserId);
    Button_add->setEnabled(Rights[0] == 1);
    button_edit->setEnabled(Rights[0] == 1);
    button_delete->setEnabled(Rights[0] == 1);
    Button_Print->setEnabled(Rights[4] == 1);
    SetupDataSource(DS);
    DS->setDataSet(QyMaster);
    DS->ApplyStateColors();
    QyFieldName->CloseData();
    QyFieldName->sql().setText(FieldConfigSql(QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE")));
    QyFieldName->OpenData();
    FieldPanel->LoadFieldLayout(*QyFieldName, DS);
    ShowMasterCaption();
}

void TShowArchivesDetailForm::OpenDetailRecord()
{
    QyMaster->CloseData();
    SetSqlWithParams(*QyMaster,
                     QStringLiteral("SELECT A.*, B.ARCHIVE_ID, B.ARCHIVE_NAME FROM ZQ_ARCHIVE_DETAIL_TABLE A, "
                                    "ZQ_ARCHIVE_MASTER_TABLE B WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID "
                                    "AND A.DETAIL_RECORD_ID = :DETAIL AND A.ARCHIVE_RECORD_ID = :ARCHIVE"),
                     {{QStringLiteral("DETAIL"), currentText(EditDataSet, "DETAIL_RECORD_ID")},
                      {QStringLiteral("ARCHIVE"), currentText(EditDataSet, "ARCHIVE_RECORD_ID")}});
    QyMaster->OpenData();
}

// With the captions "No" and "Name", the id "A-12" and the name "Lease" give "No: A-12" and "Name:
// Lease" with two spaces between. A part whose caption is empty is left out, and two empty
// captions give an empty line; an empty value still shows its caption.
QString TShowArchivesDetailForm::CaptionLine(const QString &archiveId, const QString &archiveName)
{
    QString text;
    if (!ArchiveIdCaption.isEmpty())
        text = ArchiveIdCaption + QStringLiteral(": ") + archiveId;
    if (!ArchiveNameCaption.isEmpty())
        text = text.isEmpty() ? ArchiveNameCaption + QStringLiteral(": ") + archiveName
                              : text + QStringLiteral("  ") + ArchiveNameCaption + QStringLiteral(": ") + archiveName;
    return text;
}

void TShowArchivesDetailForm::ShowMasterCaption()
{
    try {
        OpenDetailRecord();
    } catch (...) {
        // The line never goes on naming the record shown before.
        ShowTitleLine(QString());
        throw;
    }
    // Without a row both values are empty, so any captions stay on the line with nothing behind
    // them.
    const bool found = !QyMaster->isEmpty();
    ShowTitleLine(CaptionLine(found ? QyMaster->fieldByName(QStringLiteral("ARCHIVE_ID")).asString() : QString(),
                              found ? QyMaster->fieldByName(QStringLiteral("ARCHIVE_NAME")).asString() : QString()));
}

// The base handler goes first because OpenDetailRecord takes its ids from the row the opener's
// dataset stands on afterwards; the other three step handlers keep this order.
void TShowArchivesDetailForm::button1_firstClick(QObject *sender)
{
    TRecordDisplayForm::button1_firstClick(sender);
    ShowMasterCaption();
}

void TShowArchivesDetailForm::button1_priorClick(QObject *sender)
{
    TRecordDisplayForm::button1_priorClick(sender);
    ShowMasterCaption();
}

void TShowArchivesDetailForm::button1_nextClick(QObject *sender)
{
    TRecordDisplayForm::button1_nextClick(sender);
    ShowMasterCaption();
}

void TShowArchivesDetailForm::button1_lastClick(QObject *sender)
{
    TRecordDisplayForm::button1_lastClick(sender);
    ShowMasterCaption();
}
