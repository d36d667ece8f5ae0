// The order of texts on both backends: Chinese names by their pinyin, as dictionaries and
// spreadsheets sort them, case-insensitive, the same order on SQLite and PostgreSQL; '=', LIKE
// and DISTINCT find texts equal as before (but for the case of their letters and trailing blanks).
#include "DbTestBase.h"

#include "tests/support/DbFixtures.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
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

// The same texts come back in the same order from both backends: place and person names,
// Latin letters of both cases, digits, blanks, empty texts, Chinese and Latin mixed, and texts
// of other scripts and signs that GBK holds (which SQLite hands to ICU whole), the ASCII and Chinese ones
// (which SQLite orders by its table of ranks) among them.
TEST(TextOrderAcrossBackends, TheSameOrderOnBothBackends)
{
    REQUIRE_POSTGRES();
    QStringList texts = {
        // places and people, polyphonic characters among them (长沙 chang, 厦门 xia), and the words
        // weighed as one (重庆 chong but 重复 zhong, 沈阳, 藏文)
        "上海", "杭州", "绍兴", "衢州", "金华", "长沙", "重庆", "重复", "重庆市", "沈阳", "沈从文", "藏文", "西藏", "厦门", "北京市", "北京", "南京路 1 号", "张伟", "王芳",
        "李娜", "刘洋", "陈静", "欧阳修", "司马光", "诸葛亮", "单田芳", "曾国藩", "乐嘉", "张三丰", "张 三",
        // Latin, digits, blanks, empty
        "ab", "a b", "a-b", "a_b", "AB ", "ab1", "ab10", "ab9", "a", "", " ", "  x", "Z", "z9", "{x}", "~", "@home", "#1",
        "a\tb", "a\x01" "b", "1.5", "10", "-3", "007", "2026-01-05", "2026-01-05 09:30:00", "WS-001", "ws-002",
        // mixed
        "档a", "档A", "a档", "档案", "上海市", "上", "衢州市区", "(注)", "（注）", "第3卷", "第10卷", "A区", "b区", "X光片",
        "王小明Tom", "Tom王小明",
        // other scripts and signs: full-width, kana, Greek, accents, circled and bopomofo
        "ＡＢＣ", "ａｂｃ", "１２３", "「甲」", "《乙》", "〇号", "　丙", "かな", "カナ", "αβ", "Ωmega", "café", "émile",
        "①号", "※", "25℃", "丂", "龥", "ㄅㄆ"};
    QRandomGenerator random(7);
    const QString common = QString::fromUtf8("张王李赵刘陈杨黄周吴的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会");
    const QString signs = QString::fromUtf8("Aa1 -_.，。ＡāéΩかカ①〇");
    const auto from = [&random](const QString &chars) { return chars.at(int(random.bounded(chars.size()))); };
    const auto pick = [&]() -> QChar {
        switch (random.bounded(4)) {
        case 0: return QChar(char16_t(0x20 + random.bounded(0x5F)));                  // ASCII
        case 1: return QChar(char16_t(0x4E00 + random.bounded(0x9FA6 - 0x4E00)));   // the ideographs of GBK
        case 2: return from(common);
        default: return from(signs);
        }
    };
    for (int i = 0; i < 400; ++i) {
        QString s;
        const int n = 1 + int(random.bounded(6));
        for (int k = 0; k < n; ++k) s += pick();
        texts << s;
    }
    // One text of each case-insensitive value without its trailing blanks (ties would order as
    // they come), and a NULL.
    QStringList distinct;
    QSet<QString> seen;
    for (QString t : texts) {
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        if (!seen.contains(t.toLower())) {
            seen.insert(t.toLower());
            distinct << t;
        }
    }
    distinct << QString();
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
            order << (q.field(0).isNull() ? QStringLiteral("<NULL>") : q.field(0).asString());
        orders << order;
    }
    ASSERT_EQ(orders[0].size(), distinct.size());
    // NULL is not a text: the backends put it at either end (SQLite first, PostgreSQL last)
    EXPECT_EQ(orders[0].first(), QStringLiteral("<NULL>"));
    EXPECT_EQ(orders[1].last(), QStringLiteral("<NULL>"));
    orders[0].removeFirst();
    orders[1].removeLast();
    EXPECT_EQ(orders[0], orders[1]);
    for (int i = 0; i < std::min(orders[0].size(), orders[1].size()); ++i)
        if (orders[0][i] != orders[1][i]) {
            ADD_FAILURE() << "first difference at " << i << ": " << orders[0][i].toStdString() << " / " << orders[1][i].toStdString();
            break;
        }
    // the names of the issue, by pinyin
    QStringList places;
    for (const QString &t : orders[0])
        if (QStringList{"上海", "杭州", "绍兴", "衢州", "金华"}.contains(t)) places << t;
    EXPECT_EQ(places, (QStringList{"杭州", "金华", "衢州", "上海", "绍兴"}));
}

// A PostgreSQL server built without ICU has no "zh-x-icu": the archive database gets a collation
// of that name from the server's own locale, and the log says so; its tables are made and sorted.
TEST(TextOrderWithoutIcu, ThePostgresDatabaseSortsByTheServersLocaleAndSaysSo)
{
    REQUIRE_POSTGRES();
    auto fixture = testsupport::TestDatabase::create(db::Backend::PostgreSQL);
    {
        QSqlQuery drop(fixture->database().connection());
        ASSERT_TRUE(drop.exec(QStringLiteral("DROP COLLATION pg_catalog.\"zh-x-icu\""))) << drop.lastError().text().toStdString();
    }
    testing::internal::CaptureStderr();
    auto again = fixture->connectAgain(QStringLiteral("WithoutIcu"));
    auto third = fixture->connectAgain(QStringLiteral("WithoutIcuAgain"));
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(log.count(QStringLiteral("数据库服务器没有ICU的中文排序规则zh-x-icu：列表的文字按服务器的排序规则")), 2) << log.toStdString();
    again->execute("CREATE TABLE ZQ_NAMES (ID INTEGER NOT NULL, NAME VARCHAR(40) NULL)");
    int id = 0;
    for (const char *name : {"绍兴", "上海", "Banana", "apple", "2号库"})
        again->execute("INSERT INTO ZQ_NAMES (ID, NAME) VALUES (:I, :N)", {{"I", ++id}, {"N", QString::fromUtf8(name)}});
    db::Query q;
    q.setDatabaseName(QStringLiteral("WithoutIcuAgain"));
    q.sql().setText("SELECT NAME FROM ZQ_NAMES WHERE NAME <> 'APPLE' ORDER BY UPPER(NAME)");
    q.open();
    QStringList order;
    for (q.first(); !q.eof(); q.next()) order << q.field(0).asString();
    // the throwaway server's locale is C.UTF-8: code points, case-insensitive
    EXPECT_EQ(order, (QStringList{"2号库", "Banana", "上海", "绍兴"}));
}

} // namespace
