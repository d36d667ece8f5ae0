// The application exception handler: mapped engine errors, unmapped ones, conversion errors,
// the silent abort, and database errors raised for real on both backends.
#include "lib/ExceptUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::Responder;

// gtest finds PrintTo by argument-dependent lookup, which for QString searches the global
// namespace, so this function must stay outside the unnamed one below. Without it a failed
// comparison would not print the string as readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Installs AppException for one test.
struct HandlerScope {
    // The destructor takes the handler out again even when an ASSERT leaves the test early, so the
    // next test does not inherit it.
    HandlerScope() { InstallAppExceptionHandler(); }
    ~HandlerScope() { ui::setExceptionHandler({}); }
};

// Runs fn from a button click, so that what it raises travels the event loop's hook.
void clickThatRaises(const std::function<void()> &fn)
{
    // mouseClick delivers the events before it returns, so the handler has finished by then.
    // Callers can check the boxes right away, and fn may refer to their local variables.
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, fn);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
}

// The helper takes the native number before the message, while entry() takes it last. The
// resulting error holds exactly one entry.
core::EngineError engineError(quint16 code, qint32 native, const QString &message)
{
    return core::EngineError({core::engine::entry(code, message, native)});
}

} // namespace

TEST(AppException, MappedEngineErrorsShowOneWarning)
{
    struct Case { quint16 code; const char *message; };
    const Case cases[] = {
        {core::engine::ForeignKeyViolation, "其它的数据库表中存在对该纪录的引用,纪录不能删除"},
        {core::engine::CannotOpen, "数据库打开过程发生错误"},
        {core::engine::KeyViolation, "数据库主键重复"},
        {core::engine::RecordChanged, "数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据"},
        {core::engine::ValueTooLarge, "数据太大,不能保存数据"},
        {core::engine::ObjectInUse, "有未关闭的数据表"},
    };
    HandlerScope scope;
    // A new Responder per case makes shown() count the boxes of that case alone.
    for (const Case &c : cases) {
        Responder r;
        r.message(ui::mrOk, QString::fromUtf8(c.message));
        // The native number 0 matters: KeyViolation with 0 gives the mapped text in one box, but
        // with 2627, in a later test, it gives the general warning and a detail box.
        clickThatRaises([&] { throw engineError(c.code, 0, "server text"); });
        ASSERT_EQ(r.shown().size(), 1) << c.message;
        EXPECT_EQ(r.shown()[0].caption, QStringLiteral("提示信息"));
        EXPECT_EQ(r.shown()[0].icon, ui::MessageIcon::Warning);
    }
}

// A failure of the connection says why: lost and open again, or the server full (with the
// server's own reason, in either of its languages, after the step's text); other failures keep
// the step's text alone.
TEST(AppException, ConnectionFailuresSayWhy)
{
    const QString full = QStringLiteral("数据库服务器的连接已满（请管理员增加它的max_connections）：");
    // raiseConnectionRefused reports by throwing, so the lambda catches the error and returns it
    // as a value. The table can then use one error twice: thrown to the handler and passed to
    // DatabaseFailureText.
    auto refused = [](const QString &reason) {
        try {
            db::raiseConnectionRefused(reason);
        } catch (const core::EngineError &e) {
            return e;
        }
        // Reached if nothing was thrown. An error without entries matches none of the texts
        // expected below, so the case would fail visibly.
        return core::EngineError({});
    };
    // shown is the text of the handler's box, and step is what DatabaseFailureText makes of the
    // same error for a failed saving step. For the reason in down, which does not speak of a full
    // server, both stay plain and the reason is left out.
    struct Case { core::EngineError error; QString shown; QString step; };
    const QString english = QStringLiteral("FATAL:  sorry, too many clients already");
    const QString chinese = QStringLiteral("致命错误:  对不起, 已经有太多的客户");
    const QString down = QStringLiteral("could not connect to server: Connection refused");
    const Case cases[] = {
        {engineError(core::engine::ConnectionLost, 0, "server closed the connection"), ConnectionLostText(),
         QStringLiteral("数据保存过程发生错误\r\n") + ConnectionLostText()},
        {refused(english), QStringLiteral("数据库打开过程发生错误\r\n") + full + english,
         QStringLiteral("数据保存过程发生错误\r\n") + full + english},
        {refused(chinese), QStringLiteral("数据库打开过程发生错误\r\n") + full + chinese,
         QStringLiteral("数据保存过程发生错误\r\n") + full + chinese},
        {refused(down), QStringLiteral("数据库打开过程发生错误"), QStringLiteral("数据保存过程发生错误")},
        {engineError(core::engine::KeyViolation, 0, "duplicate"), QStringLiteral("数据库主键重复"),
         QStringLiteral("数据保存过程发生错误")},
    };
    HandlerScope scope;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        Responder r;
        r.message(ui::mrOk, c.shown);
        // throw copies the error, so the table's entry is still intact for DatabaseFailureText
        // below.
        clickThatRaises([&] { throw c.error; });
        EXPECT_EQ(r.shown().size(), 1);
        EXPECT_EQ(DatabaseFailureText(c.error, QStringLiteral("数据保存过程发生错误")), c.step);
    }
    // An exception that is no engine error adds nothing to the step's text.
    EXPECT_EQ(DatabaseFailureText(std::runtime_error("x"), QStringLiteral("步骤")), QStringLiteral("步骤"));
}

