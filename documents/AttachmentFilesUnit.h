#pragma once
// What the document windows do with stored files on this machine: turning a stored title into
// a local file name, the private folder of viewed files, opening a viewed document with the
// desktop's application, viewing or exporting one stored file, and the ids of rows added in a
// batch.

#include "lib/FileServerUnit.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QWidget;
class TZQThread;
struct TAttachmentWords;
namespace db { class Query; }

// The name a stored title may have on this machine: its last path component, "/" and "\" both
// separating. Empty for a title that gives no name ("", ".", "..", a trailing separator): such a
// title is never written anywhere.
QString LocalFileNameOf(const QString &title);

// folder (ending with a separator or not) + the title's local name; empty when the title gives
// none, after saying so.
QString LocalPathFor(const QString &folder, const QString &title);

// The folder into which documents and pictures are downloaded for viewing: one private folder
// (mode 0700) per program run under the temporary folder; empty when it cannot be made.
QString ViewFolder();

// Opens a downloaded document with the desktop's application. Tests replace the step; an empty
// function restores it.
using TDocumentOpener = std::function<bool(const QString &path)>;
void SetDocumentOpener(TDocumentOpener opener);
bool OpenDocumentWithDesktop(const QString &path);

// The view of one stored file: asks "export" or "browse"; export downloads to the path the user
// chooses (the title's local name proposed), browse downloads into the view folder and shows the
// file when the whole of it arrived (documents with the desktop's application, pictures in the
// picture viewer). exportFilter is the save dialog's filter (empty: none). Nothing for an empty
// record id; a row without a title says so.
void ViewOrExportStoredFile(bool picture, TFileServerClient &client, const QString &recordId, const QString &title,
                            const QString &exportFilter, QWidget *window);

// Downloads the stored file of every row of the list into the folder (ending with a separator),
// each under its title's local name, from the first row on, with the progress window and its stop
// button; the list's controls are off meanwhile. At the end "<ExportDone><folder>"; a failure
// closes the progress window and says ExportFailed; a stop ends without a word. Files written
// before a failure or a stop stay.
void ExportListedFiles(db::Query &list, const QString &idColumn, const QString &titleColumn, TFileServerClient &client,
                       TZQThread &progress, const QString &folder, const TAttachmentWords &words);

// The database server's time as twelve digits "yymmddhhnnss".
QString ServerTimeDigits();

// Ids of rows added by a batch. A single add makes "letter + workstation + yymmddhhnnss" (14 or
// 15 characters); a batch row gets "letter + workstation as two digits + yymmddhhnn + three
// base-36 characters" (always 16): the minute of the server time that the single-add id carries
// and the next free number within that minute for that workstation. The two forms differ in
// length, the workstation sits in the same place of every batch id, and one workstation never
// hands out a number twice within a minute (46656 of them; the sequence moves on to the next
// minute when they run out), also across program runs and between program runs at the same time
// (two users of one computer share its workstation number): numbers are reserved under the
// numbering lock of the prefix, a block at a time, the last one reserved kept in the shared
// settings with a mark of the reservation, and the tables are read for the first free number
// whenever the sequence enters a minute. A block reserved inside the caller's transaction is
// used while a transaction is open and afterwards only when that transaction was committed (its
// mark still stored); a caller that rolls back and begins another transaction before the next
// id makes a new sequence. An id that can move from one table to
// another (a staged record verified into the archive) is looked for in every table it can live in.
class TBatchIdSequence {
public:
    // (table, id column) pairs whose ids the sequence must not repeat.
    using TIdColumns = QList<QPair<QString, QString>>;

    TBatchIdSequence(QString table, QString idColumn, QString letter, QString computerId);
    TBatchIdSequence(TIdColumns tables, QString letter, QString computerId);

    const QString &Letter() const { return m_letter; }

    // The batch id for a row whose single-add id is given; empty when that id is not of the
    // single-add form.
    QString Next(const QString &singleId);

    // The id of a minute ("yymmddhhnn") and a number 0 ... 46655.
    static QString Format(const QString &letter, const QString &computerId, const QString &minute, int number);
    // The number of a batch id of that prefix (letter + two-digit workstation + minute); -1 for
    // another id.
    static int NumberOf(const QString &id, const QString &prefix);
    // The minute after the given one ("yymmddhhnn").
    static QString NextMinute(const QString &minute);
    static constexpr int NumbersPerMinute = 36 * 36 * 36;
    // The numbers one reservation takes: the first of a minute, doubled by each further one of
    // that minute (a long import or batch) up to the most.
    static constexpr int ReservedBlock = 100;
    static constexpr int MostReservedBlock = 3200;

private:
    int firstFreeNumber(const QString &minute) const;
    QString reservationKey() const;
    void reserve(QString minute);
    bool holdsReservation();

    TIdColumns m_tables;
    QString m_letter, m_computerId;
    QString m_minute;
    int m_number = 0;
    int m_reservedEnd = 0;   // the numbers m_number ... m_reservedEnd - 1 of m_minute are this run's
    int m_block = ReservedBlock;   // the numbers the last reservation took
    bool m_reservedInCallers = false;
    QString m_reserved;      // the value stored with them
};

// A single-add id (prefix + "yymmddhhnnss") made this run's own before its file is uploaded:
// the drawn one, or the second after the last one that any run of the same prefix reserved when
// the drawn one is not later (two users of one computer share its workstation number and can draw
// the same second). The last one is kept in the shared settings, written under the numbering lock
// of the prefix. Errors of the database pass to the caller.
QString ReserveSingleAddId(const QString &prefix, const QString &drawn);
