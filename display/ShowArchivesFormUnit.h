#pragma once
// TShowArchivesForm "档案资料显示窗口": the read-only display of one archive record, the record
// of the row the opener's dataset (EditDataSet, with ARCHIVE_RECORD_ID and ARCHIVE_TYPE_ID)
// stands on. It lays the record out from the archive field configuration, shows the category
// path above the fields and the review status below them, steps through the opener's rows, and
// opens the record's documents and pictures for viewing.
//
// The opener creates it without owner, sets TypeId, the documents byte of Rights, EditDataSet,
// FieldQuery (its own archive configuration query, which this window gives its statement and
// reopens) and FileServerClient, shows it modally and frees it.

#include "display/RecordDisplayUnit.h"

class TShowArchivesForm : public TRecordDisplayForm {
    Q_OBJECT
public:
    explicit TShowArchivesForm(QWidget *owner = nullptr);

    ui::Panel *Panel3;              // the status line
    QPointer<TZQQuery> FieldQuery;
    QString TypeId;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void button1_firstClick(QObject *sender) override;
    void button1_priorClick(QObject *sender) override;
    void button1_nextClick(QObject *sender) override;
    void button1_lastClick(QObject *sender) override;
    void Button_addClick(QObject *sender) override;     // "电子文档"
    void button_editClick(QObject *sender) override;    // "图片资料"

    // Reads the record of the opener's current row; the status line follows it.
    void OpenMasterRecord();
    void ShowStatusPanel();
    // The category path of a category id (empty without one).
    void ShowTypePath(const QString &typeId);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void afterStep();
    void openAttachments(bool pictures);
};
