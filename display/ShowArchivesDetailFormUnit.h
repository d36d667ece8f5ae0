#pragma once
// TShowArchivesDetailForm: the read-only display of one detail record, the record named by the
// current row of the opener's dataset (EditDataSet, with DETAIL_RECORD_ID and
// ARCHIVE_RECORD_ID), laid out from the detail field configuration under its archive's number
// and name, stepping through the opener's rows. It changes nothing and asks the file server
// nothing.
//
// The opener creates it without owner, sets EditDataSet, the documents byte of Rights and
// FileServerClient (held only), shows it modally and frees it. FieldQuery, the opener's own
// configuration query, is left as it is: the window reads the detail configuration itself.

#include "display/RecordDisplayUnit.h"

class TShowArchivesDetailForm : public TRecordDisplayForm {
    Q_OBJECT
public:
    explicit TShowArchivesDetailForm(QWidget *owner = nullptr);

    QPointer<TZQQuery> FieldQuery;   // the opener's; not used for the layout
    TZQQuery *QyFieldName;           // the detail configuration this window lays out from

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void button1_firstClick(QObject *sender) override;
    void button1_priorClick(QObject *sender) override;
    void button1_nextClick(QObject *sender) override;
    void button1_lastClick(QObject *sender) override;

    // Reads the detail record of the opener's current row, with its archive's number and name.
    void OpenDetailRecord();
    // OpenDetailRecord, then the caption line.
    void ShowMasterCaption();
    // The caption line for an archive number and name, by the two caption globals.
    static QString CaptionLine(const QString &archiveId, const QString &archiveName);
};
