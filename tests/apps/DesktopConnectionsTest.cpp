// Desktops on one PostgreSQL server, each a process of its own running the whole client (the
// start-up road, the logon, the main window and the windows a user opens), with the file
// server as a process beside them: the connections each holds in every state, as the server's
// list of sessions shows them, against what thirty desktops may hold within PostgreSQL's
// default of 100, and the names they carry there; what a desktop that the server refuses further
// connections opens and is told.
#include "archive/ArchiveWindows.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/DisplayWindows.h"
#include "documents/DocumentsWindows.h"
#include "frame/DossaroMainUnit.h"
#include "frame/MainFormUnit.h"
#include "frame/ZQBaseFormUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/DMUnit.h"
#include "lib/FieldConfigUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/db/Database.h"
#include "platform/settings/MachineSettings.h"
#include "platform/ui/Interaction.h"
#include "server/DossdepotMain.h"
#include "server/MainUnit.h"
#include "tests/apps/DeskUser.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Desktops.h"
#include "tests/support/Postgres.h"
#include "tests/support/fileserver/FileServer.h"

#include <QCoreApplication>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

using desktest::DeskUser;
using desktest::pump;

// More than a list reads whole for its footers, so that the archive window's list stays open.
constexpr int Archives = 20000;
constexpr int IdleMs = 400;   // the side connections' idle time in the desktops

// ---------------------------------------------------------------- the desktop's part

// The settings a desktop's machine has: the alias of the shared server, the connection
// settings, and the archive database of the calling test.
void setUpMachine()
{
    dmtest::useBackend(db::Backend::PostgreSQL);
    SetArchiveDatabaseNameForTesting(testsupport::desktopSetting(QStringLiteral("ARCHIVE")));
    const QString user = testsupport::desktopSetting(QStringLiteral("USER"));
    if (!user.isEmpty())
        DatabaseUser = user;
    settings::RegistryKey key;
    key.open(ZQRegistryKey, true);
    key.writeString(QStringLiteral("DossaroServerName"), ServerName);
    WriteScrambledSetting(DatabaseUser, QStringLiteral("DossaroUserName"), QStringLiteral("DossaroFlag"));
    db::Database::setSideConnectionIdleTime(IdleMs);
}

// The sessions of the archive database by the name they carry ("Dossaro 3=2;Dossdepot=2"), as
// the server lists them, asked on the desktop's own connection (which is one of them), so that
// the question takes none.
QString sessions()
{
    return DM->MainDatabase
        ->queryValue(QStringLiteral("SELECT string_agg(application_name || '=' || n, ';' ORDER BY application_name) "
                                    "FROM (SELECT application_name, COUNT(*) AS n FROM pg_stat_activity "
                                    "WHERE datname = current_database() GROUP BY application_name) s"))
        .toString();
}

// Every desktop of the run reaches the state; then each running desktop says how many
// connections it holds, the first one counts the sessions on the server, and all go on together
// once it has. Idle connections are closed by a timer: its time passes first.
enum class Count { None, Own, Server };
void state(const QString &name, Count count)
{
    pump(IdleMs * 2);
    testsupport::waitAtStartLine(name);
    if (count != Count::None)
        testsupport::report(QStringLiteral("own %1 %2").arg(name).arg(DM->MainDatabase->openConnections()));
    if (count == Count::Server)
        testsupport::report(QStringLiteral("count ") + name + QLatin1Char(' ') + sessions());
    testsupport::waitAtStartLine(name + QStringLiteral("-counted"));
}

TZQBaseForm *openWindow(TMainForm *main, const QString &name)
{
    const TChildWindowFactory factory = ChildWindowFactory(name);
    TZQBaseForm *form = factory ? factory(main, TChildWindowPreset{}) : nullptr;
    if (form) {
        form->show();
        pump(200);
    }
    testsupport::report(QStringLiteral("opened ") + name + (form ? QString() : QStringLiteral(" FAILED")));
    return form;
}

