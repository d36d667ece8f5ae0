// Several desktops (processes of their own) saving through TZQQuery at the same moment on one
// database: automatic numbers of a scope and time stamp ids of one workstation number drawn
// again instead of repeated or refused, a record id drawn again under the lock written as a row
// of its own, a typed number saved once and refused to the others
// with their values kept, of several edits of one record only the first saved; and the locks a
// save inside a caller's long transaction holds.

#include "ZQQueryFixture.h"
#include "lib/NumberingLockUnit.h"
#include "tests/support/Desktops.h"

#include <QSet>
#include <QThread>

using namespace zqtest;

namespace {

const char *const NumberedTableSql =
    "CREATE TABLE T_NUMBERED (REC_ID VARCHAR(20) NOT NULL PRIMARY KEY, SCOPE_ID VARCHAR(10), NUM VARCHAR(20), "
    "NAME VARCHAR(40), EDIT_NAME VARCHAR(20))";

// A window of T_NUMBERED as a desktop has it: the number is checked within the record's scope,
// the record id (one workstation number for every desktop, as two desktops that got the same
// one) over the table; automatic numbers count within the scope.
struct NumberedWindow {
    NumberedWindow(const QString &scope, bool automatic)
    {
        form = new ui::Form();
        form->setObjectName("NumberedForm");
        query = new TZQQuery(form);
        query->setObjectName("Query");
        query->setDatabaseName(DossaroSQLDataBase);
        query->sql().setText("SELECT * FROM T_NUMBERED ORDER BY REC_ID");
        query->SetTableName("T_NUMBERED", true);
        update = new db::UpdateSql(form);
        update->modifySql().setLines({"update T_NUMBERED set REC_ID = :REC_ID, SCOPE_ID = :SCOPE_ID, NUM = :NUM,",
                                      "  NAME = :NAME, EDIT_NAME = :EDIT_NAME", "where REC_ID = :OLD_REC_ID"});
        update->insertSql().setLines({"insert into T_NUMBERED (REC_ID, SCOPE_ID, NUM, NAME, EDIT_NAME)",
                                      "values (:REC_ID, :SCOPE_ID, :NUM, :NAME, :EDIT_NAME)"});
        update->deleteSql().setLines({"delete from T_NUMBERED where REC_ID = :OLD_REC_ID"});
        query->setCachedUpdates(true);
        query->setUpdateObject(update);
        query->YearMonthText = "202601";

        TCheckData number;
        number.SqlHead = "SELECT NUM FROM T_NUMBERED WHERE ";
        number.KeyParts[0] = TCheckFieldsData{"NUM", "NUM", {}, {}, "C"};
        number.KeyField = "NUM";
        number.ExtraCondition = " AND SCOPE_ID = ?";
        number.ExtraParams = {scope};
        number.MustBeAbsent = true;
        number.FailMessage = "编号重复";
        TCheckData id;
        id.SqlHead = "SELECT REC_ID FROM T_NUMBERED WHERE ";
        id.KeyParts[0] = TCheckFieldsData{"REC_ID", "REC_ID", {}, {}, "C"};
        id.KeyField = "REC_ID";
        id.MustBeAbsent = true;
        id.FailMessage = "纪录编号重复";
        checks = TCheckDataArray{number, id};
        query->SetCheckData(checks);

        TInsertData stamp{"REC_ID", "记录编号", {}, 12, {}, nullptr, "T", "W7", {}};
        TInsertData owner{"SCOPE_ID", "范围", {}, 0, scope, nullptr, "A", {}, {}};
        inserts = TInsertDataArray{stamp, owner};
        if (automatic)
            inserts.append(TInsertData{"NUM", "编号", "SCOPE_ID = ?", 8, {}, nullptr, "Y", {}, {scope}});
        query->SetInsertData(inserts);
        edits = TEditDataArray{TEditData{"EDIT_NAME", {}, "desktop"}};
        query->SetEditData(edits);
        // A slow network between the checks and the write.
        query->BeforePost = [](db::Query &) { QThread::msleep(30); };
        query->OpenData();
    }
    ~NumberedWindow() { delete form; }

    ui::Form *form;
    TZQQuery *query;
    db::UpdateSql *update;
    TCheckDataArray checks;
    TInsertDataArray inserts;
    TEditDataArray edits;
};

QString field(TZQQuery &q, const char *name) { return q.fieldByName(name).asString(); }

// The desktops' reports with the given first word, each without that word.
QStringList reported(const QList<testsupport::DesktopRun> &runs, const QString &word)
{
    QStringList out;
    for (const testsupport::DesktopRun &run : runs)
        for (const QString &line : run.lines)
            if (line.startsWith(word + QLatin1Char(' ')))
                out << line.mid(word.size() + 1);
    return out;
}

class Desktops : public ::testing::TestWithParam<db::Backend> {
public:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        scratch = testsupport::TestDatabase::create(GetParam());
        scratch->exec(NumberedTableSql);
    }
    QList<testsupport::DesktopRun> run(const QString &part, int count, const std::function<QStringList(int)> &settings)
    {
        const QList<testsupport::DesktopRun> runs =
            testsupport::runDesktops(*scratch, "ZQQuery_Desktop.SavesAsTold", count, [&](int i) {
                return QStringList{"PART=" + part} + settings(i);
            });
        for (const testsupport::DesktopRun &r : runs)
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        return runs;
    }
    QStringList column(const QString &sql)
    {
        QStringList out;
        auto rows = OpenSql(DossaroSQLDataBase, sql);
        for (rows->first(); !rows->eof(); rows->next())
            out << rows->field(0).asString();
        return out;
    }
    std::unique_ptr<testsupport::TestDatabase> scratch;
};

} // namespace

