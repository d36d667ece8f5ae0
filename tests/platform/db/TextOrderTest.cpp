// The order of texts on both backends: Chinese names by their pinyin, as dictionaries and
// spreadsheets sort them, case-insensitive, the same order on SQLite and PostgreSQL; '=', LIKE
// and DISTINCT find texts equal as before (but for the case of their letters and trailing blanks).
#include "DbTestBase.h"

#include "tests/support/DbFixtures.h"

#include <QRandomGenerator>
#include <QSet>

namespace {

class TextOrder : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        exec("CREATE TABLE ZQ_NAMES (ID INTEGER NOT NULL, NAME VARCHAR(40) NULL, CONSTRAINT PK_ZQ_NAMES PRIMARY KEY (ID))");
        int id = 0;
        for (const char *name : {"绍兴", "上海", "衢州", "金华", "杭州", "Banana", "apple", "cherry", "2号库"})
            database().execute("INSERT INTO ZQ_NAMES (ID, NAME) VALUES (:I, :N)", {{"I", ++id}, {"N", QString::fromUtf8(name)}});
    }
};

TEST_P(TextOrder, ListsFollowThePinyinOfTheirNames)
{
    const QStringList byPinyin = {"2号库", "杭州", "金华", "衢州", "上海", "绍兴", "apple", "Banana", "cherry"};
    QStringList descending = byPinyin;
    std::reverse(descending.begin(), descending.end());
    const struct {
        const char *sql;
        QStringList expected;
    } cases[] = {
        {"SELECT NAME FROM ZQ_NAMES ORDER BY NAME", byPinyin},
        {"SELECT NAME FROM ZQ_NAMES ORDER BY NAME DESC", descending},
        {"SELECT NAME FROM ZQ_NAMES ORDER BY SUBSTRING(NAME, 1, 2), ID", byPinyin},
        {"SELECT MIN(NAME), MAX(NAME) FROM ZQ_NAMES", {"2号库|cherry"}},
        {"SELECT NAME FROM ZQ_NAMES WHERE NAME > '金华' AND NAME < '上海'", {"衢州"}},
        // the comparisons as they were: case and trailing blanks do not count
        {"SELECT NAME FROM ZQ_NAMES WHERE NAME = 'APPLE'", {"apple"}},
        {"SELECT NAME FROM ZQ_NAMES WHERE NAME = '上海 '", {"上海"}},
        {"SELECT NAME FROM ZQ_NAMES WHERE NAME LIKE 'ban%'", {"Banana"}},
        {"SELECT NAME FROM ZQ_NAMES WHERE NAME LIKE '%州' ORDER BY NAME", {"杭州", "衢州"}},
        {"SELECT NAME FROM ZQ_NAMES WHERE NAME IN ('CHERRY', '金华') ORDER BY NAME", {"金华", "cherry"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(rows(c.sql), c.expected);
    }
    // Texts that differ only in the case of their letters are one value, in an index too.
    exec("CREATE INDEX ZQ_NAMES_NAME ON ZQ_NAMES (NAME)");
    database().execute("INSERT INTO ZQ_NAMES (ID, NAME) VALUES (20, 'APPLE')");
    database().execute("INSERT INTO ZQ_NAMES (ID, NAME) VALUES (21, '杭州')");
    EXPECT_EQ(rows("SELECT COUNT(DISTINCT NAME) FROM ZQ_NAMES"), QStringList{"9"});
    EXPECT_EQ(rows("SELECT NAME, COUNT(*) FROM ZQ_NAMES GROUP BY NAME HAVING COUNT(*) > 1 ORDER BY NAME"),
              (QStringList{"杭州|2", "apple|2"}));
    EXPECT_EQ(rows("SELECT ID FROM ZQ_NAMES WHERE NAME = 'Apple' ORDER BY ID"), (QStringList{"7", "20"}));
    EXPECT_EQ(rows("SELECT NAME FROM ZQ_NAMES ORDER BY NAME, ID").mid(0, 3), (QStringList{"2号库", "杭州", "杭州"}));
}

INSTANTIATE_DB_SUITE(TextOrder);

// The same texts come back in the same order from both backends, the ASCII ones (which SQLite
// orders without ICU) among them.
TEST(TextOrderAcrossBackends, TheSameOrderOnBothBackends)
{
    REQUIRE_POSTGRES();
    QStringList texts = {"ab", "a b", "a-b", "a_b", "AB ", "ab1", "ab10", "ab9", "a", "", "档a", "档A", "a档", "档案",
                         "Z", "z9", "{x}", "~", "@home", "#1", "a\tb", "a\x01" "b", "1.5", "10", "-3", "2026-01-05",
                         "2026-01-05 09:30:00", "上海市", "上海", "上", "衢州市区", "WS-001", "ws-002", "(注)", "（注）"};
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i) {
        QString s;
        const int n = 1 + int(random.bounded(6));
        for (int k = 0; k < n; ++k)
            s += QChar(char16_t(0x20 + random.bounded(0x5F)));
        texts << s;
    }
    // One text of each case-insensitive value without its trailing blanks: ties would order as
    // they come.
    QStringList distinct;
    QSet<QString> seen;
    for (QString t : texts) {
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        if (!seen.contains(t.toLower())) {
            seen.insert(t.toLower());
            distinct << t;
        }
    }
    QList<QStringList> orders;
    for (db::Backend backend : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        const QString name = backend == db::Backend::SQLite ? QStringLiteral("OrderSQLite") : QStringLiteral("OrderPG");
        auto fixture = testsupport::TestDatabase::create(backend, name);
        fixture->exec("CREATE TABLE ZQ_TEXTS (ID INTEGER NOT NULL, T VARCHAR(80) NULL)");
        for (int i = 0; i < distinct.size(); ++i)
            fixture->database().execute("INSERT INTO ZQ_TEXTS (ID, T) VALUES (:I, :T)", {{"I", i}, {"T", distinct[i]}});
        db::Query q;
        q.setDatabaseName(name);
        q.sql().setText("SELECT T FROM ZQ_TEXTS ORDER BY T");
        q.open();
        QStringList order;
        for (q.first(); !q.eof(); q.next())
            order << q.field(0).asString();
        orders << order;
    }
    ASSERT_EQ(orders[0].size(), distinct.size());
    EXPECT_EQ(orders[0], orders[1]);
}

} // namespace
