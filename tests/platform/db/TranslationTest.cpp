// The system's SQL dialect, translated and run on each backend: every case checks the rows
// that come back, not the translated text.
#include "DbTestBase.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Errors.h"
#include "platform/db/Sql.h"

#include <QDate>

namespace {

// Feeds SQL in the system's dialect to a backend through the DbTest fixture and compares the rows
// that come back with fixed expectations. SetUp builds one small table whose four rows hold the
// nulls, blanks and times of day that the table of cases relies on, while the schema test creates
// its own tables. The separate TranslationText suite needs no database: it calls the text helpers
// directly and compares the strings they return. The parameterized tests run once for each backend
// named by the instantiation at the end.
class Translation : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the statements below would still run for a skipped backend.
        if (IsSkipped()) return;
        // The statement is itself dialect: bracketed names, an owner prefix, a blank before the
        // width, CLUSTERED and ON [PRIMARY]. If its translation breaks, every parameterized test
        // here fails in SetUp. P gets no value from the inserts below.
        exec("CREATE TABLE [dbo].[ZQ_T] ([ID] [varchar] (16) NOT NULL, NAME VARCHAR(20) NULL, D DATETIME NULL, "
             "N FLOAT NULL, M Money NULL, C CHAR(2) NULL, K INT NULL, P NUMERIC(6,2) NULL, "
             "CONSTRAINT [PK_ZQ_T] PRIMARY KEY CLUSTERED ([ID])) ON [PRIMARY]");
        struct R { const char *id; QVariant name; QVariant d; QVariant n; QVariant m; QVariant c; QVariant k; };
        // The two A01 rows share a day but not a time, 10:30 against midnight, which separates an
        // equal date from a date range. "beta " carries a trailing blank on purpose, and C01 has
        // only its key, so it answers the questions about nulls.
        const QList<R> data = {
            {"A0120090041", "Alpha", QDateTime(QDate(2026, 12, 21), QTime(10, 30)), 1.5, 12.25, QString("是"), 3},
            {"A0120090042", "beta ", QDateTime(QDate(2026, 12, 21), QTime(0, 0)), QVariant(), QVariant(), QString("否"), QVariant()},
            {"B01", QString("档案"), QDateTime(QDate(2009, 1, 5), QTime(8, 0)), 2.0, 0.0, QVariant(), 7},
            {"C01", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        };
        // Values are bound, not spliced into the text, so an empty QVariant arrives as NULL and
        // the Chinese text needs no quoting.
        for (const R &r : data)
            database().execute("INSERT INTO ZQ_T (ID, NAME, D, N, M, C, K) VALUES (:ID, :NAME, :D, :N, :M, :C, :K)",
                               {{"ID", QString(r.id)}, {"NAME", r.name}, {"D", r.d}, {"N", r.n}, {"M", r.m}, {"C", r.c}, {"K", r.k}});
    }
};

// One expected string stands for one row, with its columns joined by "|", so a list of two strings
// means two rows in that order.
struct Case {
    const char *sql;
    QStringList expected;
};

