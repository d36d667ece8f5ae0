#pragma once
// Deletion of outdated data: the returned lendings of one year, the archives a condition selects
// with everything that belongs to them (and every such row already left without its archive),
// or all archive data. Each runs in one transaction: a failed statement rolls the whole item
// back. No request goes to the file server: the stored files of the document and picture rows
// that go stay in its folder, so that restoring the backup made before the deletion brings the
// rows back with their files.
//
// Tables that only databases of older versions have are taken when they exist and passed over
// otherwise. The condition is the condition builder's text (its values quoted by the builder).

#include <QString>

namespace outdated {

struct Result {
    bool ok = false;
    int rows = 0;              // rows deleted
    QString error;             // why it failed (for the log); the user sees a fixed message
};

// Lendings returned (RETURN_DATE set) whose LEND_DATE falls in the year.
Result DeleteReturnedLendings(int year);
// The archives matching the condition (every archive when it is empty) and the detail,
// document, picture and lending rows without an archive afterwards.
Result DeleteArchives(const QString &condition);
// Every row of the archive, detail, document, picture and lending tables.
Result DeleteAllArchiveData();

} // namespace outdated
