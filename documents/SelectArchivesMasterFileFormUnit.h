#pragma once
// The attachment lists: the documents or pictures of one owner record (an archive or a detail
// record), the current row of the opener's dataset. One window class serves the four kinds; the
// four named classes below fix the kind.
//
// Rows are added and their files replaced in the edit dialog (EditArchivesFileFormUnit), which
// works on this window's Query. A row is deleted in two phases with the file server: the server
// queues the stored file before the row goes and is told to remove it once the row is gone. The
// view button downloads the current row's file for viewing or exports it; "批处理" adds many
// files, exports every file shown into a folder, or deletes every row shown. The navigation
// buttons move the opener's dataset to another owner.
//
// The opener creates the window, sets the public fields, shows it modally and frees it. An
// opener that only shows (the record view, the detail query) leaves Rights byte 0 at 0 and gives
// no progress window.

#include "documents/AttachmentKindUnit.h"
#include "frame/ZQAppPopFormUnit.h"
#include "lib/FileServerUnit.h"

#include <QPointer>
#include <memory>

class TZQ3DLabel;
class TZQThread;
namespace db { class Query; }

class TSelectAttachmentListForm : public TZQAppPopForm {
    Q_OBJECT
public:
    TSelectAttachmentListForm(TAttachmentKind kind, QWidget *owner = nullptr);
    ~TSelectAttachmentListForm() override;

    const TAttachmentKind Kind;
    const TAttachmentKindInfo &Info;

    TZQ3DLabel *ZQ3DLabel1;   // the owner line in the header band
    // Move the owner dataset, then ShowOwnerFiles.
    ui::Button *button1_first, *button1_prior, *button1_next, *button1_last;

    // ---- set by the opener
    QPointer<db::Query> OwnerDataSet;    // its current row owns the attachments; navigation moves it
    QPointer<db::Query> MasterDataSet;   // detail lists: the archive whose STATUS the batch reads
    TFileServerClient *FileServerClient = nullptr;
    TZQThread *ProgressThread = nullptr; // may be absent: the batch then uses one of its own

    TAttachmentWords Words;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;   // "批处理"
    void button_findClick(QObject *sender);            // the view button
    void QueryAfterInsert(db::Query &dataSet);
    void QueryBeforeDelete(db::Query &dataSet);
    void DSStateChange(QObject *sender);
    void DBGridMouseDown(Qt::MouseButton button);

    // Reloads the list for the owner that is current now.
    void ShowOwnerFiles();
    // The view of the current row's stored file (export or browse).
    void OpenStoredFile();
    // Deletes the current row. With serverDelete the file server queues the stored file first
    // (a refusal keeps the row); without it nothing is sent (a row whose upload failed). The
    // caller confirms the deletion afterwards. A refusal raises the silent abort.
    void DeleteCurrentRow(bool ask, bool serverDelete);

    // The batch command's three branches.
    void BatchAdd();
    void BatchExport();
    void BatchDelete();

    // The owner's record id, number and name (empty without a current owner).
    QString OwnerRecordId() const;
    QString OwnerLine() const;
    // STATUS of the record whose review locks the attachments: the owner of a master list, the
    // archive of a detail list.
    QString StatusOwnerStatus() const;
    // That record as the database holds it now: open, reviewed, or gone together with what it
    // owns (the owner deleted on another desktop: what is added to it would belong to nothing).
    // Inside a transaction the rows read stay locked to the end, so that a review or a deletion
    // saved meanwhile is waited for and seen.
    enum class OwnerNow { Open, Reviewed, Gone };
    OwnerNow StatusOwnerNow() const;
    bool StatusOwnerReviewedNow() const { return StatusOwnerNow() == OwnerNow::Reviewed; }
    TFileServerClient &FileServer();
    // The progress window of the batch: the opener's, else one of the list's own.
    TZQThread &Progress();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void openEditDialog(bool add);
    void placeControls();

    bool m_serverDelete = true;
    std::unique_ptr<TFileServerClient> m_ownClient;
    std::unique_ptr<TZQThread> m_ownProgress;
};

class TSelectArchivesMasterFileForm : public TSelectAttachmentListForm {
    Q_OBJECT
public:
    explicit TSelectArchivesMasterFileForm(QWidget *owner = nullptr)
        : TSelectAttachmentListForm(TAttachmentKind::MasterFile, owner) {}
};

class TSelectArchivesDetailFileForm : public TSelectAttachmentListForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailFileForm(QWidget *owner = nullptr)
        : TSelectAttachmentListForm(TAttachmentKind::DetailFile, owner) {}
};

class TSelectArchiveMasterPictureForm : public TSelectAttachmentListForm {
    Q_OBJECT
public:
    explicit TSelectArchiveMasterPictureForm(QWidget *owner = nullptr)
        : TSelectAttachmentListForm(TAttachmentKind::MasterPicture, owner) {}
};

class TSelectArchiveDetailPictureForm : public TSelectAttachmentListForm {
    Q_OBJECT
public:
    explicit TSelectArchiveDetailPictureForm(QWidget *owner = nullptr)
        : TSelectAttachmentListForm(TAttachmentKind::DetailPicture, owner) {}
};

// Creates the list of a kind (no owner component).
TSelectAttachmentListForm *CreateAttachmentList(TAttachmentKind kind);
