// The batch command of the attachment lists: many files added at once, every file shown
// exported into a folder, every row shown deleted with its stored file.

#include "documents/SelectArchivesMasterFileFormUnit.h"

#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/AttachmentFilesUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/DirOpenFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"

#include <QScopeGuard>

void TSelectAttachmentListForm::button_saveClick(QObject *)
{
    switch (ChooseQueryOption3(Words.BatchAdd, Words.BatchExport, Words.BatchDelete, QStringLiteral("操作选择窗口"))) {
    case 1: BatchAdd(); break;
    case 2: BatchExport(); break;
    case 3: BatchDelete(); break;
    default: break;
    }
}

void TSelectAttachmentListForm::BatchAdd()
{
    if (Rights[0] != 1) {
        MessageWarn(Words.NoRightAdd);
        return;
    }
    if (StatusOwnerStatus() == QStringLiteral("已审核")) {
        MessageWarn(Words.ReviewedAdd);
        return;
    }
    ui::FileRequest request;
    request.kind = ui::FileRequest::Open;
    request.owner = this;
    request.multiple = true;
    if (Info.Picture)
        request.filter = PictureFileFilter;
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    if (!answer.accepted || answer.files.isEmpty())
        return;
    const QStringList files = answer.files;

    TZQThread &progress = Progress();
    progress.SetMax(int(files.size()));
    progress.ShowStopButton = true;
    progress.setProgressBar1(true);
    progress.Kind = crCopy;
    progress.Caption = QStringLiteral("正在保存文件.....");
    progress.Open();
    Query->disableControls();
    DBGrid->setUpdatesEnabled(false);
    // However the batch ends, the batch mode and the controls are back and no row is left open.
    auto finish = qScopeGuard([this, &progress] {
        progress.Close();
        if (Query->state() == db::dsInsert || Query->state() == db::dsEdit)
            Query->CancelData();
        Query->SilentEdit = false;
        Query->enableControls();
        DBGrid->setUpdatesEnabled(true);
    });

    // The rows of one batch take the server's time once, and their orders follow one another;
    // the list's own id and order rules are put back afterwards.
    TBatchIdSequence ids(Info.Table, Info.IdColumn, Info.IdLetter, ComputerId);
    const QString singleId = Info.IdLetter + ComputerId + ServerTimeDigits();
    int order = 1 + int(QueryNumber(DossaroSQLDataBase,
        QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = :OWNER").arg(Info.OrderColumn, Info.Table, Info.OwnerColumn),
        {{QStringLiteral("OWNER"), OwnerRecordId()}}));
    TInsertDataArray stamps;
    for (const TInsertData &rule : InsertRules)
        if (rule.FieldName != Info.IdColumn && rule.FieldName != Info.OrderColumn)
            stamps.append(rule);
    Query->SetInsertData(stamps);
    auto rules = qScopeGuard([this] { Query->SetInsertData(InsertRules); });
    OwnerNow owner = OwnerNow::Open;   // as the last save found it
    for (int i = 0; i < files.size(); ++i) {
        progress.SetPosition(i + 1);
        if (progress.Stopped())
            return;
        const QString &path = files.at(i);
        const QString title = LocalFileNameOf(path);
        if (title.isEmpty()) {
            progress.Close();
            MessageWarn(Words.BatchEmptyName);
            return;
        }
        Query->SilentEdit = true;
        Query->AppendData();
        const QString id = ids.Next(singleId);
        Query->fieldByName(Info.IdColumn).setAsString(id);
        Query->fieldByName(Info.OrderColumn).setValue(order++);
        Query->fieldByName(Info.TitleColumn).setAsString(title);
        ui::processMessages();
        // The row only once its whole file is stored (the row left open is cancelled by the
        // guard above); a row that cannot be saved takes its file back.
        if (!FileServerSave(FileServer(), path, id, &progress)) {
            progress.Close();
            MessageWarn(Words.UploadFailed);
            return;
        }
        try {
            Query->SilentEdit = true;
            Query->LockedCheck.Holds = [this, &owner] { return (owner = StatusOwnerNow()) == OwnerNow::Open; };
            Query->LockedCheck.Refuse = [this, &owner] {
                MessageWarn(owner == OwnerNow::Gone ? zqquery::RowGoneMessage : Words.ReviewedAdd);
            };
            Query->SaveData();
        } catch (...) {
            if (FileServerDeleteFile(FileServer(), id))
                FileServerDeleteCheck(FileServer(), id);
            throw;
        }
    }
}

void TSelectAttachmentListForm::BatchExport()
{
    TOpenDirDialog folderDialog;
    folderDialog.Owner = this;
    if (!folderDialog.Execute())
        return;
    // The grid shows where the export ended, not every row on the way.
    DBGrid->setUpdatesEnabled(false);
    auto finish = qScopeGuard([this] { DBGrid->setUpdatesEnabled(true); });
    ExportListedFiles(*Query, Info.IdColumn, Info.TitleColumn, FileServer(), Progress(), folderDialog.GetDirName(),
                      Words);
}

void TSelectAttachmentListForm::BatchDelete()
{
    if (Rights[0] != 1) {
        MessageWarn(Words.NoRightDelete);
        return;
    }
    if (StatusOwnerStatus() == QStringLiteral("已审核")) {
        MessageWarn(Words.ReviewedDelete);
        return;
    }
    if (!MessageAsk(Words.DeleteQuestion))
        return;
    TZQThread &progress = Progress();
    const int rows = Query->GetActive() ? Query->recordCount() : 0;
    progress.ShowStopButton = true;
    progress.setProgressBar1(true);
    progress.Caption = QStringLiteral("正在删除文件.....");
    progress.Kind = crDelete;
    progress.SetMax(rows);
    progress.Open();
    if (rows > 0)
        Query->first();
    Query->disableControls();
    auto finish = qScopeGuard([this, &progress] {
        Query->enableControls();
        Query->CancelData();
        progress.Close();
    });
    for (int i = 1; i <= rows; ++i) {
        progress.SetPosition(i);
        if (progress.Stopped())
            return;
        const QString id = Query->fieldByName(Info.IdColumn).asString();
        DeleteCurrentRow(false, true);
        if (!FileServerDeleteCheck(FileServer(), id)) {
            progress.Close();
            MessageWarn(Words.BatchCheckFailed);
            return;
        }
    }
}
