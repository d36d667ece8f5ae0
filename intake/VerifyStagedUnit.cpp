#include "intake/VerifyStagedUnit.h"

#include "archive/ArchiveRulesUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/AttachmentKindUnit.h"
#include "intake/IntakeFieldsUnit.h"
#include "lib/ExceptUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/ui/Services.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

namespace {

bool editing(const db::Query &q)
{
    return q.state() == db::dsInsert || q.state() == db::dsEdit;
}

void cancelPending(TZQQuery &q)
{
    if (editing(q)) {
        try {
            q.CancelData();
        } catch (...) {
        }
    }
}

bool inside(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// Another machine's absolute path: a drive letter or a network share.
bool foreignAbsolute(const QString &path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return drive.match(path).hasMatch() || path.startsWith(QLatin1String("//"));
}

// The twelve digits of the server's time that the ids of new rows carry.
QString serverTimeDigits()
{
    const QString text = QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT getdate() As GDATE "));
    QString stamp = text.trimmed().left(19);
    stamp.replace(QLatin1Char('T'), QLatin1Char(' '));
    const QDateTime server = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return (server.isValid() ? server : QDateTime::currentDateTime()).toString(QStringLiteral("yyMMddHHmmss"));
}

// The staged row as stored (an edited row by the id it was read with).
const QString kDeleteStaged =
    QStringLiteral("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID");

bool stagedRowStored(TZQQuery &staged)
{
    const QVariant id = staged.currentOldValue(staged.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")));
    return !OpenSql(staged.databaseName(),
                    QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?"),
                    QVariantList{id})
                ->isEmpty();
}

// Whether another desktop saved the staged row since the list read it. Read under the row's lock
// inside the verification's transaction (SQLite: the transaction already holds the whole file),
// so no edit can come between the comparison and the writes. A row that is gone is left to the
// delete, which reports it.
bool stagedRowChanged(TZQQuery &staged)
{
    db::Database *database = staged.findDatabase();
    const bool rowLock = database && database->backend() == db::Backend::PostgreSQL;
    const QVariant id = staged.currentOldValue(staged.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")));
    std::unique_ptr<db::Query> stored =
        OpenSql(staged.databaseName(),
                QStringLiteral("SELECT * FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ?")
                    + (rowLock ? QStringLiteral(" FOR UPDATE") : QString()),
                QVariantList{id});
    stored->recordCount();   // read to its end: a result given up early gives its row lock back too
    return !stored->isEmpty()
           && staged.DiffersFromStored(*stored, [&staged](int i) { return staged.currentOldValue(staged.field(i)); });
}

void addReason(TZQQuery &target, const QString &reason)
{
    if (!target.CheckMessages.contains(reason))
        target.CheckMessages += (target.CheckMessages.isEmpty() ? QString() : QStringLiteral("\n\r")) + reason;
}

struct Walk {
    QString baseReal;
    bool pictures = false;
    TPathPlan *plan = nullptr;
    QSet<QString> visited;

    void addFile(const QString &path, const QString &title)
    {
        if (pictures && !IsPictureFileName(title))
            return;
        plan->Files << TPlannedFile{path, title, pictures};
    }

    // The files of the folder first, then each sub-folder; links that lead out of the base
    // folder are refused, not followed.
    void folder(const QString &path)
    {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (visited.contains(real))
            return;
        visited.insert(real);
        const QFileInfoList entries = QDir(path).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        QList<QFileInfo> folders;
        for (const QFileInfo &e : entries) {
            if (e.isSymLink() && !inside(e.canonicalFilePath(), baseReal)) {
                plan->Refused << e.filePath();
                continue;
            }
            if (e.isDir())
                folders << e;
            else if (e.isFile())
                addFile(e.filePath(), e.fileName());
        }
        for (const QFileInfo &f : folders)
            folder(f.filePath());
    }
};

} // namespace

QStringList PathPieces(const QString &column)
{
    QStringList pieces;
    for (const QString &piece : column.trimmed().split(QLatin1Char(';')))
        if (!piece.isEmpty())
            pieces << piece;
    return pieces;
}

void PlanPathPiece(const QString &piece, const QString &baseFolder, bool pictures, TPathPlan &plan)
{
    QString written = piece;
    written.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = QDir::cleanPath(QDir(baseFolder).absolutePath());
    const QString baseReal = QFileInfo(base).canonicalFilePath();
    if (foreignAbsolute(written) || baseReal.isEmpty()) {
        plan.Refused << piece;
        return;
    }
    const QString full = QDir::cleanPath(QDir::isAbsolutePath(written) ? written : base + QLatin1Char('/') + written);
    if (!inside(full, base) && !inside(full, baseReal)) {
        plan.Refused << piece;
        return;
    }
    const QFileInfo info(full);
    if (!info.exists() && !info.isSymLink()) {
        // Named but missing: the upload says it cannot open the file.
        Walk{baseReal, pictures, &plan, {}}.addFile(full, info.fileName());
        return;
    }
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !inside(real, baseReal)) {
        plan.Refused << piece;
        return;
    }
    Walk walk{baseReal, pictures, &plan, {}};
    if (info.isDir())
        walk.folder(full);
    else
        walk.addFile(full, info.fileName());
}

TStagedVerifier::TStagedVerifier(TZQQuery &pictures, TZQQuery &files)
    : m_pictures(pictures), m_files(files), m_pictureIds(PictureIdSequence(ComputerId)),
      m_fileIds(DocumentIdSequence(ComputerId))
{
}

TPathPlan TStagedVerifier::PlanRecord(const QString &pictureDirs, const QString &fileDirs, const QString &baseFolder) const
{
    TPathPlan plan;
    for (const QString &piece : PathPieces(pictureDirs))
        PlanPathPiece(piece, baseFolder, true, plan);
    for (const QString &piece : PathPieces(fileDirs))
        PlanPathPiece(piece, baseFolder, false, plan);
    return plan;
}

bool TStagedVerifier::upload(const TPlannedFile &file, TZQThread *progress, QList<TUploaded> &uploaded,
                             TBatchIdSequence &ids, const QString &failure)
{
    ui::processMessages();
    const QString id = NextIntakeId(ids, serverTimeDigits());
    if (progress)
        progress->Open();
    if (!FileServerClient || !FileServerSave(*FileServerClient, file.Path, id, progress)) {
        if (progress)
            progress->Close();
        MessageWarn(failure);
        return false;
    }
    uploaded << TUploaded{id, file.Title, file.Picture};
    return true;
}

bool TStagedVerifier::UploadArchivePicture(const TPlannedFile &file, TZQThread *progress, QList<TUploaded> &uploaded)
{
    return upload(file, progress, uploaded, m_pictureIds, QStringLiteral("电子图片保存过程发生错误"));
}

bool TStagedVerifier::UploadArchiveFile(const TPlannedFile &file, TZQThread *progress, QList<TUploaded> &uploaded)
{
    return upload(file, progress, uploaded, m_fileIds, QStringLiteral("电子文档保存过程发生错误"));
}

bool TStagedVerifier::UploadArchivePath(const QList<TPlannedFile> &files, TZQThread *progress, bool batch,
                                        QList<TUploaded> &uploaded)
{
    const int before = int(uploaded.size());
    bool pictureCaption = false, fileCaption = false;
    for (const TPlannedFile &file : files) {
        if (progress && file.Picture && !pictureCaption) {
            progress->Caption = batch ? QStringLiteral("正在上传图片......") : QStringLiteral("正在上传图片.....");
            pictureCaption = true;
        } else if (progress && !file.Picture && !fileCaption) {
            progress->Caption = batch ? QStringLiteral("正在上传文件......") : QStringLiteral("正在上传文件.....");
            fileCaption = true;
        }
        const bool ok = file.Picture ? UploadArchivePicture(file, progress, uploaded)
                                     : UploadArchiveFile(file, progress, uploaded);
        if (!ok) {
            Withdraw(uploaded.mid(before));
            uploaded = uploaded.mid(0, before);
            return false;
        }
    }
    return true;
}

void TStagedVerifier::Withdraw(const QList<TUploaded> &uploaded)
{
    if (!FileServerClient)
        return;
    // The server keeps a queued file until its deletion is confirmed; there is no row to wait for.
    for (const TUploaded &u : uploaded)
        if (FileServerDeleteFile(*FileServerClient, u.Id))
            FileServerDeleteCheck(*FileServerClient, u.Id);
}

void TStagedVerifier::WriteAttachmentRows(const QString &ownerId, const QList<TUploaded> &uploaded)
{
    for (const TUploaded &u : uploaded) {
        TZQQuery &q = u.Picture ? m_pictures : m_files;
        const QString idColumn = u.Picture ? QStringLiteral("PICTURE_RECORD_ID") : QStringLiteral("FILE_RECORD_ID");
        const QString titleColumn = u.Picture ? QStringLiteral("PICTURE_TITLE_NAME") : QStringLiteral("FILE_TITLE_NAME");
        // The order counts within the owner record.
        TInsertDataArray rules;
        TInsertData order;
        order.FieldName = u.Picture ? QStringLiteral("PICTURE_ORDER") : QStringLiteral("FILE_ORDER");
        order.InsertKind = QStringLiteral("C");
        order.CounterScope = QStringLiteral(" ARCHIVE_RECORD_ID = ?");
        order.CounterParams = {ownerId};
        rules.append(TInsertData{QStringLiteral("CREATE_NAME"), {}, {}, 0, CurrentUserName, nullptr, QStringLiteral("A"), {}, {}});
        rules.append(TInsertData{QStringLiteral("CREATE_DATE"), {}, {}, 0, CurrentDate, nullptr, QStringLiteral("A"), {}, {}});
        rules.append(order);
        q.SetInsertData(rules);
        if (!q.GetActive())
            q.OpenData();
        if (q.recordCount() > 50) {
            q.CloseData();
            q.OpenData();
        }
        q.SilentEdit = true;
        q.AppendData();
        q.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).setAsString(ownerId);
        q.fieldByName(idColumn).setAsString(u.Id);
        q.fieldByName(titleColumn).setAsString(u.Title);
        q.SilentEdit = true;
        q.SaveData();
    }
}

TStagedVerifier::Result TStagedVerifier::Verify(TZQQuery &staged, TZQQuery &target, TCheckDataArray &rules,
                                                const QString &typeId, const QString &baseFolder, TZQThread *progress,
                                                bool batch, QStringList &refused)
{
    if (NumberingMode == 2 && typeId.isEmpty()) {
        MessageWarn(QStringLiteral("错误的档案类别"));
        return Result::Refused;
    }
    if (!target.GetActive())
        target.OpenData();
    ApplyIntakeNumberingScope(rules, nullptr, NumberingMode, typeId, true);

    TPathPlan plan;
    if (ImportFilesEnabled)
        plan = PlanRecord(staged.fieldByName(QStringLiteral("ARCHIVE_PICTURE_DIR")).asString(),
                          staged.fieldByName(QStringLiteral("ARCHIVE_FILE_DIR")).asString(), baseFolder);
    if (!plan.Refused.isEmpty()) {
        for (const QString &piece : plan.Refused)
            refused << QStringLiteral("档案记录:") + staged.fieldByName(QStringLiteral("ARCHIVE_ID")).asString()
                           + QStringLiteral("\r\n路径\"") + piece + QStringLiteral("\"不在选定的目录\"") + baseFolder
                           + QStringLiteral("\"中,不能上传")
                    << QString(50, QLatin1Char('-'));
        return Result::Refused;
    }
    // A list shown before another desktop verified or deleted the record: nothing to upload.
    if (!stagedRowStored(staged))
        return StagedElsewhere(staged, target, progress, batch, Result::Gone);
    QList<TUploaded> uploaded;
    if (!plan.Files.isEmpty()) {
        if (progress && !batch) {
            progress->setProgressBar1(false);
            progress->setProgressBar2(false);
            progress->setProgressBar3(false);
            progress->Kind = crCopy;
        }
        if (!UploadArchivePath(plan.Files, progress, batch, uploaded))
            return Result::UploadFailed;
    }

    db::Database *database = target.findDatabase();
    const bool own = database && !database->inTransaction();
    bool gone = false, changed = false, typeGone = false;
    // Nothing of a record that is not verified stays written or uploaded; the user is told why
    // (the batch collects it), `refusal` first: a rule's own message.
    auto notVerified = [&](bool checkFailed, const QString &refusal) {
        cancelPending(target);
        cancelPending(m_pictures);
        cancelPending(m_files);
        if (own && database->inTransaction()) {
            try {
                database->rollback();
            } catch (...) {
            }
        }
        Withdraw(uploaded);
        if (gone)
            return StagedElsewhere(staged, target, progress, batch, Result::Gone);
        if (changed)
            return StagedElsewhere(staged, target, progress, batch, Result::Changed);
        if (progress)
            progress->Close();
        const QString reason = typeGone ? QStringLiteral("错误的档案类别") : QStringLiteral("数据保存过程发生错误");
        if (!batch) {
            if (!refusal.isEmpty())
                MessageWarn(refusal);
            MessageWarn(reason);
        } else {
            if (!refusal.isEmpty())
                addReason(target, refusal);
            if (!checkFailed || typeGone)
                addReason(target, reason);
        }
        return Result::NotSaved;
    };

    // The record's checks before the transaction: their messages and questions wait for the user,
    // and meanwhile this desktop holds no lock that another one's save would wait for. The save
    // runs them again under its locks, where a question answered already is not asked again.
    try {
        target.AppendData();
        for (int i = 0; i < staged.fieldCount(); ++i) {
            db::Field &from = staged.field(i);
            if (from.fieldKind() != db::fkData)
                continue;
            if (db::Field *to = target.findField(from.fieldName()); to && to->fieldKind() == db::fkData)
                to->setAsString(from.asString());
        }
        target.fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("未审核"));
        if (batch)
            target.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID"))
                .setAsString(staged.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString());
        if (!target.SilentEdit) {
            // A rule's refusal is held back until the staged record is known to be still there
            // as the list shows it: a desktop that verified it meanwhile holds its number now.
            bool checked = false;
            QString refusal;
            {
                const bool collecting = target.CollectCheckMessages;
                const QString collected = target.CheckMessages;
                auto restore = qScopeGuard([&] {
                    target.CollectCheckMessages = collecting;
                    target.CheckMessages = collected;
                });
                target.CollectCheckMessages = true;
                target.CheckMessages.clear();
                checked = target.CheckData();
                refusal = target.CheckMessages;
            }
            if (!checked) {
                gone = !stagedRowStored(staged);
                changed = !gone && stagedRowChanged(staged);
                return notVerified(true, refusal);
            }
        }
    } catch (const std::exception &e) {
        return notVerified(dynamic_cast<const core::Abort *>(&e) != nullptr, {});
    }

