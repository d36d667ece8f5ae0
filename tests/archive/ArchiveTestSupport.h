/*
 * Each test builds one ArchiveDatabase, which creates a scratch database on the backend asked for,
 * lays the schema in it and opens a second connection to it. Rows are written over the main
 * connection by exec and the add helpers, while value and count read over the second, so a check
 * sees what was committed and not what the main connection still holds back. startArchiveSession
 * sets the process-wide user and workstation that the windows read, and belongs before a window is
 * opened. ArchiveMasterList gives a test the archive list without the window around it.
 */
#pragma once
// Shared by the archive tests: a scratch archive database (SQLite, or the PostgreSQL of ./test)
// with the whole schema, a second connection that stands for another workstation, and small
// helpers that write configuration rows, archive types and records.

#include "archive/ArchiveQueryUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Form.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

// Stands outside the namespace because GoogleTest finds PrintTo by the namespace of its argument,
// and QString lives in the global one. Inside archivetest it would not be found, and a failed
// comparison would not show the text in readable form.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace archivetest {

// GoogleTest appends this to the test's name, so it must be unique per parameter and hold only
// letters, digits and underscores.
inline std::string backendName(const testing::TestParamInfo<db::Backend> &info)
{
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// The session of the archive tests' user 001 王建国, a system administrator, on workstation 1.
inline void startArchiveSession()
{
    // Runs first, so that the values set below are the ones that stand.
    InitSessionGlobals();
    CurrentUserName = QStringLiteral("王建国");
    CurrentUserId = QStringLiteral("001");
    IsSystemAdmin = true;
    ComputerId = QStringLiteral("1");
    DetailTitleName = QStringLiteral("档案明细资料");
    NumberingMode = 0;
}

inline void pump(int rounds = 10)
{
    // Ends early once no event is pending, so this is no delay to wait on: the default is at most
    // about 100 ms (10 rounds of 10 ms), plus whatever a running handler takes beyond that.
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One configuration row (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_FIND_TYPE, FIELD_ORDER as text so
// that fractions and non-numbers can be written, FIELD_TYPE, sort flag, duplicate warning).
struct ConfigRow {
    QString name;
    QString caption;
    QString findType = QStringLiteral("T");
    QString order;
    QString type = QStringLiteral("String");
    QString orderType = {};
    int iteration = 0;
    int displayWidth = 20;
};

// The archive window's list of ZQ_ARCHIVE_MASTER_TABLE with its update statements, on the
// statement given, as a desktop of a test saves and deletes through it.
struct ArchiveMasterList {
    // Only prepares the query; the caller opens it.
    explicit ArchiveMasterList(const QString &sql)
    {
        query.setObjectName(QStringLiteral("Query"));
        query.setDatabaseName(DossaroSQLDataBase);
        query.SetTableName(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"));
        query.sql().setText(sql);
        FillArchiveMasterUpdateSql(update);
        query.setCachedUpdates(true);
        query.setUpdateObject(&update);
    }
    // Declared before the query, which takes it as parent. Members are destroyed in reverse, so
    // the query leaves the form's list of children before the form would delete it.
    ui::Form form;
    TZQQuery query{&form};
    db::UpdateSql update;
};

class ArchiveDatabase {
public:
    explicit ArchiveDatabase(db::Backend backend) : m_scratch(testsupport::TestDatabase::create(backend))
    {
        // A constructor cannot use the ASSERT macros, so the failure is recorded and construction
        // goes on.
        if (!CreateSchema(m_scratch->database()))
            ADD_FAILURE() << "schema not created";
        m_other = m_scratch->connectAgain(QStringLiteral("OtherWorkstation"));
    }
    // Closes the second connection while m_scratch, which opened it, still exists.
    ~ArchiveDatabase() { m_other->close(); }

    db::Backend backend() const { return m_scratch->backend(); }
    db::Database &main() { return m_scratch->database(); }
    db::Database &other() { return *m_other; }
    testsupport::TestDatabase &scratch() { return *m_scratch; }

    void exec(const QString &sql, const QVariantMap &params = {}) { main().execute(sql, params); }
    // Statements of another workstation.
    void otherExec(const QString &sql, const QVariantMap &params = {}) { m_other->execute(sql, params); }
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return m_other->queryValue(sql, params); }
    int count(const QString &table, const QString &where = {}, const QVariantMap &params = {})
    {
        // Table and condition are spliced into the statement as they are; values can go through
        // params.
        return value("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where), params).toInt();
    }

    void addConfig(const ConfigRow &r, const QString &table = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"))
    {
        bool numeric = false;
        // Text that toInt accepts is bound as a number ("29" as 29); other text, the empty one
        // included, is stored as NULL.
        const int order = r.order.toInt(&numeric);
        exec("INSERT INTO " + table
                 + " (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, "
                   "FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION) VALUES (:N, :C, :T, 0, :DW, :F, :OT, :O, :I)",
             {{"N", r.name}, {"C", r.caption}, {"T", r.type}, {"DW", r.displayWidth}, {"F", r.findType},
              {"OT", r.orderType.isEmpty() ? QVariant() : QVariant(r.orderType)},
              {"O", numeric ? QVariant(order) : QVariant()}, {"I", r.iteration}});
    }
    void addConfigs(const QList<ConfigRow> &rows, const QString &table = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE"))
    {
        for (const ConfigRow &r : rows)
            addConfig(r, table);
    }

    // Ids grow by three digits a level and prior names the parent: "001001" lies under "001", and
    // a top type such as "001" under the root "G001".
    void addType(const QString &id, const QString &name, const QString &prior, int order = 1)
    {
        exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
             "VALUES (:I, :N, :P, :O)",
             {{"I", id}, {"N", name}, {"P", prior}, {"O", order}});
    }

    void addArchive(const QString &recordId, const QString &typeId, const QString &archiveId, const QString &name,
                    const QString &status = QStringLiteral("未审核"), const QVariantMap &more = {})
    {
        QString columns = "ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, STATUS";
        QString values = ":R, :T, :A, :N, :S";
        QVariantMap p{{"R", recordId}, {"T", typeId}, {"A", archiveId}, {"N", name}, {"S", status}};
        // Column names cannot be bound, so they are spliced in, while their values get the
        // placeholders M0, M1 and so on, which cannot clash with R, T, A, N and S. One entry for
        // TEXT_FIELD5 adds that column and :M0. An entry must not repeat one of the five fixed
        // columns.
        int k = 0;
        for (auto it = more.begin(); it != more.end(); ++it, ++k) {
            columns += ", " + it.key();
            values += QStringLiteral(", :M%1").arg(k);
            p.insert(QStringLiteral("M%1").arg(k), it.value());
        }
        exec("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (" + columns + ") VALUES (" + values + ")", p);
    }

private:
    std::unique_ptr<testsupport::TestDatabase> m_scratch;
    std::unique_ptr<db::Database> m_other;
};

// The six rows an empty master configuration receives.
inline QList<ConfigRow> defaultMasterRows()
{
    return {{"ARCHIVE_ID", "档案编号", "T", "1"},       {"ARCHIVE_NAME", "档案名称", "T", "2"},
            {"DATE_FIELD1", "档案日期", "D", "5", "Date"}, {"TEXT_FIELD1", "保密等级", "DT", "6"},
            {"TEXT_FIELD2", "存放位置", "DT", "7"},      {"TEXT_NOTE", "档案备注", "T", "29"}};
}

} // namespace archivetest
