#pragma once
// TEditArchivesDetailForm "档案明细资料录入编辑窗口": the modal dialog in which the detail records of
// one archive record are added, edited, copied and deleted, one at a time. It works on the
// detail list's query (EditDataSet: the rows of ZQ_ARCHIVE_DETAIL_TABLE of that archive) and
// lays its editors out from the detail field configuration. Detail rows carry no status: the
// archive record's status locks them.
//
// The opener sets the fields below (and EditDataSet, Rights, FileServerClient of the base),
// shows it modally and frees it.

#include "archive/RecordDialogUnit.h"

namespace db { class Query; }

class TEditArchivesDetailForm : public TArchiveRecordDialog {
    Q_OBJECT
public:
    explicit TEditArchivesDetailForm(QWidget *owner = nullptr);

    QPointer<db::Query> MasterDataSet;   // its current row is the archive record
    QString MasterRecordId;              // ARCHIVE_RECORD_ID of that record

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void Button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void button_cancelClick(QObject *sender) override;
    void button1_firstClick(QObject *sender) override;
    void button1_priorClick(QObject *sender) override;
    void button1_nextClick(QObject *sender) override;
    void button1_lastClick(QObject *sender) override;
    void Button_CopyClick(QObject *sender);
    void DSStateChange(QObject *sender);

    // The header line: the archive record's number and name under their captions.
    void ShowMasterCaption();

private:
    void prepareFirstRule();
};