TEST_P(Translation, TableOfCases)
{
    // Laid out as style 111 prints it. The client's clock supplies this value and getdate() the
    // other, so both must be on the same day.
    const QString today = QDate::currentDate().toString("yyyy/MM/dd");
    // Stored times matter: D = '12/21/2026' means midnight, so it finds only A0120090042, and D <=
    // '2026-12-21' leaves out the 10:30 row. C01 drops out of date comparisons because its D is
    // null, until ISNULL(D,'') turns it into the empty text. For A0120090042, SubString(ID,8,4)
    // gives 0042, the larger of the two endings. NAME > 'ALPHA' excludes Alpha, which compares
    // equal without case, and 档案, which sorts before it, leaving only beta.
    const QList<Case> cases = {
        // dates: convert styles, server date, date literals against stored date-times
        {"SELECT convert(char(10),getdate(),111) As GDATE ", {today}},
        {"SELECT ID FROM ZQ_T WHERE convert(char(10), D, 111) = '2026/12/21' ORDER BY ID", {"A0120090041", "A0120090042"}},
        {"SELECT convert(char(7), D, 120) FROM ZQ_T WHERE ID = 'B01'", {"2009-01"}},
        {"SELECT convert(char(10), D, 23), convert(char(8), D, 112), convert(char(8), D, 108) FROM ZQ_T WHERE ID = 'B01'",
         {"2009-01-05|20090105|08:00:00"}},
        {"SELECT convert(varchar(10), D, 101) FROM ZQ_T WHERE ID = 'B01'", {"01/05/2009"}},
        {"SELECT ID FROM ZQ_T WHERE D >= '12/21/2026' ORDER BY ID", {"A0120090041", "A0120090042"}},
        {"SELECT ID FROM ZQ_T WHERE D = '12/21/2026'", {"A0120090042"}},
        {"SELECT ID FROM ZQ_T WHERE D <= '2026-12-21' ORDER BY ID", {"A0120090042", "B01"}},
        {"SELECT ID FROM ZQ_T WHERE D < '12/21/2026 10:30'", {"A0120090042", "B01"}},
        {"SELECT ID FROM ZQ_T WHERE D >= convert(datetime, '12/21/2026') ORDER BY ID", {"A0120090041", "A0120090042"}},
        {"SELECT ID FROM ZQ_T WHERE D = convert(datetime, convert(char(10), D, 111)) ORDER BY ID", {"A0120090042"}},
        {"SELECT Datepart(yy, D), Datepart(mm, D), Datepart(dd, D) FROM ZQ_T WHERE ID = 'B01'", {"2009|1|5"}},
        {"SELECT ID FROM ZQ_T WHERE 100 * Datepart(yy, D) + Datepart(mm, D) = 202612 ORDER BY ID", {"A0120090041", "A0120090042"}},
        {"SELECT ID FROM ZQ_T WHERE 10000 * EXTRACT(YEAR FROM D) + 100 * EXTRACT(MONTH FROM D) + EXTRACT(DAY FROM D) = 20090105", {"B01"}},
        {"SELECT ID FROM ZQ_T WHERE (ISNULL(D,'') = '')", {"C01"}},
        // ISNULL, SUBSTRING, MID, TOP, concatenation
        {"SELECT ID FROM ZQ_T WHERE ISNULL(N,0) = 0 ORDER BY ID", {"A0120090042", "C01"}},
        {"SELECT ISNULL(NAME, '无') FROM ZQ_T WHERE ID = 'C01'", {"无"}},
        {"SELECT MAX(SubString(ID,8,4)) From ZQ_T WHERE SubString(ID,4,4) = '2009' AND SubString(ID,1,3) = 'A01'", {"0042"}},
        {"SELECT MAX(MID(ID,8,4)) From ZQ_T WHERE MID(ID,1,3) = 'A01'", {"0042"}},
        {"SELECT ID FROM ZQ_T WHERE SUBSTRING(ID FROM 1 FOR 3) = 'b01'", {"B01"}},
        {"SELECT ID FROM ZQ_T WHERE SUBSTRING(ID,1,3) IN (SELECT ID FROM ZQ_T WHERE K = 7)", {"B01"}},
        {"SELECT TOP 2 ID FROM ZQ_T ORDER BY ID DESC", {"C01", "B01"}},
        {"SELECT ID + '-' + NAME FROM ZQ_T WHERE ID = 'B01'", {"B01-档案"}},
        {"SELECT SubString(ID,1,1) + SubString(ID,2,2) FROM ZQ_T WHERE ID = 'B01'", {"B01"}},
        {"SELECT LEN(NAME) FROM ZQ_T WHERE ID = 'A0120090042'", {"4"}},
        // text semantics: case, trailing blanks, LIKE, identifiers
        {"SELECT ID FROM ZQ_T WHERE NAME = 'ALPHA'", {"A0120090041"}},
        {"SELECT ID FROM ZQ_T WHERE NAME = 'alpha   '", {"A0120090041"}},
        {"SELECT ID FROM ZQ_T WHERE NAME = 'beta'", {"A0120090042"}},
        {"SELECT ID FROM ZQ_T WHERE name Like 'AL%'", {"A0120090041"}},
        {"SELECT ID FROM ZQ_T WHERE NAME LIKE '%案'", {"B01"}},
        {"SELECT [id] FROM [dbo].[zq_t] WHERE [Id] = 'b01'", {"B01"}},
        {"SELECT ID FROM ZQ_T WHERE C = '是'", {"A0120090041"}},
        {"SELECT NAME FROM ZQ_T WHERE NAME IS NOT NULL ORDER BY NAME", {"档案", "Alpha", "beta"}},   // Chinese first
        {"SELECT ID FROM ZQ_T WHERE NAME > 'ALPHA' AND NAME < 'C' ", {"A0120090042"}},
        {"SELECT ID FROM ZQ_T WHERE ID IN ('b01', 'c01 ') ORDER BY ID", {"B01", "C01"}},
        // numbers
        {"SELECT M, N FROM ZQ_T WHERE ID = 'A0120090041'", {"12.25|1.5"}},
        {"SELECT Count(ID) FROM ZQ_T", {"4"}},
        {"SELECT ID FROM ZQ_T WHERE K = '7'", {"B01"}},
        {"SELECT convert(int, '12') + 1", {"13"}},
        // comments and quotes are left alone
        {"SELECT ID /* getdate() */ FROM ZQ_T -- TOP 1\n WHERE NAME = 'it''s' OR ID = 'B01'", {"B01"}},
    };
    for (const Case &c : cases) {
        // Names the statement in any failure reported during this turn of the loop, since all
        // cases share the same assertion.
        SCOPED_TRACE(c.sql);
        try {
            // The streamed part is evaluated only when the comparison fails, so a passing case
            // does not translate the statement a second time for the message.
            EXPECT_EQ(rows(c.sql), c.expected) << db::translateSql(c.sql, GetParam()).toStdString();
        } catch (const core::Error &e) {
            // Catching the error here records a failure and moves on, so one statement the backend
            // refuses does not hide the results of the cases after it.
            ADD_FAILURE() << e.what() << "\n" << db::translateSql(c.sql, GetParam()).toStdString();
        }
    }
}