// The rows a window's list holds once read to its end, and the nodes of its tree.
void reportWindow(const QString &name, TZQBaseForm *form)
{
    if (!form)
        return;
    int rows = -1, nodes = -1;
    if (auto *query = form->findChild<TZQQuery *>(QStringLiteral("Query")))
        rows = query->active() ? query->recordCount() : -1;
    if (auto *tree = form->findChild<TZQTreeView *>())
        nodes = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0)->childCount() : 0;
    testsupport::report(QStringLiteral("window %1 rows=%2 nodes=%3").arg(name).arg(rows).arg(nodes));
}

// A desktop (ROLE=client) runs STEPS one after the other, each a state that every process of the
// run reaches together: "logon", "archive" (the archive window opened), "queries" (two large
// query windows beside it), "back" (the query windows closed, the archive window left open),
// "closed" (every window closed). The file server (ROLE=server) goes through the states as
// they come; a desktop started late (ROLE=late) waits through them and starts at "late".
TEST(Connections_Desktop, Works)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    setUpMachine();
    const QStringList steps = testsupport::desktopSetting(QStringLiteral("STEPS")).split(QLatin1Char(','));
    const QString role = testsupport::desktopSetting(QStringLiteral("ROLE"));
    const Count counts = testsupport::desktopIndex() == 1 ? Count::Server : Count::Own;
    DeskUser user;
    if (role == QLatin1String("server")) {
        depot::TMainForm *form = depot::StartDossdepot(0);
        ASSERT_NE(form, nullptr);
        for (const QString &step : steps)
            state(step, Count::None);
        depot::StopDossdepot();
        return;
    }
    RegisterArchiveWindows();
    RegisterDisplayWindows();
    RegisterDocumentsWindows();
    if (role == QLatin1String("late")) {
        for (const QString &step : steps) {
            if (step == QLatin1String("late")) {
                TMainForm *main = StartDossaro();
                testsupport::report(main ? QStringLiteral("started") : QStringLiteral("not started"));
                if (main)
                    StopDossaro();
            }
            state(step, Count::None);
        }
        return;
    }
    TMainForm *main = StartDossaro();
    ASSERT_NE(main, nullptr);
    main->show();
    pump(300);
    testsupport::report(QStringLiteral("name ") + db::Database::applicationName());
    // the windows open, by name; each reports its list and tree once read (which reads them
    // to their end), when it closes or at the end
    QList<QPair<QString, TZQBaseForm *>> open;
    auto close = [&](bool archiveToo) {
        for (auto it = open.begin(); it != open.end();) {
            if (it->first == QLatin1String("ArchiveForm") && !archiveToo) {
                ++it;
                continue;
            }
            reportWindow(it->first, it->second);
            if (it->second)
                it->second->close();
            it = open.erase(it);
        }
        pump(200);
    };
    auto show = [&](const QString &name) { open.append({name, openWindow(main, name)}); };
    for (const QString &step : steps) {
        if (step == QLatin1String("archive")) {
            show(QStringLiteral("ArchiveForm"));
        } else if (step == QLatin1String("queries")) {
            show(QStringLiteral("QueryArchiveDetailForm"));
            show(QStringLiteral("QueryArchiveLendForm"));
        } else if (step == QLatin1String("back") || step == QLatin1String("closed")) {
            close(step == QLatin1String("closed"));
        }
        state(step, counts);
    }
    for (const auto &[name, form] : std::as_const(open))
        reportWindow(name, form);
    StopDossaro();
}

// ---------------------------------------------------------------- the calling tests