    if (own)
        database->startTransaction();
    try {
        // What goes into the archive is the row as the list shows it: an edit saved on another
        // desktop meanwhile would be lost with the staged row.
        if (stagedRowChanged(staged)) {
            changed = true;
            throw core::Abort();
        }
        // The staged row goes first and must go: a desktop that verified or deleted it meanwhile
        // has removed it, and one still doing so holds it until its transaction ends; then this
        // one writes nothing.
        if (staged.execForCurrentRow(kDeleteStaged) != 1) {
            gone = true;
            throw core::Abort();
        }
        // Its category may have been deleted by an administrator since the import: a record put
        // into it would stand in no category, shown by no list. Kept from a deletion until the end.
        if (!CategoryPresentForChange(staged.fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString())) {
            typeGone = true;
            throw core::Abort();
        }
        target.SaveData();
        WriteAttachmentRows(target.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString(), uploaded);
        if (own)
            database->commit();
    } catch (const std::exception &e) {
        return notVerified(dynamic_cast<const core::Abort *>(&e) != nullptr, {});
    }
    // Written: the row leaves the list without another write.
    cancelPending(staged);
    staged.deleteRecord();
    staged.commitUpdates();
    if (progress && !batch)
        progress->Close();
    return Result::Verified;
}

TStagedVerifier::Result TStagedVerifier::StagedElsewhere(TZQQuery &staged, TZQQuery &target, TZQThread *progress,
                                                         bool batch, Result why)
{
    const bool gone = why == Result::Gone;
    const QString text = gone ? zqquery::RowGoneMessage : RecordChangedText();
    auto drop = [&staged] {
        staged.deleteRecord();
        staged.commitUpdates();
    };
    cancelPending(staged);
    if (batch) {
        // The batch goes on with the rows after it and reads the list again at its end; a changed
        // row stays for this run.
        if (gone)
            drop();
        addReason(target, text);
        return why;
    }
    if (progress)
        progress->Close();
    try {
        staged.refresh();
    } catch (const std::exception &) {
        if (gone)
            drop();
    }
    MessageWarn(text);
    return why;
}
