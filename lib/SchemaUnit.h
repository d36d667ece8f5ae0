#pragma once
// The whole database schema, one creation statement per step, in the fixed creation order that
// the foreign keys rely on (groups before programs, users and programs before rights, tables
// before their seed rows). The statements are written in the dialect the system's SQL uses; the
// data-access layer translates them for the backend. CreateSchema (a part of the common
// routines) runs them when a new archive database is made; the start-up upgrade of older
// databases takes the statements of the tables it adds from SchemaStatement.

#include <QList>
#include <QString>

namespace db { class Database; }

enum class TSchemaStepKind { Table, Index, Row };

struct TSchemaStep {
    int Step = 0;              // 1-based position in the creation order
    TSchemaStepKind Kind = TSchemaStepKind::Table;
    QString Object;            // table or index name; for a row, its table
    QString Sql;
};

// Every creation statement, in creation order (78 tables, 8 indexes, 14 seed rows).
const QList<TSchemaStep> &SchemaSteps();

// The creation statement of one table or index (names compared without regard to case);
// empty when the schema has no such object.
QString SchemaStatement(const QString &objectName);

// Runs every creation statement on the connection, which is open on a newly created archive
// database. All or nothing: the statements run in one transaction, and when one fails the
// transaction is rolled back, "数据库建立过程发生错误" is shown and the result is false.
bool CreateSchema(db::Database &database);

// For tests: replaces the statements CreateSchema runs (nullptr restores the real schema).
void SetSchemaStepsForTesting(const QList<TSchemaStep> *steps);
