#include "documents/EditArchivesFileFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/DocumentsControls.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/AttachmentKindUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/TabOrder.h"
#include "platform/net/Socket.h"
#include "platform/ui/Interaction.h"

#include <QResizeEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace {

TAttachmentWords wordsOf(bool picture)
{
    return AttachmentWords(picture ? TAttachmentKind::MasterPicture : TAttachmentKind::MasterFile);
}

// What the dialog's add or edit says when the owner's review locks the attachments.
QString reviewedRefusal(const TZQQuery &rows, bool added)
{
    const QString reviewed = QStringLiteral("已审核");
    bool byForbidden = false;
    if (const TZQQuery *master = rows.QyMaster)
        zqquery::StatusLocked(master->GetStatusEditValues(), master->GetStatusEditEndValues(), reviewed, &byForbidden);
    return zqquery::StatusRefusal(added ? zqquery::StatusOp::Append : zqquery::StatusOp::Edit, zqquery::StatusRow::Master,
                                  byForbidden, rows.StatusMsg, reviewed);
}

} // namespace

TEditAttachmentForm::TEditAttachmentForm(bool picture, QWidget *owner) : TZQBasePopEditShowForm(owner), Picture(picture)
{
    setObjectName(picture ? QStringLiteral("EditArchivePictureForm") : QStringLiteral("EditArchivesFileForm"));
    setPosition(ui::Position::MainFormCenter);
    // The editors follow the state: read-only in browse, editable while a row is added or edited.
    DS->ActiveColor = true;
    Button_Print->setVisible(false);
    button_Ok->setVisible(false);
    button_Ok->setCaption(QStringLiteral("审核[F3]"));
    auto label = [this](const QString &caption, const QString &name) {
        auto *l = new ui::Label(Panel1, caption);
        ui::setName(l, name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    Label1 = label(QStringLiteral("文件名称"), QStringLiteral("Label1"));
    ZQDBComboEdit1 = new TZQDBComboEdit(Panel1);
    ui::setName(ZQDBComboEdit1, QStringLiteral("ZQDBComboEdit1"));
    ZQDBComboEdit1->setToolTip(QStringLiteral("电子文件选择"));
    ZQDBComboEdit1->SetGlyphKind(gkEllipsis);
    // Always read-only; its button works while a row is added or edited.
    ui::setTag(ZQDBComboEdit1, 2);
    ZQDBComboEdit1->SetDataSource(DS);
    ZQDBComboEdit1->SetDataField(TitleColumn());
    ZQDBComboEdit1->OnButtonClick = [this](QObject *s) { ZQDBComboEdit1ButtonClick(s); };
    Label2 = label(QStringLiteral("备注"), QStringLiteral("Label2"));
    ZQDBEdit1 = new TZQDBEdit(Panel1);
    ui::setName(ZQDBEdit1, QStringLiteral("ZQDBEdit1"));
    ZQDBEdit1->setDataSource(DS);
    ZQDBEdit1->setDataField(QStringLiteral("NOTE"));
    Label3 = label(QStringLiteral("序号"), QStringLiteral("Label3"));
    ZQDBEdit2 = new TZQDBEdit(Panel1);
    ui::setName(ZQDBEdit2, QStringLiteral("ZQDBEdit2"));
    ZQDBEdit2->EditType = etInteger;
    ZQDBEdit2->setMaxLength(picture ? 4 : 5);
    ZQDBEdit2->setDataSource(DS);
    ZQDBEdit2->setDataField(OrderColumn());
    ui::setTabOrder(ZQDBComboEdit1, 1);
    ui::setTabOrder(ZQDBEdit1, 2);
    ui::setTabOrder(ZQDBEdit2, 3);
    setClientSize(807, picture ? 185 : 153);
    setFixedSize(size());
}

TEditAttachmentForm::~TEditAttachmentForm() = default;

TFileServerClient &TEditAttachmentForm::fileServer()
{
    if (FileServerClient)
        return *FileServerClient;
    if (!m_ownClient)
        m_ownClient = std::make_unique<TFileServerClient>();
    return *m_ownClient;
}

QString TEditAttachmentForm::TitleColumn() const
{
    return Picture ? QStringLiteral("PICTURE_TITLE_NAME") : QStringLiteral("FILE_TITLE_NAME");
}

QString TEditAttachmentForm::IdColumn() const
{
    return Picture ? QStringLiteral("PICTURE_RECORD_ID") : QStringLiteral("FILE_RECORD_ID");
}

QString TEditAttachmentForm::OrderColumn() const
{
    return Picture ? QStringLiteral("PICTURE_ORDER") : QStringLiteral("FILE_ORDER");
}

void TEditAttachmentForm::resizeEvent(QResizeEvent *e)
{
    TZQBasePopEditShowForm::resizeEvent(e);
    const int w = width(), h = height();
    Panel2->setGeometry(0, h - 40, w, 40);
    Panel1->setGeometry(0, 0, w, h - 40);
    const int gap = Picture ? 34 : 26, top = Picture ? 14 : 10;
    Label1->setGeometry(4, top, 52, 21);
    ZQDBComboEdit1->setGeometry(60, top, 740, 21);
    Label2->setGeometry(4, top + gap, 52, 21);
    ZQDBEdit1->setGeometry(60, top + gap, 740, 21);
    Label3->setGeometry(4, top + 2 * gap, 52, 21);
    ZQDBEdit2->setGeometry(60, top + 2 * gap, 60, 21);
    const int bw = 76, pitch = 79;
    PlaceButtonRow({Button_add, button_edit, button_delete, button_save, button_cancel, button_close, button1_first,
                    button1_prior, button1_next, button1_last},
                   w, 8, bw, pitch);
    Button_Print->setGeometry(0, 1000, bw, 25);
    button_Ok->setGeometry(0, 1000, bw, 25);
}

void TEditAttachmentForm::FormCreate(QObject *sender)
{
    TZQBasePopEditShowForm::FormCreate(sender);
    setCaption(wordsOf(Picture).DialogCaption);
    ZQChild->RestoreTop = 160;
}

void TEditAttachmentForm::FormShow(QObject *sender)
{
    TZQBasePopEditShowForm::FormShow(sender);
    setTop(50);
    // A refusal (the owner's review locks it) leaves the list's current row in browse state.
    try {
        if (StartInAdd)
            Button_addClick(this);
        else if (StartInEdit)
            button_editClick(this);
    } catch (const core::Abort &) {
    }
    if (EditDataSet && (EditDataSet->state() == db::dsInsert || EditDataSet->state() == db::dsEdit))
        ZQDBComboEdit1->setFocus();
}

void TEditAttachmentForm::Button_addClick(QObject *sender)
{
    LocalFileName.clear();
    TZQBasePopEditShowForm::Button_addClick(sender);
}

QString TEditAttachmentForm::currentId() const
{
    if (!EditDataSet || !EditDataSet->active() || EditDataSet->isEmpty())
        return {};
    db::Field *f = EditDataSet->findField(IdColumn());
    return f ? f->asString() : QString();
}

void TEditAttachmentForm::takeSavedFileOfCurrentRow()
{
    const QString id = currentId();
    LocalFileName = !id.isEmpty() && id == m_savedRow ? m_savedFile : QString();
}

void TEditAttachmentForm::button_editClick(QObject *sender)
{
    takeSavedFileOfCurrentRow();
    TZQBasePopEditShowForm::button_editClick(sender);
    ZQDBComboEdit1->setFocus();
}

void TEditAttachmentForm::button_cancelClick(QObject *sender)
{
    TZQBasePopEditShowForm::button_cancelClick(sender);
    takeSavedFileOfCurrentRow();
}

void TEditAttachmentForm::button1_firstClick(QObject *sender)
{
    TZQBasePopEditShowForm::button1_firstClick(sender);
    takeSavedFileOfCurrentRow();
}

void TEditAttachmentForm::button1_priorClick(QObject *sender)
{
    TZQBasePopEditShowForm::button1_priorClick(sender);
    takeSavedFileOfCurrentRow();
}

void TEditAttachmentForm::button1_nextClick(QObject *sender)
{
    TZQBasePopEditShowForm::button1_nextClick(sender);
    takeSavedFileOfCurrentRow();
}

void TEditAttachmentForm::button1_lastClick(QObject *sender)
{
    TZQBasePopEditShowForm::button1_lastClick(sender);
    takeSavedFileOfCurrentRow();
}

void TEditAttachmentForm::ZQDBComboEdit1ButtonClick(QObject *)
{
    if (!EditDataSet || !EditDataSet->active())
        return;
    if (EditDataSet->state() == db::dsInsert || EditDataSet->state() == db::dsEdit) {
        ChooseLocalFile();
        return;
    }
    if (EditDataSet->isEmpty())
        return;
    ViewOrExportStoredFile(Picture, fileServer(),
                           EditDataSet->fieldByName(IdColumn()).asString(),
                           EditDataSet->fieldByName(TitleColumn()).asString(), {}, this);
}

void TEditAttachmentForm::ChooseLocalFile()
{
    const TAttachmentWords words = wordsOf(Picture);
    db::Field &title = EditDataSet->fieldByName(TitleColumn());
    if (!title.asString().isEmpty()
        && !MessageAsk(words.ReplaceBefore + QLatin1Char('"') + title.asString() + QLatin1Char('"') + words.ReplaceAfter))
        return;
    ui::FileRequest request;
    request.kind = ui::FileRequest::Open;
    request.owner = this;
    if (Picture)
        request.filter = PictureFileFilter;
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    if (!answer.accepted)
        return;
    const QString path = answer.file();
    const QString bare = LocalFileNameOf(path);
    if (bare.isEmpty()) {
        MessageWarn(words.ChosenPathWithoutName);
        return;
    }
    if (Picture && !IsPictureFileName(bare)) {
        MessageWarn(QStringLiteral("图片格式必须是: BMP 、JPG 或 JPEG 格式"));
        return;
    }
    LocalFileName = path;
    title.setAsString(bare);
}

void TEditAttachmentForm::button_saveClick(QObject *sender)
{
    const TAttachmentWords words = wordsOf(Picture);
    if (ZQDBComboEdit1->text().trimmed().isEmpty() || LocalFileName.trimmed().isEmpty()) {
        MessageWarn(words.SaveWithoutFile);
        ZQDBComboEdit1->setFocus();
        return;
    }
    if (!EditDataSet || !EditDataSet->active())
        throw core::Abort();
    auto rowOpen = [this] {
        return EditDataSet->state() == db::dsInsert || EditDataSet->state() == db::dsEdit;
    };
    if (!rowOpen())
        return;
    const bool added = EditDataSet->state() == db::dsInsert;
    const QString localFile = LocalFileName;
    // The row's checks first (an id that another desktop took is drawn again), then the file
    // under the row's id, and the row only once the whole file is stored: a program that ends
    // in between leaves at most a file no row names. The server keeps the file a replacement
    // replaces until the new one is whole. A refusal or a failed upload writes nothing and
    // leaves the row as typed, the choice kept for the next try.
    // A new row's id is made this run's before its file travels: another user of this computer
    // (the same workstation number) may have drawn the same second.
    if (added) {
        db::Field &idField = EditDataSet->fieldByName(IdColumn());
        const QString drawn = idField.asString();
        if (drawn.length() > 12)
            idField.setAsString(ReserveSingleAddId(drawn.chopped(12), drawn));
    }
    EditDataSet->CheckSave();
    const QString id = EditDataSet->fieldByName(IdColumn()).asString();
    // A replacement keeps a copy of the stored file it replaces, put back when the row is not
    // saved after all, so that the row never names a file it was not saved with.
    std::optional<QTemporaryDir> keptDir;
    QString kept;
    if (!added && keptDir.emplace().isValid()) {
        const QString path = keptDir->filePath(QStringLiteral("stored"));
        if (FileServerCopyStored(fileServer(), path, id) == TStoredCopy::Copied)
            kept = path;
    }
    if (!FileServerSave(fileServer(), localFile, id, ProgressThread)) {
        MessageWarn(added ? words.UploadFailed : words.UploadFailed + QStringLiteral("\r\n") + words.OldFileKept);
        return;
    }
    auto takeBack = [this](const QString &storedId) {
        if (FileServerDeleteFile(fileServer(), storedId))
            FileServerDeleteCheck(fileServer(), storedId);
    };
    // The row was not saved: a new file goes, a replaced one comes back.
    auto undoUpload = [&] {
        if (added)
            takeBack(id);
        else if (!kept.isEmpty())
            FileServerSave(fileServer(), kept, id, ProgressThread);
    };
    if (!rowOpen() || EditDataSet->fieldByName(IdColumn()).asString() != id) {
        // The row was left while its file travelled.
        undoUpload();
        return;
    }
    // The owner's review status is read again in the row's transaction with the owner's row
    // locked: a review saved meanwhile on another desktop refuses the save (the dialog opened
    // on the status the list had loaded).
    if (List) {
        const QPointer<TSelectAttachmentListForm> list = List;
        auto owner = std::make_shared<TSelectAttachmentListForm::OwnerNow>(TSelectAttachmentListForm::OwnerNow::Open);
        EditDataSet->LockedCheck.Holds = [list, owner] {
            if (list)
                *owner = list->StatusOwnerNow();
            return *owner == TSelectAttachmentListForm::OwnerNow::Open;
        };
        EditDataSet->LockedCheck.Refuse = [this, added, owner] {
            MessageWarn(*owner == TSelectAttachmentListForm::OwnerNow::Gone ? zqquery::RowGoneMessage
                                                                            : reviewedRefusal(*EditDataSet, added));
        };
    }
    auto once = qScopeGuard([this] {
        if (EditDataSet)
            EditDataSet->LockedCheck = {};
    });
    try {
        TZQBasePopEditShowForm::button_saveClick(sender);
    } catch (...) {
        undoUpload();
        throw;
    }
    if (rowOpen()) {
        undoUpload();
        return;
    }
    // Another desktop took the id between the checks and the save, which drew another one:
    // the file follows the row.
    const QString savedId = EditDataSet->fieldByName(IdColumn()).asString();
    if (added && savedId != id) {
        const bool moved = FileServerSave(fileServer(), localFile, savedId, ProgressThread);
        takeBack(id);
        if (!moved) {
            MessageWarn(words.UploadFailed);
            if (List)
                List->DeleteCurrentRow(false, false);
            takeSavedFileOfCurrentRow();
            return;
        }
    }
    // Kept for this row: an edit saves it again without a new choice.
    m_savedFile = localFile;
    m_savedRow = savedId;
}

void TEditAttachmentForm::button_deleteClick(QObject *)
{
    if (!EditDataSet || !EditDataSet->active())
        throw core::Abort();
    if (EditDataSet->isEmpty() || !List)
        return;
    const QString id = EditDataSet->fieldByName(IdColumn()).asString();
    List->DeleteCurrentRow(true, true);
    if (id == m_savedRow && currentId() != id)
        m_savedFile = m_savedRow = QString();
    takeSavedFileOfCurrentRow();
    if (!FileServerDeleteCheck(fileServer(), id))
        MessageWarn(wordsOf(Picture).DeleteCheckFailed);
}
