/*
 * Brings stored attachments onto the local machine and draws the ids under which new ones are
 * kept. A stored title passes through LocalPathFor before a browsed or batch-exported file is
 * received, so the title's own folders never reach the path. Batch ids flow from Next through
 * reserve, which combines the numbers found in the tables with the last reservation kept in
 * SYS_NEW_ID_TABLE, and Format then spells out the result. Next draws from the block in memory and
 * returns to the database when that block is used up, the minute changes or a caller's transaction
 * has ended.
 */
#include "documents/AttachmentFilesUnit.h"

#include "components/ZQQueryUnitTexts.h"
#include "documents/AttachmentKindUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/NumberingLockUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

QString LocalFileNameOf(const QString &title)
{
    // Without a separator both searches give -1, so cut + 1 is 0 and the whole title is kept;
    // "a/b\c.doc" gives "c.doc".
    const qsizetype cut = std::max(title.lastIndexOf(QLatin1Char('/')), title.lastIndexOf(QLatin1Char('\\')));
    const QString name = title.mid(cut + 1);
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString LocalPathFor(const QString &folder, const QString &title)
{
    const QString name = LocalFileNameOf(title);
    if (name.isEmpty()) {
        MessageWarn(QStringLiteral("文件名称\"") + title + QStringLiteral("\"不能作为本机的文件名"));
        return {};
    }
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString ViewFolder()
{
    // Made once and kept: a viewed document may still be open in another program.
    static std::unique_ptr<QTemporaryDir> folder;
    // The folder is checked on each call because it can be deleted while the program runs; a new
    // one is then made.
    if (!folder || !folder->isValid() || !QDir(folder->path()).exists()) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dossaro-view-XXXXXX"));
        // Without this the folder would be removed with its object at program end, under a file
        // still being viewed.
        folder->setAutoRemove(false);
        if (!folder->isValid())
            return {};
    }
    return folder->path() + QLatin1Char('/');
}

namespace {

TDocumentOpener &documentOpener()
{
    static TDocumentOpener opener;
    return opener;
}

} // namespace

void SetDocumentOpener(TDocumentOpener opener)
{
    documentOpener() = std::move(opener);
}

bool OpenDocumentWithDesktop(const QString &path)
{
    if (documentOpener())
        return documentOpener()(path);
    return ui::shellOpen(path);
}

void ViewOrExportStoredFile(bool picture, TFileServerClient &client, const QString &recordId, const QString &title,
                            const QString &exportFilter, QWidget *window)
{
    if (recordId.isEmpty())
        return;
    const TAttachmentWords words = AttachmentWords(picture ? TAttachmentKind::MasterPicture : TAttachmentKind::MasterFile);
    // A blank title is taken as the sign that the row has no file, so the user is told before any
    // choice is offered.
    if (title.trimmed().isEmpty()) {
        MessageWarn(words.NoStoredFile);
        return;
    }
    const int choice = ChooseQueryOption2(words.ExportChoice, words.BrowseChoice, QStringLiteral("操作选择窗口"));
    if (choice == 1) {
        ui::FileRequest request;
        request.kind = ui::FileRequest::Save;
        request.owner = window;
        // Only a proposal: the download goes to the path the dialog returns, so an empty name here
        // does no harm.
        request.fileName = LocalFileNameOf(title);
        request.filter = exportFilter;
        const ui::FileAnswer answer = ui::interaction().fileDialog(request);
        if (!answer.accepted || answer.file().isEmpty())
            return;
        if (FileServerReceive(client, answer.file(), recordId))
            MessageWarn(QStringLiteral("电子文档存放在：") + answer.file());
        return;
    }
    if (choice != 2)
        return;
    const QString folder = ViewFolder();
    if (folder.isEmpty()) {
        MessageWarn(QStringLiteral("不能建立临时目录"));
        return;
    }
    const QString path = LocalPathFor(folder, title);
    // LocalPathFor has already told the user about an unusable title, hence the silent return.
    if (path.isEmpty() || !FileServerReceive(client, path, recordId))
        return;
    if (picture)
        ShowPictureFile(QStringLiteral("图片显示窗口"), path, title);
    else if (!OpenDocumentWithDesktop(path))
        MessageWarn(QStringLiteral("电子文档存放在：") + path);
}

void ExportListedFiles(db::Query &list, const QString &idColumn, const QString &titleColumn, TFileServerClient &client,
                       TZQThread &progress, const QString &folder, const TAttachmentWords &words)
{
    list.disableControls();
    // Covers each way out, including an exception. The paths that show a message close the
    // progress window themselves first, because this guard runs only after the message.
    auto finish = qScopeGuard([&list, &progress] {
        progress.Close();
        list.enableControls();
    });
    const int rows = list.active() ? list.recordCount() : 0;
    progress.SetMax(rows);
    progress.ShowStopButton = true;
    progress.setProgressBar1(true);
    progress.Kind = crCopy;
    progress.Caption = QStringLiteral("正在导出文件.....");
    progress.Open();
    if (rows > 0)
        list.first();
    for (int i = 1; i <= rows; ++i) {
        progress.SetPosition(i);
        if (progress.Stopped())
            return;
        // Id and title are read from the current row, so the list must move in step with i; next()
        // follows a successful download only, which leaves the cursor on the row that failed.
        const QString path = LocalPathFor(folder, list.fieldByName(titleColumn).asString());
        if (path.isEmpty() || !FileServerReceive(client, path, list.fieldByName(idColumn).asString())) {
            progress.Close();
            MessageWarn(words.ExportFailed);
            return;
        }
        list.next();
    }
    progress.Close();
    MessageWarn(words.ExportDone + ExtractDirPart(folder));
}

// ---- batch ids

QString ServerTimeDigits()
{
    // "YYYY-MM-DD HH:MM:SS", possibly with a 'T' or fractions of a second.
    QString stamp = QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT getdate() As GDATE ")).trimmed().left(19);
    stamp.replace(QLatin1Char('T'), QLatin1Char(' '));
    // "2024-03-05T14:07:09.123" has been cut and rewritten to "2024-03-05 14:07:09" here and
    // yields "240305140709". An answer that does not parse falls back to this machine's clock.
    QDateTime time = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        time = QDateTime::currentDateTime();
    return time.toString(QStringLiteral("yyMMddHHmmss"));
}

namespace {

// A character's position is its digit value, for writing in Format and reading in NumberOf;
// changing the order would change the meaning of ids already stored.
const char Digits36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Gives exactly two characters for the fixed-length id: "7" becomes "07", "123" becomes "23", and
// an empty id "00".
QString twoDigits(const QString &computerId)
{
    const QString id = computerId.trimmed();
    return id.length() >= 2 ? id.right(2) : QString(2 - id.length(), QLatin1Char('0')) + id;
}

} // namespace

TBatchIdSequence::TBatchIdSequence(QString table, QString idColumn, QString letter, QString computerId)
    : TBatchIdSequence(TIdColumns{{std::move(table), std::move(idColumn)}}, std::move(letter), std::move(computerId))
{
}

TBatchIdSequence::TBatchIdSequence(TIdColumns tables, QString letter, QString computerId)
    : m_tables(std::move(tables)), m_letter(std::move(letter)), m_computerId(twoDigits(computerId))
{
}

// Fills the tail from the right: 37 gives 1, then 1, then 0, so "011", and 46655 gives "ZZZ". A
// number of 46656 would wrap round to "000", so callers keep below NumbersPerMinute.
QString TBatchIdSequence::Format(const QString &letter, const QString &computerId, const QString &minute, int number)
{
    QString tail(3, QLatin1Char('0'));
    for (int i = 2; i >= 0; --i) {
        tail[i] = QLatin1Char(Digits36[number % 36]);
        number /= 36;
    }
    return letter + twoDigits(computerId) + minute + tail;
}

// The exact length rejects single-add ids, which can begin with the same prefix but end in two
// digits of seconds instead of three characters.
int TBatchIdSequence::NumberOf(const QString &id, const QString &prefix)
{
    if (id.length() != prefix.length() + 3 || !id.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    int number = 0;
    for (QChar c : id.right(3)) {
        const int digit = QString::fromLatin1(Digits36).indexOf(c.toUpper());
        if (digit < 0)
            return -1;
        number = number * 36 + digit;
    }
    return number;
}

// The century is added for parsing and cut off again, so the date carries over: "2412312359"
// becomes "2501010000".
QString TBatchIdSequence::NextMinute(const QString &minute)
{
    const QDateTime t = QDateTime::fromString(QStringLiteral("20") + minute, QStringLiteral("yyyyMMddHHmm"));
    return t.addSecs(60).toString(QStringLiteral("yyyyMMddHHmm")).mid(2);
}

// Takes one more than the highest number in any of the tables, so gaps are not refilled. Ids of
// another form count as -1 and leave next unchanged; the result can be NumbersPerMinute when "ZZZ"
// is taken, which reserve handles.
int TBatchIdSequence::firstFreeNumber(const QString &minute) const
{
    const QString prefix = m_letter + m_computerId + minute;
    int next = 0;
    for (const auto &[table, column] : m_tables) {
        std::unique_ptr<db::Query> ids = OpenSql(DossaroSQLDataBase,
            QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + column
                + QStringLiteral(" LIKE :PREFIX"),
            {{QStringLiteral("PREFIX"), prefix + QLatin1Char('%')}});
        for (ids->first(); !ids->eof(); ids->next())
            next = std::max(next, NumberOf(ids->fieldList().at(0)->asString(), prefix) + 1);
    }
    return next;
}

namespace {

// The last id of a prefix reserved by any program run, kept as a shared setting.
const QString ReservationTable = QStringLiteral("SYS_NEW_ID_TABLE");

// The lock name includes the key, so different prefixes do not share a scope.
QString reservationScope(const QString &key)
{
    return ReservationTable + QStringLiteral("|NAME_ID|") + key;
}

QString lastReserved(const QString &key)
{
    return QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT AUTO_ID FROM SYS_NEW_ID_TABLE WHERE NAME_ID = :NAME_ID"),
                      {{QStringLiteral("NAME_ID"), key}})
        .trimmed();
}

void storeReserved(const QString &key, const QString &id)
{
    WriteKeyedRow(DossaroSQLDataBase, ReservationTable, {QStringLiteral("NAME_ID")},
                  {{QStringLiteral("NAME_ID"), key}, {QStringLiteral("AUTO_ID"), id}});
}

db::Database &archiveDatabase()
{
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database)
        throw core::DatabaseError(QStringLiteral("Database not open"));
    return *database;
}

} // namespace