TEST(AppException, UnmappedEngineErrorShowsWarningThenDetail)
{
    HandlerScope scope;
    struct Case { quint16 code; qint32 native; };
    // An unknown code, and a mapped code with a native error number.
    const Case cases[] = {{core::engine::General, 207}, {core::engine::KeyViolation, 2627}};
    // The detail box prints the code whole, then its high and low byte, then the native number. A
    // code of 0x0102, for example, would begin with 258,1,2. The second case shows that a native
    // number other than 0 turns off the mapped text.
    for (const Case &c : cases) {
        Responder r;
        r.message(ui::mrOk, QStringLiteral("数据库操作错误"))
            .message(ui::mrOk, QStringLiteral("EDBEngineError:ErrorCode: (%1,%2,%3,%4)\tInvalid column name 'X'.\r")
                                   .arg(c.code).arg(c.code >> 8).arg(c.code & 0xFF).arg(c.native));
        clickThatRaises([&] { throw engineError(c.code, c.native, "Invalid column name 'X'."); });
        ASSERT_EQ(r.shown().size(), 2);
        EXPECT_EQ(r.shown()[1].caption, QStringLiteral("错误信息"));
        EXPECT_EQ(r.shown()[1].icon, ui::MessageIcon::Error);
    }
    // An engine error without entries goes straight to the error box.
    Responder r;
    // Without entries there is no code to print, so the general warning is skipped and the text
    // ends after the tab. The error's own message "nothing" does not appear.
    r.message(ui::mrOk, QStringLiteral("EDBEngineError:ErrorCode:\t"));
    clickThatRaises([] { throw core::EngineError({}, "nothing"); });
    EXPECT_EQ(r.shown().size(), 1);
}