// The parent table comes first because the foreign key of the second one refers to it. The inserts
// then leave columns out so that defaults show, and the two refused statements at the end need the
// parent row with COMPOSE_ID 1.
TEST_P(Translation, SchemaStatements)
{
    // defaults that call getdate(), named keys and foreign keys, plain indexes, the system's types
    exec("CREATE TABLE SYS_COMPOSE_TABLE (COMPOSE_ID INTEGER NOT NULL, COMPOSE_NAME VARCHAR(20) NOT NULL, "
         "CONSTRAINT PK_SYS_COMPOSE_TABLE PRIMARY KEY (COMPOSE_ID))");
    // The two date defaults differ: CREATE_DATE passes getdate() through a ten-character text and
    // back, which cuts it to midnight, while STAMP keeps the time of day. The checks below depend
    // on that difference.
    exec("CREATE TABLE dbo.SYS_PROGRAM_TABLE (COMPOSE_ID INTEGER NOT NULL, PROGRAM_ID INT NOT NULL, "
         "ADD_RIGHT CHAR(2) NULL DEFAULT ('否'), FLAG bit NULL, PIC image NULL, NOTE text NULL, RATE NUMERIC(6,2) NULL, "
         "CREATE_DATE DATETIME NULL DEFAULT (convert(datetime,convert(char(10),getdate(),111))), "
         "STAMP DATETIME NULL DEFAULT getdate(), "
         "CONSTRAINT PK_SYS_PROGRAM_TABLE PRIMARY KEY (COMPOSE_ID, PROGRAM_ID), "
         "CONSTRAINT FK_SYS_PROGRAM_TABLE_COMPOSE_ID FOREIGN KEY (COMPOSE_ID) REFERENCES SYS_COMPOSE_TABLE (COMPOSE_ID))");
    exec("CREATE INDEX SYS_PROGRAM_TABLE_INDEX ON SYS_PROGRAM_TABLE (PROGRAM_ID, COMPOSE_ID)");
    // Four bytes wide, and added after creation, so the limit has to be enforced for a column that
    // CREATE TABLE never saw.
    exec("ALTER TABLE SYS_COMPOSE_TABLE ADD NOTE VARCHAR(4) NULL");
    exec("INSERT INTO SYS_COMPOSE_TABLE (COMPOSE_ID, COMPOSE_NAME) VALUES (1, '档案管理')");
    // ADD_RIGHT, CREATE_DATE and STAMP are left out so that their defaults fill them.
    exec("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID, FLAG, RATE) VALUES (1, 1, 1, 2.5)");
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // CREATE_DATE is expected as a bare date because its time is midnight; a default that kept the
    // time would fail here.
    EXPECT_EQ(rows("SELECT ADD_RIGHT, CREATE_DATE, FLAG, RATE FROM SYS_PROGRAM_TABLE"),
              QStringList{QString("否|%1|1|2.5").arg(today)});
    auto q = query("SELECT * FROM SYS_PROGRAM_TABLE");
    q->open();
    EXPECT_EQ(q->fieldByName("STAMP").asDateTime().date(), QDate::currentDate());
    // A midnight value would mean the default lost its time. The second condition lets the check
    // pass during the first hour of the day, when a true stamp could be exactly 00:00.
    EXPECT_TRUE(q->fieldByName("STAMP").asDateTime().time() != QTime(0, 0) || QTime::currentTime().hour() == 0);
    EXPECT_EQ(q->fieldByName("PIC").dataType(), db::ftBlob);
    EXPECT_EQ(q->fieldByName("CREATE_DATE").dataType(), db::ftDateTime);
    q->close();
    // the foreign key holds; the added column refuses what does not fit
    try {
        // No parent row has COMPOSE_ID 9, so the insert must throw; the next line is reached only
        // if the key was ignored.
        exec("INSERT INTO SYS_PROGRAM_TABLE (COMPOSE_ID, PROGRAM_ID) VALUES (9, 1)");
        ADD_FAILURE() << "foreign key not enforced";
    } catch (const core::EngineError &e) {
        EXPECT_EQ(db::engineCode(e), core::engine::ForeignKeyViolation);
    }
    try {
        // Three Chinese characters take six bytes in GBK, over the limit of four. A limit counted
        // in characters would let them in.
        exec("UPDATE SYS_COMPOSE_TABLE SET NOTE = '档案管' WHERE COMPOSE_ID = 1");
        ADD_FAILURE() << "width not enforced on an added column";
    } catch (const core::EngineError &e) {
        EXPECT_EQ(db::engineCode(e), core::engine::ValueTooLarge);
    }
    exec("DROP TABLE SYS_PROGRAM_TABLE");
    // The name is compared without case because a backend may fold the names of its tables.
    EXPECT_FALSE(database().tableNames().contains("SYS_PROGRAM_TABLE", Qt::CaseInsensitive));
}