// The tables are not part of the key: sequences with the same letter and workstation share one
// reservation row even when they serve different tables.
QString TBatchIdSequence::reservationKey() const
{
    return QStringLiteral("LAST_BATCH_ID_") + m_letter + m_computerId;
}

void TBatchIdSequence::reserve(QString minute)
{
    // a run that used up its block within the minute draws many (each reservation is several
    // statements under the numbering lock): it takes a larger block next
    const int block = minute == m_minute ? std::min(m_block * 2, MostReservedBlock) : ReservedBlock;
    const QString head = m_letter + m_computerId;
    const QString key = reservationKey();
    TNumberingTransaction numbering(archiveDatabase(), {reservationScope(key)});
    // "<last id reserved>|<mark of the reservation>"
    const QString last = lastReserved(key).section(QLatin1Char('|'), 0, 0);
    const QString lastMinute = last.mid(head.length(), 10);
    // 13 is ten digits of minute plus three of number. A missing or differently formed value gives
    // -1 and is ignored below.
    const int lastNumber =
        last.length() == head.length() + 13 && last.startsWith(head) ? NumberOf(last, head + lastMinute) : -1;
    // Comparing as text works because the minute has a fixed width with the largest unit first.
    if (lastNumber >= 0 && lastMinute > minute)
        minute = lastMinute;   // another run already went on to a later minute
    // Within the same minute the count carries on from memory; a new minute starts from the
    // tables. The stored reservation can still raise either, since reserved ids need not have been
    // saved as rows yet.
    int number = minute == m_minute ? m_number : firstFreeNumber(minute);
    if (lastNumber >= 0 && lastMinute == minute)
        number = std::max(number, lastNumber + 1);
    while (number >= NumbersPerMinute) {
        minute = NextMinute(minute);
        number = firstFreeNumber(minute);
    }
    // The block stops at the end of the minute: from 46600 with a block of 100, end is 46656 and
    // 56 numbers are taken.
    const int end = std::min(number + block, NumbersPerMinute);
    // The random mark tells this reservation from another one ending at the same id, which
    // holdsReservation relies on after a rollback.
    const QString reserved = Format(m_letter, m_computerId, minute, end - 1) + QLatin1Char('|')
                             + QString::number(QRandomGenerator::system()->generate64(), 36);
    storeReserved(key, reserved);
    m_reservedInCallers = !numbering.Own();
    numbering.Commit();
    // The position moves only after Commit has returned, so a database error before that leaves
    // the previous minute and numbers in place.
    m_minute = minute;
    m_number = number;
    m_reservedEnd = end;
    m_block = block;
    m_reserved = reserved;
}