TEST(AppException, OtherExceptionsByClass)
{
    HandlerScope scope;
    const QString oldSeparator = DateSeparator;
    // The expected date hint contains the separator, so the test fixes it instead of relying on
    // what an earlier test left.
    DateSeparator = QStringLiteral("-");
    struct Case { std::function<void()> raise; const char *text; ui::MessageIcon icon; const char *caption; };
    // Conversion errors give a warning without a class name, and the remaining classes here give
    // an error box that begins with one. Conversion errors share one class, so their message
    // decides: a bad date or format gets its own Chinese text, while the integer message passes
    // unchanged. Month 13 makes StrToDate raise the date error.
    const Case cases[] = {
        {[] { StrToDate(QStringLiteral("2008-13-45")); }, "请按格式YYYY-MM-DD 输入日期", ui::MessageIcon::Warning, "提示信息"},
        {[] { throw core::ConvertError("Format '%d' invalid or incompatible with argument"); },
         "指定的格式与参数类型不匹配!", ui::MessageIcon::Warning, "提示信息"},
        {[] { throw core::ConvertError("'abc' is not a valid integer value"); },
         "'abc' is not a valid integer value", ui::MessageIcon::Warning, "提示信息"},
        {[] { throw core::RangeError("Range check error"); }, "ERangeError:Range check error", ui::MessageIcon::Error, "错误信息"},
        {[] { throw core::DatabaseError("Field 'X' not found"); }, "EDatabaseError:Field 'X' not found",
         ui::MessageIcon::Error, "错误信息"},
        {[] { throw core::InvalidOperation("Cannot focus a disabled window"); },
         "EInvalidOperation:Cannot focus a disabled window", ui::MessageIcon::Error, "错误信息"},
        {[] { throw std::runtime_error("boom"); }, "std::runtime_error:boom", ui::MessageIcon::Error, "错误信息"},
    };
    for (const Case &c : cases) {
        Responder r;
        r.message(ui::mrOk, QString::fromUtf8(c.text));
        clickThatRaises(c.raise);
        ASSERT_EQ(r.shown().size(), 1) << c.text;
        EXPECT_EQ(r.shown()[0].icon, c.icon) << c.text;
        EXPECT_EQ(r.shown()[0].caption, QString::fromUtf8(c.caption));
    }
    // With "/" as separator the hint has to change from YYYY-MM-DD to YYYY/MM/DD, which shows that
    // it is built when the error is reported.
    DateSeparator = QStringLiteral("/");
    Responder r;
    r.message(ui::mrOk, QStringLiteral("请按格式YYYY/MM/DD 输入日期"));
    // The handler is called directly, with no sender and no event loop, and has to give the same
    // kind of hint.
    AppException(nullptr, core::ConvertError("'x' is not a valid date"));
    DateSeparator = oldSeparator;
}

TEST(AppException, SilentAbortShowsNothing)
{
    HandlerScope scope;
    Responder r;
    // The abort is tried on both ways into the handler, through a click and by a direct call, with
    // no answer scripted for either.
    clickThatRaises([] { throw core::Abort(); });
    AppException(nullptr, core::Abort());
    EXPECT_TRUE(r.shown().isEmpty());
    // The next error after an abort is reported normally.
    r.message(ui::mrOk, QStringLiteral("ERangeError:x"));
    AppException(nullptr, core::RangeError("x"));
    EXPECT_EQ(r.shown().size(), 1);
}

// ---- database errors raised for real

class RealDatabaseErrors : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        // The SQLite runs need no server, so the check applies to PostgreSQL alone.
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        fixture = testsupport::TestDatabase::create(GetParam());
        // The tables are kept to what the errors need: a primary key to repeat, a NAME narrow
        // enough to overflow, and a child row that refers to parent 'A'.
        fixture->exec("CREATE TABLE PARENT_T (ID VARCHAR(10) NOT NULL PRIMARY KEY, NAME VARCHAR(4))");
        fixture->exec("CREATE TABLE CHILD_T (CID INT NOT NULL PRIMARY KEY, PID VARCHAR(10) NOT NULL "
                      "REFERENCES PARENT_T (ID))");
        fixture->exec("INSERT INTO PARENT_T (ID, NAME) VALUES ('A', 'ab')");
        fixture->exec("INSERT INTO CHILD_T (CID, PID) VALUES (1, 'A')");
    }
    void TearDown() override { fixture.reset(); }

    // The statement raised for real, through the event loop to the handler; the boxes shown.
    QStringList reported(const std::function<void()> &fn)
    {
        // The handler is installed for this one call. Comparing the returned list checks the
        // number of boxes as well as their text, so an unexpected second box fails the test.
        HandlerScope scope;
        Responder r;
        r.setLenient(true);
        clickThatRaises(fn);
        return r.messageTexts();
    }

    // Being static, it can be called from lambdas that capture nothing. It reaches the database by
    // its registered name through db::Query, whereas the fixture's exec prepares the tables.
    static void exec(const QString &sql)
    {
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        q.sql().setText(sql);
        q.execSql();
    }

    std::unique_ptr<testsupport::TestDatabase> fixture;
};

