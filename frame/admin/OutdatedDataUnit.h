#pragma once
// Deletion of outdated data: the returned lendings of one year, the archives a condition selects
// with everything that belongs to them (and every such row already left without its archive),
// or all archive data. Each runs in one transaction: a failed statement rolls the whole item
// back. The stored files of the document and picture rows that go are queued on the file server
// before the rows go and confirmed once they are gone (two-phase deletion); a file server that
// cannot queue them stops the item before anything is deleted.
//
// Tables that only databases of older versions have are taken when they exist and passed over
// otherwise. The condition is the condition builder's text (its values quoted by the builder).

#include "lib/FileServerUnit.h"

#include <QString>
#include <QStringList>

namespace outdated {

struct Result {
    bool ok = false;
    int rows = 0;              // rows deleted
    QStringList files;         // stored files queued and confirmed for deletion
    QString error;             // why it failed (for the log); the user sees a fixed message
};

// Lendings returned (RETURN_DATE set) whose LEND_DATE falls in the year.
Result DeleteReturnedLendings(int year);
// The archives matching the condition (every archive when it is empty) and the detail,
// document, picture and lending rows without an archive afterwards.
Result DeleteArchives(const QString &condition, TFileServerClient *client);
// Every row of the archive, detail, document, picture and lending tables.
Result DeleteAllArchiveData(TFileServerClient *client);

} // namespace outdated
