#pragma once
// What the intake manager derives from the master field configuration, and the rules of staged
// and verified records:
//
// - the staging list's fields (the category name looked up from the category list) and its
//   update object over ZQ_TARCHIVE_MASTER_TABLE;
// - the column descriptors, print fields and sort lists of the list: those of the archive
//   window without the review columns, with the category as the first column and, with the
//   import of files on, the two path columns after the configured ones; the number's and the
//   name's captions stay with the window;
// - the duplicate rules, the insert rules and the edit stamps;
// - the numbering scope of the number's rule and its counter, with the category's id bound as a
//   parameter, never written into the condition.

#include "archive/ArchiveFieldsUnit.h"

#include <QString>
#include <QStringList>

class TZQQuery;
namespace db { class Query; class UpdateSql; }

// The columns of ZQ_TARCHIVE_MASTER_TABLE in their order.
const QStringList &StagingColumns();
// Defines the staging list's fields on the (closed) query; typeList lists the categories.
void DefineStagingFields(db::Query &query, db::Query *typeList);
void FillStagingUpdateSql(db::UpdateSql &update);

// The number's and the name's captions of the manager (kept out of the program-wide captions).
struct TIntakeCaptions {
    QString ArchiveId = QStringLiteral("档案编号");
    QString ArchiveName = QStringLiteral("档案名称");
};

// Rebuilds the arrays in place from the configuration rows (see above).
void ReloadIntakeFieldArrays(db::Query &rows, TArchiveFieldArrays &arrays, TIntakeCaptions &captions,
                             bool importFiles);
// Closes the list query and orders and shows its fields by the configuration rows; the path
// columns show when files are imported.
void ApplyIntakeFieldOrder(TZQQuery &query, db::Query &rows, bool importFiles);

// The duplicate rules of a verified record: the number's (numbering modes 0-2, message
// caption + "重复", checked at every save when numbers are generated), one warning per text
// column marked for it, the record id's last (a clash draws a fresh id).
void BuildIntakeCheckArray(TCheckDataArray &rules, int numberingMode, const QString &idCaption, bool autoNumbered);
// Record id "K" + workstation + server time, creator, creation date and, with generated
// numbers, the yearly number (the fourth rule).
void BuildIntakeInsertRules(TInsertDataArray &rules, bool autoNumbered);
void BuildIntakeEditRules(TEditDataArray &rules);

// Writes the numbering scope of typeId (NumberingCheckScope) into the number's rule and, with
// counter, into the counter of the fourth insert rule; with warnings, also into every ask-only
// rule (all rules but the number's and the record id's; in mode 3 all but the record id's).
// Mode 3 leaves the number's rule and the counter as they are.
void ApplyIntakeNumberingScope(TCheckDataArray &rules, TInsertDataArray *counter, int mode, const QString &typeId,
                               bool warnings);
// Copies the number rule's condition to the ask-only rules.
void SetIntakeCheckScope(TCheckDataArray &rules, int mode, const QString &condition, const QVariantList &params);