TEST(TranslationText, TokensKeepQuotedTextAndParameters)
{
    // A colon inside single quotes, double quotes or a comment starts no parameter, and neither
    // does the :: of a cast. A name used twice is listed once, at its first place, so :A and :b
    // give A, b.
    EXPECT_EQ(db::parameterNames("SELECT ':A', \"x:y\" FROM T WHERE A = :A AND B = :b -- :C\n AND C = :A AND D::text = 'x'"),
              (QStringList{"A", "b"}));
    QStringList order;
    // Each parameter becomes one question mark and its name goes into the list at the same
    // position, which lets a caller bind by position. OLD_A stays whole and is not taken for A.
    EXPECT_EQ(db::positionalParameters("UPDATE T SET A = :A WHERE B = ':B' AND C = :OLD_A", &order),
              QString("UPDATE T SET A = ? WHERE B = ':B' AND C = ?"));
    EXPECT_EQ(order, (QStringList{"A", "OLD_A"}));
    EXPECT_EQ(db::quoteLiteral("it's"), QString("'it''s'"));
    EXPECT_EQ(db::dateLiteral(QDate(2026, 12, 21)), QString("'2026-12-21'"));
    // The owner prefix and the alias are dropped. With two tables in FROM there is no single one,
    // and the result is empty.
    EXPECT_EQ(db::singleTable("SELECT  *  FROM  dbo.ZQ_T A WHERE X = 1"), QString("ZQ_T"));
    EXPECT_EQ(db::singleTable("SELECT A.*, B.X FROM T A, U B WHERE A.K = B.K"), QString());
    // Tables inside IN and EXISTS subqueries and after JOIN are collected too, in the order they
    // appear.
    EXPECT_EQ(db::tablesOf("SELECT A.*, B.X FROM T A, dbo.U B WHERE A.K IN (SELECT K FROM V) AND EXISTS (SELECT 1 FROM W JOIN X ON 1=1)"),
              (QStringList{"T", "U", "V", "W", "X"}));
    // A share of the rows cannot be translated: an error, never the first n rows.
    for (const db::Backend backend : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        EXPECT_THROW(db::translateSql("SELECT TOP 10 PERCENT ID FROM T ORDER BY ID", backend), core::DatabaseError);
        EXPECT_THROW(db::translateSql("SELECT DISTINCT TOP (5) PERCENT ID FROM T", backend), core::DatabaseError);
        // simplified() folds runs of blanks, so the check covers the words and not their spacing.
        EXPECT_EQ(db::translateSql("SELECT TOP 10 ID FROM T", backend).simplified(), QString("SELECT ID FROM T LIMIT 10"));
    }
    // The closing order goes where it decides nothing but the order of the rows.
    const struct {
        // Only an ORDER BY that closes the outermost statement is removed. It stays when LIMIT,
        // OFFSET or FOR UPDATE follows it or DISTINCT ON depends on it. The same words inside a
        // window, a subquery, a literal, a comment or a bracketed name do not count as the closing
        // order.
        const char *sql, *without;
    } orders[] = {
        {"SELECT * FROM T WHERE A = :A ORDER BY A, 'x) ORDER BY'", "SELECT * FROM T WHERE A = :A"},
        {"SELECT ID, ROW_NUMBER() OVER (ORDER BY ID) FROM T order  by ID DESC;", "SELECT ID, ROW_NUMBER() OVER (ORDER BY ID) FROM T"},
        {"SELECT * FROM (SELECT * FROM T ORDER BY A LIMIT 3) X", "SELECT * FROM (SELECT * FROM T ORDER BY A LIMIT 3) X"},
        {"SELECT * FROM T ORDER BY A LIMIT 10", "SELECT * FROM T ORDER BY A LIMIT 10"},
        {"SELECT * FROM T ORDER BY A OFFSET 5", "SELECT * FROM T ORDER BY A OFFSET 5"},
        {"SELECT * FROM T ORDER BY A FOR UPDATE", "SELECT * FROM T ORDER BY A FOR UPDATE"},
        {"SELECT DISTINCT ON (A) A, B FROM T ORDER BY A, B", "SELECT DISTINCT ON (A) A, B FROM T ORDER BY A, B"},
        {"SELECT * FROM T -- ORDER BY A", "SELECT * FROM T -- ORDER BY A"},
        {"SELECT [ORDER] FROM T", "SELECT [ORDER] FROM T"},
    };
    for (const auto &o : orders)
        EXPECT_EQ(db::withoutOrderBy(o.sql), QString(o.without)) << o.sql;
    // Literals compared with a column are written as dates when they read as the system's dates:
    // 'M/D/YYYY' with an optional time, or an ISO date at midnight; anything else stays a text.
    const struct {
        // Month comes first, so 1/2/2026 is written 2026-01-02. Month 13 and February 30 are no
        // dates and stay as they are, as do two-digit years, minutes of one digit and the
        // full-width digit. An ISO text loses its time only at midnight: 00:01 is left alone. A
        // trailing blank costs the literal its reading as a date, and only the blank is dropped.
        const char *literal, *written;
    } dates[] = {
        {"12/21/2026", "2026-12-21"}, {"1/2/2026", "2026-01-02"}, {"12/21/2026 9:30", "2026-12-21 09:30:00"},
        {"12/21/2026 09:30:15", "2026-12-21 09:30:15"}, {"12/21/2026 0:00", "2026-12-21"},
        {"2026-12-21 00:00", "2026-12-21"}, {"2026-12-21T00:00:00", "2026-12-21"}, {"2026-12-21 00:00:00.000", "2026-12-21"},
        {"13/21/2026", "13/21/2026"}, {"2/30/2026", "2/30/2026"}, {"123/1/2026", "123/1/2026"}, {"12/21/26", "12/21/26"},
        {"12/21/20266", "12/21/20266"}, {"12/21/2026 ", "12/21/2026"}, {"12/21/2026 9", "12/21/2026 9"},
        {"12/21/2026 9:3", "12/21/2026 9:3"}, {"12/21/2026 9:30:1", "12/21/2026 9:30:1"}, {"12/21/2026 9:300", "12/21/2026 9:300"},
        {"2026-12-21 00:01", "2026-12-21 00:01"}, {"2026-12-21 00:00:00.", "2026-12-21 00:00:00."},
        {"2026-12-21 00:00:00.01", "2026-12-21 00:00:00.01"}, {"2026-12-21 00:00:0", "2026-12-21 00:00:0"},
        {"2026-1-21 00:00", "2026-1-21 00:00"}, {"2026-12-21", "2026-12-21"}, {"2026-02-30 00:00", "2026-02-30 00:00"},
        {"１2/21/2026", "１2/21/2026"}, {"a12/21/2026", "a12/21/2026"},
    };
    for (const auto &d : dates) {
        const QString sql = db::translateSql(QString("SELECT ID FROM T WHERE D = '%1'").arg(QString::fromUtf8(d.literal)),
                                             db::Backend::SQLite);
        EXPECT_EQ(sql, QString("SELECT ID FROM T WHERE D = '%1'").arg(QString::fromUtf8(d.written))) << d.literal;
    }
    // A statement about a whole database is reported by its kind along with its operands. The
    // target keeps its colon, :PATH, because it is still a parameter whose value is not known
    // here.
    const db::Translation create = db::translate("create database DossaroDataBase", db::Backend::SQLite);
    EXPECT_EQ(create.kind, db::Translation::CreateDatabase);
    EXPECT_EQ(create.databaseName, QString("DossaroDataBase"));
    const db::Translation backup = db::translate("BACKUP DATABASE [DossaroDataBase] TO DISK = :PATH", db::Backend::SQLite);
    EXPECT_EQ(backup.kind, db::Translation::BackupDatabase);
    EXPECT_EQ(backup.target, QString(":PATH"));
}

} // namespace

INSTANTIATE_DB_SUITE(Translation);