TEST_P(RealDatabaseErrors, EachMappedConditionShowsItsText)
{
    // SetUp has already inserted 'A', so this repeats the primary key.
    EXPECT_EQ(reported([] { exec("INSERT INTO PARENT_T (ID, NAME) VALUES ('A', 'x')"); }),
              QStringList{QStringLiteral("数据库主键重复")});
    EXPECT_EQ(reported([] { exec("DELETE FROM PARENT_T WHERE ID = 'A'"); }),
              QStringList{QStringLiteral("其它的数据库表中存在对该纪录的引用,纪录不能删除")});
    // A child without a parent breaks the same foreign key as deleting a parent in use, so both
    // conditions share one text, although nothing is deleted here.
    EXPECT_EQ(reported([] { exec("INSERT INTO CHILD_T (CID, PID) VALUES (2, 'NONE')"); }),
              QStringList{QStringLiteral("其它的数据库表中存在对该纪录的引用,纪录不能删除")});
    // Four characters fill a VARCHAR(4) if characters are counted. The expected error depends on
    // counting bytes: in GBK these four take eight.
    EXPECT_EQ(reported([] { exec("UPDATE PARENT_T SET NAME = '档案名称' WHERE ID = 'A'"); }),
              QStringList{QStringLiteral("数据太大,不能保存数据")});
    EXPECT_EQ(reported([] { OpenSql(DossaroSQLDataBase, "SELECT * FROM NO_SUCH_TABLE"); }),
              QStringList{QStringLiteral("数据库打开过程发生错误")});

    // A row that another user deleted meanwhile.
    auto other = fixture->connectAgain("OtherUserDataBase");
    EXPECT_EQ(reported([&] {
                  db::Query q;
                  q.setDatabaseName(DossaroSQLDataBase);
                  // The query has to be live, because the edit below goes through its own row and
                  // not through a separate UPDATE.
                  q.setRequestLive(true);
                  q.sql().setText("SELECT ID, NAME FROM PARENT_T");
                  q.open();
                  q.recordCount();   // every row read: no statement of ours is left open
                  other->execute("INSERT INTO PARENT_T (ID, NAME) VALUES ('B', 'b')");
                  q.edit();
                  q.fieldByName("NAME").setAsString("zz");
                  // The child rows go first, since the foreign key would otherwise stop the
                  // deletion of 'A'.
                  other->execute("DELETE FROM CHILD_T");
                  other->execute("DELETE FROM PARENT_T WHERE ID = 'A'");
                  // The row was read and put into edit mode while it still existed, so the loss is
                  // found when post() looks for 'A' to write NAME.
                  q.post();
              }),
              QStringList{QStringLiteral("数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据")});
}

TEST_P(RealDatabaseErrors, DatabaseInUseAndMissingDatabase)
{
    auto master = fixture->connectMaster();
    const QString name = fixture->physicalName();
    // The fixture's own connection to this database is still open, which is what makes the drop
    // fail.
    EXPECT_EQ(reported([&] { master->execute("drop database " + name); }),
              QStringList{QStringLiteral("有未关闭的数据表")});

    EXPECT_EQ(reported([&] {
                  db::Database missing;
                  missing.setAliasStorePath(fixture->aliasStorePath());
                  missing.setAliasName(fixture->aliasName());
                  missing.setDatabaseName("MissingDataBase");
                  // The alias and its store are valid and just the database name is overridden, so
                  // the missing database is what fails. On SQLite too, opening has to raise the
                  // error and not quietly create a file.
                  missing.setParams({"DATABASE NAME=dossaro_no_such_database"});
                  missing.open();
              }),
              QStringList{QStringLiteral("数据库打开过程发生错误")});
}

INSTANTIATE_TEST_SUITE_P(Backends, RealDatabaseErrors,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<db::Backend> &i) {
                             // gtest accepts just letters, digits and underscores in these
                             // suffixes, and they must differ from one another. Without this
                             // function the runs would be numbered instead of named.
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });
