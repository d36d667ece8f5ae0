#pragma once
// Shared fixture of the query and data-source tests: a throwaway database on SQLite or on the
// PostgreSQL of ./test, reached under the name the windows' queries use, a second connection to
// the same database that stands for another workstation, and a window owning a query.

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/ui/Form.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <gtest/gtest.h>
#include <memory>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace zqtest {

inline QString backendLabel(db::Backend b) { return b == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; }

// The scratch database of the tests, with a second connection to it that stands for another
// workstation, and reads through that connection (so nothing the query caches is seen).
class TestDatabase {
public:
    explicit TestDatabase(db::Backend backend)
        : m_scratch(testsupport::TestDatabase::create(backend)),
          m_other(m_scratch->connectAgain(QStringLiteral("OtherWorkstation")))
    {
    }
    ~TestDatabase() { m_other->close(); }

    db::Backend backend() const { return m_scratch->backend(); }
    db::Database &main() { return m_scratch->database(); }
    db::Database &other() { return *m_other; }
    void exec(const QString &sql, const QVariantMap &params = {}) { main().execute(sql, params); }
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return m_other->queryValue(sql, params); }
    int count(const QString &table, const QString &where = {}, const QVariantMap &params = {})
    {
        return value("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where),
                     params).toInt();
    }

private:
    std::unique_ptr<testsupport::TestDatabase> m_scratch;
    std::unique_ptr<db::Database> m_other;
};

// The items table most tests use: a key, a name, a review status, an amount, a date, the audit
// stamps and a master link.
inline const char *ItemTableSql =
    "CREATE TABLE T_ITEM (ITEM_ID VARCHAR(20) NOT NULL PRIMARY KEY, ITEM_NAME VARCHAR(40), "
    "STATUS VARCHAR(10), AMOUNT NUMERIC(12,2), ITEM_DATE VARCHAR(10), EDIT_NAME VARCHAR(20), "
    "EDIT_DATE VARCHAR(10), VERIFY_NAME VARCHAR(20), VERIFY_DATE VARCHAR(10), MASTER_ID VARCHAR(20))";

// The window's update object of T_ITEM, as a form file holds it.
inline void fillItemUpdateSql(db::UpdateSql &u)
{
    u.modifySql().setLines({"update T_ITEM", "set", "  ITEM_ID = :ITEM_ID,", "  ITEM_NAME = :ITEM_NAME,",
                            "  STATUS = :STATUS,", "  AMOUNT = :AMOUNT,", "  ITEM_DATE = :ITEM_DATE,",
                            "  EDIT_NAME = :EDIT_NAME,", "  EDIT_DATE = :EDIT_DATE,",
                            "  VERIFY_NAME = :VERIFY_NAME,", "  VERIFY_DATE = :VERIFY_DATE,",
                            "  MASTER_ID = :MASTER_ID", "where", "  ITEM_ID = :OLD_ITEM_ID"});
    u.insertSql().setLines({"insert into T_ITEM", "  (ITEM_ID, ITEM_NAME, STATUS, AMOUNT, ITEM_DATE, EDIT_NAME, "
                            "EDIT_DATE, VERIFY_NAME, VERIFY_DATE, MASTER_ID)",
                            "values", "  (:ITEM_ID, :ITEM_NAME, :STATUS, :AMOUNT, :ITEM_DATE, :EDIT_NAME, "
                            ":EDIT_DATE, :VERIFY_NAME, :VERIFY_DATE, :MASTER_ID)"});
    u.deleteSql().setLines({"delete from T_ITEM", "where", "  ITEM_ID = :OLD_ITEM_ID"});
}

// A window with a query on T_ITEM, its data source and one editor, logging the window's own
// handlers in the order they run.
struct ItemWindow {
    explicit ItemWindow(const QString &sql = QStringLiteral("SELECT * FROM T_ITEM ORDER BY ITEM_ID"))
    {
        form = new ui::Form();
        form->setObjectName("ItemForm");
        query = new TZQQuery(form);
        query->setObjectName("Query");
        query->setDatabaseName(DossaroSQLDataBase);
        query->sql().setText(sql);
        update = new db::UpdateSql(form);
        fillItemUpdateSql(*update);
        ds = new TZQDataSource(form);
        ds->setObjectName("DS");
        ds->setDataSet(query);
        query->ZQDS = ds;
        nameEdit = new TZQEdit(form);
        nameEdit->setObjectName("edit_name");
        query->ActiveControl = "edit_name";

        query->BeforeInsert = [this](db::Query &) { log << "BeforeInsert"; };
        query->AfterInsert = [this](db::Query &) { log << "AfterInsert"; };
        query->BeforeEdit = [this](db::Query &) { log << "BeforeEdit"; };
        query->AfterEdit = [this](db::Query &) { log << "AfterEdit"; };
        query->BeforePost = [this](db::Query &) { log << "BeforePost"; };
        query->AfterPost = [this](db::Query &) { log << "AfterPost"; };
        query->AfterOpen = [this](db::Query &) { log << "AfterOpen"; };
        query->AfterScroll = [this](db::Query &) { log << "AfterScroll"; };
        query->BeforeDelete = [this](db::Query &) { log << "BeforeDelete"; };
        query->AfterDelete = [this](db::Query &) { log << "AfterDelete"; };
        query->OnUpdateError = [this](db::Query &, const core::DatabaseError &, db::UpdateKind,
                                      db::UpdateAction &) { log << "OnUpdateError"; };
    }
    ~ItemWindow() { delete form; }

    // Cached updates through the update object (the base windows' query).
    void cached(TSqlType type = urSql_Server)
    {
        query->setCachedUpdates(true);
        query->setUpdateObject(update);
        query->SqlType = type;
    }
    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }

    ui::Form *form;
    TZQQuery *query;
    db::UpdateSql *update;
    TZQDataSource *ds;
    TZQEdit *nameEdit;
    QStringList log;
};

inline void insertItem(TestDatabase &d, const QString &id, const QString &name,
                       const QString &status = QStringLiteral("未审核"), const QString &master = {})
{
    d.exec("INSERT INTO T_ITEM (ITEM_ID, ITEM_NAME, STATUS, MASTER_ID) VALUES (:ID, :NAME, :STATUS, :MASTER)",
           {{"ID", id}, {"NAME", name}, {"STATUS", status}, {"MASTER", master.isEmpty() ? QVariant() : QVariant(master)}});
}

// Runs an operation that should stop silently.
template <class F> bool abortsSilently(F &&f)
{
    try {
        f();
    } catch (const core::Abort &) {
        return true;
    }
    return false;
}

// Parameterised over the two backends; PostgreSQL only when ./test started one.
class BackendTest : public ::testing::TestWithParam<db::Backend> {
public:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        database = std::make_unique<TestDatabase>(GetParam());
        database->exec(ItemTableSql);
    }
    void TearDown() override { database.reset(); }
    std::unique_ptr<TestDatabase> database;

};

inline std::string backendParamName(const ::testing::TestParamInfo<db::Backend> &info)
{
    return backendLabel(info.param).toStdString();
}

} // namespace zqtest

#define ZQ_BOTH_BACKENDS(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                    \
                             ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),     \
                             zqtest::backendParamName)