// The part of one desktop: PART=auto saves ROWS records with automatic numbers, PART=typed one
// record with the number NUM, PART=edit renames the record REC of the list to NAME.
TEST(ZQQuery_Desktop, SavesAsTold)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    testsupport::Responder responder;
    responder.setLenient(true);
    auto database = testsupport::connectDesktopDatabase();
    const QString part = testsupport::desktopSetting("PART");
    NumberedWindow w(testsupport::desktopSetting("SCOPE"), part == "auto");
    TZQQuery &q = *w.query;
    auto save = [&] {
        try {
            q.SaveData();
            testsupport::report("saved " + field(q, "REC_ID") + " " + field(q, "SCOPE_ID") + " " + field(q, "NUM"));
        } catch (const core::Abort &) {
            testsupport::report("refused " + responder.messageTexts().join("|"));
            testsupport::report(QString("kept ") + (q.state() == db::dsBrowse ? "nothing" : field(q, "NUM") + " " + field(q, "NAME")));
        } catch (const std::exception &e) {
            testsupport::report(QString("failed ") + e.what());
        }
    };
    if (part == "edit") {
        ASSERT_TRUE(q.locate("REC_ID", testsupport::desktopSetting("REC")));
        q.EditData();
        q.fieldByName("NAME").setAsString(testsupport::desktopSetting("NAME"));
        testsupport::waitAtStartLine();
        save();
        return;
    }
    if (part == "key") {
        // The record id itself is a running number, drawn when the row is added, checked and
        // drawn again under the lock, and the row saved by generated SQL (found by that id). The
        // holder stores the first id under the lock while the others check theirs, so that they
        // find it taken only under the lock.
        q.SqlType = urStandard;
        q.SetInsertData(TInsertDataArray{TInsertData{"REC_ID", "记录编号", {}, 6, {}, nullptr, "C", "K", {}}});
        if (testsupport::desktopSetting("HOLD") == "1") {
            TNumberingTransaction held(*database, {q.NumberingScope(w.checks[1])});
            database->execute("INSERT INTO T_NUMBERED (REC_ID, SCOPE_ID, NAME) VALUES ('K000001', 'S0', '先存')");
            testsupport::waitAtStartLine();
            QThread::msleep(600);
            held.Commit();
            return;
        }
        q.AppendData();
        q.fieldByName("NAME").setAsString("桌面" + QString::number(testsupport::desktopIndex()));
        testsupport::waitAtStartLine();
        save();
        return;
    }
    testsupport::waitAtStartLine();
    const int rows = part == "auto" ? testsupport::desktopSetting("ROWS").toInt() : 1;
    for (int i = 0; i < rows; ++i) {
        q.AppendData();
        if (part == "typed")
            q.fieldByName("NUM").setAsString(testsupport::desktopSetting("NUM"));
        q.fieldByName("NAME").setAsString("桌面" + QString::number(testsupport::desktopIndex()));
        save();
    }
}

TEST_P(Desktops, AutomaticNumbersAndIdsOfOneSecondAreDrawnAgainNeverRepeated)
{
    constexpr int desktops = 6, rows = 4;
    const auto runs = run("auto", desktops, [](int i) {
        return QStringList{"SCOPE=S" + QString::number(i % 2), "ROWS=" + QString::number(rows)};
    });
    EXPECT_EQ(reported(runs, "refused"), QStringList());
    EXPECT_EQ(reported(runs, "failed"), QStringList());
    EXPECT_EQ(reported(runs, "saved").size(), desktops * rows);
    // Each scope counts on its own: the same numbers in both, each once.
    for (const QString scope : {"S0", "S1"}) {
        SCOPED_TRACE(scope.toStdString());
        QStringList expected;
        for (int n = 1; n <= desktops / 2 * rows; ++n)
            expected << "2026" + QString::number(n).rightJustified(4, '0');
        EXPECT_EQ(column("SELECT NUM FROM T_NUMBERED WHERE SCOPE_ID = '" + scope + "' ORDER BY NUM"), expected);
    }
    // The ids keep their form: the workstation and a time stamp, each once.
    const QStringList ids = column("SELECT REC_ID FROM T_NUMBERED");
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), desktops * rows);
    for (const QString &id : ids)
        EXPECT_TRUE(id.size() == 14 && id.startsWith("W7") && id.mid(2).toLongLong() > 0) << id.toStdString();
}

TEST_P(Desktops, ATypedNumberIsSavedOnceAndRefusedToTheOthersWithTheirValuesKept)
{
    constexpr int desktops = 5;
    const auto runs = run("typed", desktops, [](int) { return QStringList{"SCOPE=S0", "NUM=X-0001"}; });
    EXPECT_EQ(reported(runs, "saved").size(), 1);
    EXPECT_EQ(reported(runs, "refused"), QStringList(desktops - 1, "编号重复"));
    const QStringList kept = reported(runs, "kept");
    ASSERT_EQ(kept.size(), desktops - 1);
    for (const QString &k : kept)
        EXPECT_TRUE(k.startsWith("X-0001 桌面")) << k.toStdString();
    EXPECT_EQ(column("SELECT NUM FROM T_NUMBERED"), QStringList{"X-0001"});
}

TEST_P(Desktops, ARecordIdDrawnAgainUnderTheLockIsWrittenAsANewRowNotOverAnother)
{
    constexpr int desktops = 5;
    const auto runs = run("key", desktops, [](int i) { return QStringList{"SCOPE=S0", i == 0 ? "HOLD=1" : "HOLD=0"}; });
    EXPECT_EQ(reported(runs, "refused"), QStringList());
    EXPECT_EQ(reported(runs, "failed"), QStringList());
    const QStringList saved = reported(runs, "saved");
    EXPECT_EQ(saved.size(), desktops - 1);
    // The holder's record and every other desktop's under the id it reported, each once.
    EXPECT_EQ(column("SELECT NAME FROM T_NUMBERED WHERE REC_ID = 'K000001'"), QStringList{"先存"});
    QStringList ids{"K000001"}, names{"先存"};
    for (const QString &line : saved)
        ids << line.section(' ', 0, 0);
    for (int i = 1; i < desktops; ++i)
        names << "桌面" + QString::number(i);
    ids.sort();
    names.sort();
    EXPECT_EQ(column("SELECT REC_ID FROM T_NUMBERED ORDER BY REC_ID"), ids);
    QStringList stored = column("SELECT NAME FROM T_NUMBERED");
    stored.sort();
    EXPECT_EQ(stored, names);
}

TEST_P(Desktops, OfSeveralEditsOfOneRecordTheFirstIsSavedTheOthersAreToldAndKeepTheirs)
{
    constexpr int desktops = 4;
    scratch->exec("INSERT INTO T_NUMBERED (REC_ID, SCOPE_ID, NUM, NAME) VALUES ('R1', 'S0', '1', '原来')");
    const auto runs = run("edit", desktops, [](int i) {
        return QStringList{"SCOPE=S0", "REC=R1", "NAME=改" + QString::number(i)};
    });
    const QStringList saved = reported(runs, "saved");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(reported(runs, "refused"),
              QStringList(desktops - 1, "数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据"));
    const QStringList names = column("SELECT NAME FROM T_NUMBERED WHERE REC_ID = 'R1'");
    ASSERT_EQ(names.size(), 1);
    QStringList kept = reported(runs, "kept");
    EXPECT_EQ(kept.size(), desktops - 1);
    kept << "1 " + names.first();
    // Every desktop's own name: the saved one in the database, the others still in their dialogs.
    QStringList all;
    for (int i = 0; i < desktops; ++i)
        all << "1 改" + QString::number(i);
    kept.sort();
    EXPECT_EQ(kept, all);
}

TEST_P(Desktops, InACallersTransactionTheNumbersScopeIsHeldToItsEndTheIdsIsNot)
{
    // An import holds its transaction for a long run: other desktops' ids (another workstation
    // in each) need not wait for it; its numbers' scope is held until it ends.
    if (GetParam() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite's write transaction holds the whole file";
    testsupport::Responder responder;
    NumberedWindow w("S0", true);
    auto other = scratch->connectAgain("OtherDesktop");
    auto heldElsewhere = [&](const TCheckData &rule) {
        other->startTransaction();
        const bool free = other->queryValue("SELECT pg_try_advisory_xact_lock(:K)",
                                            {{"K", NumberingLockKey(w.query->NumberingScope(rule))}})
                              .toBool();
        other->rollback();
        return !free;
    };
    db::Database &mine = scratch->database();
    mine.startTransaction();
    w.query->AppendData();
    w.query->SaveData();
    EXPECT_TRUE(heldElsewhere(w.checks[0]));
    EXPECT_FALSE(heldElsewhere(w.checks[1]));
    mine.commit();
    EXPECT_FALSE(heldElsewhere(w.checks[0]));
    EXPECT_EQ(column("SELECT NUM FROM T_NUMBERED"), QStringList{"20260001"});
}

ZQ_BOTH_BACKENDS(Desktops);
