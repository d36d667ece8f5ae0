#pragma once
// The template catalogue. SYS_PRINT_NAME_TABLE lists, for every window that prints, the
// templates its users choose from: PRINT_INDEX is the window's key, PRINT_NAME the title (unique
// within one window), PRINT_TYPE "M" (single table) or "MD" (master and detail), PRINT_ID the
// key of the body row in the window's own template table, whose PRINT_TABLE holds the template
// stream.
//
// PRINT_ID is a text: it is compared and bound as text and never read as a date. Every value
// is a bound parameter; a template table's name goes into SQL text only when it is one of the
// five template tables.
//
// Writing a new template (catalogue row and body) and deleting one with its body each run in
// one transaction: a failure leaves the catalogue and the template tables as they were.

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class TZQQuery;
namespace db {
class Database;
class UpdateSql;
}

// The five template tables of the printing windows.
const QStringList &TemplateTables();
// True for one of them (blanks around the name ignored, any case).
bool IsTemplateTable(const QString &table);

// The six field descriptors the catalogue queries get (only the title is shown).
TFieldsDataArray CatalogueFieldsData();
// The PRINT_ID uniqueness rule of the catalogue queries ("报表模板记录编号重复").
TCheckData PrintIdUniqueRule();
// The statements that save a renamed title and delete a catalogue row, keyed by PRINT_INDEX and
// the title the row had (the primary key).
void SetCatalogueUpdateSql(db::UpdateSql &update);
// A catalogue query of a window: cached updates through a new update object owned by the
// window, table SYS_PRINT_NAME_TABLE, the statement given.
TZQQuery *MakeCatalogueQuery(QObject *window, const QString &sql, db::UpdateSql **update);

// A PRINT_ID for a new template: "BX" + the local date and time "yymmddhhnnss"; when that id is
// already in the catalogue or in the template table (two templates made in one second), two
// more digits follow, "01" to "99". Raises core::Error when all of them are taken.
QString NewPrintId(const QString &databaseName, const QString &templateTable,
                   const QDateTime &now = QDateTime::currentDateTime());

// The body of a template; nullopt when the template table has no row for the id. An empty or
// missing PRINT_TABLE is an empty stream. Raises for a table that is not a template table and
// for database errors.
std::optional<QByteArray> ReadTemplateBody(const QString &databaseName, const QString &templateTable,
                                           const QString &printId);

struct TNewTemplate {
    QString PrintIndex;
    QString PrintType;
    QString PrintName;
    QString TemplateTable;
    QByteArray Body;
};

enum class TTemplateWrite { Ok, CatalogueFailed, BodyFailed };

// Writes a new catalogue row and its body in one transaction. On Ok printId holds the new id;
// otherwise nothing was written and error holds the database's message.
TTemplateWrite CreateTemplate(const QString &databaseName, const TNewTemplate &t, QString *printId,
                              QString *error = nullptr);

// Raised by WriteTemplateBody when the stored body is no longer the one the caller read.
class TTemplateChanged : public core::Error {
public:
    TTemplateChanged() : core::Error(QStringLiteral("template changed by another user")) {}
};

// Replaces (or, when there is none, inserts) the body row of a template in one transaction.
// Raises on failure, leaving the old body. With `readBody` (the body as the caller read or last
// wrote it) a stored body that differs from it is left as it is and TTemplateChanged raised:
// another desktop's design saved meanwhile is not written over.
void WriteTemplateBody(const QString &databaseName, const QString &templateTable, const QString &printId,
                       const QByteArray &body, const std::optional<QByteArray> &readBody = std::nullopt);

// Deletes the body row of a template (nothing when there is none). Raises on failure.
void DeleteTemplateBody(const QString &databaseName, const QString &templateTable, const QString &printId);

// Runs `work` in a transaction of the database (or inside the one already running); rolls back
// and rethrows when it raises.
void InTransaction(const QString &databaseName, const std::function<void(db::Database &)> &work);