class DesktopConnections : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_POSTGRES();
        InitSessionGlobals();
        scratch = testsupport::TestDatabase::create(db::Backend::PostgreSQL);
        db::Database &d = scratch->database();
        ASSERT_TRUE(CreateSchema(d));
        d.execute(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                                 "VALUES ('A01', '管理员', :PW, '是', '有效')"),
                  {{QStringLiteral("PW"), HashPassword(QStringLiteral("pw"))}});
        d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                                 "VALUES ('001', '文书档案', 'G001', 1), ('002', '科技档案', 'G001', 2)"));
        d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_SERVER_TABLE (SERVER_ID, SERVER_PORT, SERVER_DIR) "
                                 "VALUES ('A001', :PORT, :DIR)"),
                  {{QStringLiteral("PORT"), QString::number(testsupport::freeTcpPort())},
                   {QStringLiteral("DIR"), store.path()}});
        // long lists: archives, their details and their lendings
        const QString n = QString::number(Archives);
        d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                                 "ARCHIVE_NAME, STATUS) SELECT 'R' || lpad(x::text, 8, '0'), '001', 'WS-' || x, "
                                 "'档案 ' || x, '未审核' FROM generate_series(1, ") + n + QStringLiteral(") x"));
        d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
                                 "DETAIL_ARCHIVE_NAME) SELECT 'R' || lpad(x::text, 8, '0'), 'D' || lpad(x::text, 8, '0'), "
                                 "'MX-' || x, '明细 ' || x FROM generate_series(1, ") + n + QStringLiteral(") x"));
        d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE) "
                                 "SELECT 'L' || lpad(x::text, 8, '0'), 'R' || lpad(x::text, 8, '0'), '李华', "
                                 "TIMESTAMP '2024-01-01' FROM generate_series(1, ") + n + QStringLiteral(") x"));
        observer = scratch->connectMaster(QStringLiteral("DesktopObserver"));
    }
    void TearDown() override
    {
        observer.reset();
        scratch.reset();
    }
    QList<testsupport::DesktopRun> run(int count, const std::function<QStringList(int)> &settings)
    {
        const QString archive = scratch->physicalName();
        return testsupport::runDesktops(*scratch, QStringLiteral("Connections_Desktop.Works"), count,
                                        [=](int i) { return settings(i) << QStringLiteral("ARCHIVE=") + archive; });
    }
    // What the counting desktop reported for a state: the connections by application name.
    static QMap<QString, int> counted(const testsupport::DesktopRun &r, const QString &state)
    {
        QMap<QString, int> byName;
        const QString head = QStringLiteral("count ") + state + QLatin1Char(' ');
        for (const QString &line : r.lines)
            if (line.startsWith(head))
                for (const QString &pair : line.mid(head.size()).split(QLatin1Char(';')))
                    byName[pair.section(QLatin1Char('='), 0, -2)] = pair.section(QLatin1Char('='), -1).toInt();
        return byName;
    }
    // The connections of the desktops (by workstation) and of the file server.
    static QMap<QString, int> desktops(const QMap<QString, int> &byName)
    {
        QMap<QString, int> desks;
        for (auto it = byName.begin(); it != byName.end(); ++it)
            if (it.key().startsWith(QStringLiteral("Dossaro ")))
                desks.insert(it.key(), it.value());
        return desks;
    }
    static QString reported(const testsupport::DesktopRun &r, const QString &head)
    {
        for (const QString &line : r.lines)
            if (line.startsWith(head + QLatin1Char(' ')))
                return line.mid(head.size() + 1);
        return {};
    }
    static QString window(const testsupport::DesktopRun &r, const QString &name)
    {
        return reported(r, QStringLiteral("window ") + name);
    }
    static QString whole() { return QStringLiteral("rows=%1 ").arg(Archives); }
    QTemporaryDir store;
    std::unique_ptr<testsupport::TestDatabase> scratch;
    std::unique_ptr<db::Database> observer;
};