bool TBatchIdSequence::holdsReservation()
{
    if (m_minute.isEmpty() || m_number >= m_reservedEnd)
        return false;
    // A block reserved in the sequence's own transaction is already committed, and an open
    // transaction is taken to be the caller's, so neither case needs a query.
    if (!m_reservedInCallers || archiveDatabase().inTransaction())
        return true;
    // The caller's transaction ended: its block stays this run's when it was committed, which the
    // value stored with it shows (a rollback took that back, and no other run writes it again).
    if (lastReserved(reservationKey()) != m_reserved)
        return false;
    // The commit is now confirmed, so later ids of this block skip the lookup.
    m_reservedInCallers = false;
    return true;
}

QString ReserveSingleAddId(const QString &prefix, const QString &drawn)
{
    const QString key = QStringLiteral("LAST_SINGLE_ID_") + prefix;
    TNumberingTransaction numbering(archiveDatabase(), {reservationScope(key)});
    // The last id is read and the new one stored within one numbering transaction, so two runs
    // drawing the same second get different ids.
    const QString id = zqquery::StampIdAfter(drawn, lastReserved(key), prefix);
    storeReserved(key, id);
    numbering.Commit();
    return id;
}

QString TBatchIdSequence::Next(const QString &singleId)
{
    // The single-add id ends with the twelve digits of the server time.
    const QString time = singleId.right(12);
    // Thirteen characters means at least one in front of the time; a rejected id leaves the
    // sequence untouched.
    if (singleId.length() < 13 || time.size() != 12 || !std::all_of(time.begin(), time.end(), [](QChar c) { return c.isDigit(); }))
        return {};
    QString minute = time.left(10);
    if (!m_minute.isEmpty() && minute <= m_minute)
        minute = m_minute;   // the clock went back or the numbers of a minute ran out: carry on
    if (minute != m_minute || !holdsReservation())
        reserve(minute);
    // m_minute is used because reserve may have moved past the requested minute. With letter "D",
    // workstation "7", minute "2403051407" and number 37 the id is "D072403051407011". The number
    // is spent even if the row is never saved.
    return Format(m_letter, m_computerId, m_minute, m_number++);
}
