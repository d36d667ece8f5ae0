#pragma once
// The archive window's list query over ZQ_ARCHIVE_MASTER_TABLE: its fields, defined before it
// opens (the review status, the type's name looked up from the type list, the record id first,
// then the columns of the table), and its update object, which writes all 40 columns of a row
// and finds the row by its old ARCHIVE_RECORD_ID.

#include <QStringList>

class TZQQuery;
namespace db { class Query; class UpdateSql; }

// The 40 columns of ZQ_ARCHIVE_MASTER_TABLE.
const QStringList &ArchiveMasterColumns();

// Defines the list's fields on the (closed) query; typeList is the open or later opened query
// "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE".
void DefineArchiveMasterFields(db::Query &query, db::Query *typeList);
// The statements of the update object.
void FillArchiveMasterUpdateSql(db::UpdateSql &update);