// One desktop through a working day: logged on, the archive window open, two large query windows
// beside it, the query windows closed again, everything closed. It holds its own connection
// alone when idle and one more while the archive window's long list stays open, whatever it
// opened before; its windows' lists are whole.
TEST_F(DesktopConnections, ConnectionsOfOneDesktopInEachState)
{
    const auto runs = run(2, [](int i) {
        return QStringList{i == 0 ? QStringLiteral("ROLE=server") : QStringLiteral("ROLE=client"),
                           QStringLiteral("STEPS=logon,archive,queries,back,closed")};
    });
    ASSERT_EQ(runs.size(), 2);
    for (const auto &r : runs)
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const testsupport::DesktopRun &desk = runs[1];
    const QString name = reported(desk, QStringLiteral("name"));
    EXPECT_EQ(name, QStringLiteral("Dossaro 1")) << desk.output.toStdString();
    struct Goal { const char *state; int least, most; };
    for (const Goal &g : {Goal{"logon", 1, 1}, Goal{"archive", 1, 2}, Goal{"queries", 1, 1 + db::Database::MaxSideConnections},
                          Goal{"back", 1, 2}, Goal{"closed", 1, 1}}) {
        SCOPED_TRACE(g.state);
        const QMap<QString, int> byName = counted(desk, QString::fromLatin1(g.state));
        std::printf("%s: %s\n", g.state, qUtf8Printable(reported(desk, QStringLiteral("count ") + QString::fromLatin1(g.state))));
        EXPECT_EQ(desktops(byName).keys(), QStringList{name}) << desk.output.toStdString();
        EXPECT_EQ(reported(desk, QStringLiteral("own ") + QString::fromLatin1(g.state)).toInt(), byName.value(name));
        EXPECT_GE(byName.value(name), g.least);
        EXPECT_LE(byName.value(name), g.most);
        EXPECT_GE(byName.value(QStringLiteral("Dossdepot")), 1);
        EXPECT_LE(byName.value(QStringLiteral("Dossdepot")), 2) << "the file server";
    }
    for (const char *form : {"ArchiveForm", "QueryArchiveDetailForm", "QueryArchiveLendForm"})
        EXPECT_TRUE(window(desk, QString::fromLatin1(form)).startsWith(whole())) << form << desk.output.toStdString();
}

// Several desktops at once with their archive windows open, and the file server, as the server's
// list of sessions names them: each desktop holds two connections at most and the file server
// two, so thirty desktops, the file server and an administrator's session fit within
// PostgreSQL's default max_connections of 100 (three of which it keeps for superusers).
TEST_F(DesktopConnections, ThirtyDesktopsWithTheirArchiveWindowsFitWithinTheDefaultHundred)
{
    constexpr int Desks = 5;
    const auto runs = run(Desks + 1, [](int i) {
        return QStringList{i == 0 ? QStringLiteral("ROLE=server") : QStringLiteral("ROLE=client"),
                           QStringLiteral("STEPS=logon,archive")};
    });
    ASSERT_EQ(runs.size(), Desks + 1);
    for (const auto &r : runs)
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QMap<QString, int> byName = counted(runs[1], QStringLiteral("archive"));
    const QMap<QString, int> desks = desktops(byName);
    std::printf("%d desktops with their archive windows open: %s\n", Desks,
                qUtf8Printable(reported(runs[1], QStringLiteral("count archive"))));
    // the desktops under their workstations' names (these share one computer, and so its
    // number), the file server under its own; what each desktop says it holds is what the
    // server counts
    QSet<QString> names;
    int perDesk = 0, held = 0;
    for (int i = 1; i <= Desks; ++i) {
        names << reported(runs[i], QStringLiteral("name"));
        const int own = reported(runs[i], QStringLiteral("own archive")).toInt();
        EXPECT_GE(own, 1) << runs[i].output.toStdString();
        EXPECT_LE(own, 2) << runs[i].output.toStdString();
        perDesk = std::max(perDesk, own);
        held += own;
    }
    EXPECT_EQ(QSet<QString>(desks.keyBegin(), desks.keyEnd()), names) << runs[1].output.toStdString();
    for (const QString &name : std::as_const(names))
        EXPECT_TRUE(name.startsWith(QStringLiteral("Dossaro ")) && name.mid(8).toInt() > 0) << name.toStdString();
    int counted = 0;
    for (int n : desks)
        counted += n;
    EXPECT_EQ(counted, held);
    const int depot = byName.value(QStringLiteral("Dossdepot"));
    EXPECT_GE(depot, 1);
    EXPECT_LE(depot, 2);
    constexpr int MaxConnections = 100, Reserved = 3, Administrator = 1;
    EXPECT_LE(30 * perDesk + depot + Administrator, MaxConnections - Reserved);
    for (int i = 1; i <= Desks; ++i)
        EXPECT_TRUE(window(runs[i], "ArchiveForm").startsWith(whole())) << runs[i].output.toStdString();
    // their first openings on the empty field table wrote its columns once
    EXPECT_EQ(scratch->database().queryValue(QStringLiteral("SELECT COUNT(*) FROM SYS_ARCHIVE_FIELD_TABLE")).toInt(),
              DefaultFieldRows(TFieldKind::Master).size());
}

// A login the server allows few connections (a full server, for its desktops; the file server
// connects as another). With one, the desktop's windows read their lists on its own connection;
// with two, the archive window's list has the second and the query windows read on the own one.
// Either way every window opens whole, the category tree of the lending query with it, and the
// refused connections are in the log. A desktop that starts meanwhile is told that the server is
// full, with the server's reason, and is not sent to the connection settings.
TEST_F(DesktopConnections, TheWindowsOfADesktopTheServerRefusesMoreConnectionsOpenWholeAndAStartSaysWhy)
{
    struct Case { int limit; bool late; };
    for (const Case &c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.limit);
        const QString role = QStringLiteral("dossaro_desk_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        QSqlQuery(observer->connection()).exec(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT %2").arg(role).arg(c.limit));
        scratch->exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(role));
        const QString steps = QStringLiteral("STEPS=logon,archive,queries") + (c.late ? QStringLiteral(",late") : QString());
        const auto runs = run(c.late ? 3 : 2, [&](int i) {
            const QString user = QStringLiteral("USER=") + role;
            return i == 0 ? QStringList{QStringLiteral("ROLE=server"), steps}
                 : i == 1 ? QStringList{QStringLiteral("ROLE=client"), steps, user}
                          : QStringList{QStringLiteral("ROLE=late"), steps, user};
        });
        for (const auto &r : runs)
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        const testsupport::DesktopRun &desk = runs.value(1);
        for (const char *form : {"ArchiveForm", "QueryArchiveDetailForm", "QueryArchiveLendForm"})
            EXPECT_TRUE(window(desk, QString::fromLatin1(form)).startsWith(whole())) << form << desk.output.toStdString();
        EXPECT_FALSE(window(desk, "QueryArchiveLendForm").endsWith(QStringLiteral("nodes=0"))) << "the category tree";
        EXPECT_FALSE(desk.output.contains(QStringLiteral("数据库操作过程发生错误")));
        EXPECT_FALSE(desk.output.contains(QStringLiteral("数据库打开过程发生错误")));
        EXPECT_TRUE(desk.output.contains(QStringLiteral("不能打开新的数据库连接"))) << "the reason in the log";
        EXPECT_LE(counted(desk, QStringLiteral("queries")).value(reported(desk, QStringLiteral("name"))), c.limit);
        if (c.late) {
            const testsupport::DesktopRun &late = runs.value(2);
            EXPECT_TRUE(late.lines.contains(QStringLiteral("not started"))) << late.output.toStdString();
            const QString box = reported(late, QStringLiteral("message"));
            EXPECT_TRUE(box.startsWith(QStringLiteral("不能连接数据库，程序不能运行，请检查数据库连接参数设置是否正确 "
                                                      "数据库服务器的连接已满（请管理员增加它的max_connections）：")))
                << late.output.toStdString();
            EXPECT_TRUE(box.endsWith(QStringLiteral("too many connections for role \"%1\"").arg(role))) << box.toStdString();
            for (const QString &line : late.lines)
                EXPECT_FALSE(line.startsWith(QStringLiteral("form "))) << "the connection settings: " << line.toStdString();
            EXPECT_TRUE(late.output.contains(QStringLiteral("too many connections for role"))) << "the reason in the log";
        }
        scratch->exec(QStringLiteral("DROP OWNED BY %1").arg(role));
        QSqlQuery(observer->connection()).exec(QStringLiteral("DROP ROLE %1").arg(role));
    }
}

} // namespace
