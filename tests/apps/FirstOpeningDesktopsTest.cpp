// Desktops, each a process of its own, opening their first windows at the same moment on an
// archive database whose field configuration is still empty: some the archive window first, the
// others the detail query window first (each writes the archive columns when it finds none, the
// query window the detail columns too). Every window opens whole and the tables hold each
// default column once.
#include "archive/ArchiveFormUnit.h"
#include "components/ZQQueryUnit.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "lib/FieldConfigUnit.h"
#include "lib/FileServerUnit.h"
#include "platform/net/Socket.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "platform/ui/Form.h"
#include "tests/apps/DeskUser.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Desktops.h"
#include "tests/support/Postgres.h"

#include <gtest/gtest.h>

namespace {

constexpr int Desks = 6;
constexpr int Rounds = 8;
constexpr int Archives = 3;

// The rows a window's query holds (-1: not open).
int rows(QObject *window, const char *query)
{
    auto *q = window->findChild<TZQQuery *>(QString::fromLatin1(query));
    return q && q->active() ? q->recordCount() : -1;
}

// A desktop: the user's globals, then, from the start line on, the two windows in the order of
// its number (even: the archive window first), each reported once open.
TEST(FirstOpening_Desktop, OpensWindows)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    auto database = testsupport::connectDesktopDatabase();
    InitSessionGlobals();
    CurrentUserId = QStringLiteral("001");
    CurrentUserName = QStringLiteral("王建国");
    CurrentDate = QStringLiteral("2026-01-05");
    IsSystemAdmin = true;
    ComputerId = QString::number(testsupport::desktopIndex() + 1);
    DetailTitleName = QStringLiteral("档案明细资料");
    DetailQueryProgramName = QStringLiteral("档案明细资料查询管理");
    desktest::DeskUser user;
    TFileServerClient client;
    QList<ui::Form *> open;
    auto archive = [&] {
        auto *w = ui::createForm<TArchiveForm>(nullptr);
        w->FileServerClient = &client;
        open << w;
        w->show();
        desktest::pump(100);
        testsupport::report(QStringLiteral("archive fields=%1 rows=%2").arg(rows(w, "QyFieldName")).arg(rows(w, "Query")));
    };
    auto query = [&] {
        auto *w = ui::createForm<TQueryArchiveDetailForm>(nullptr);
        open << w;
        w->show();
        desktest::pump(100);
        testsupport::report(QStringLiteral("query fields=%1 master=%2 rows=%3")
                                .arg(rows(w, "QyFieldName"))
                                .arg(rows(w, "QyFieldNameMaster"))
                                .arg(rows(w, "Query")));
    };
    testsupport::waitAtStartLine();
    if (testsupport::desktopIndex() % 2 == 0) {
        archive();
        query();
    } else {
        query();
        archive();
    }
    for (ui::Form *w : std::as_const(open))
        w->free();
}

class FirstOpening : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        scratch = testsupport::TestDatabase::create(GetParam());
        db::Database &d = scratch->database();
        ASSERT_TRUE(CreateSchema(d));
        d.execute(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                                 "VALUES ('001', '王建国', 'x', '是', '有效')"));
        d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                                 "VALUES ('001', '文书档案', 'G001', 1)"));
        for (int i = 1; i <= Archives; ++i) {
            const QString n = QString::number(i);
            d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                                     "ARCHIVE_NAME, STATUS) VALUES (:R, '001', :A, :N, '未审核')"),
                      {{QStringLiteral("R"), QStringLiteral("R") + n}, {QStringLiteral("A"), QStringLiteral("WS-") + n},
                       {QStringLiteral("N"), QStringLiteral("合同 ") + n}});
            d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, "
                                     "DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME) VALUES (:R, :D, '0001', :N)"),
                      {{QStringLiteral("R"), QStringLiteral("R") + n}, {QStringLiteral("D"), QStringLiteral("D") + n},
                       {QStringLiteral("N"), QStringLiteral("附件 ") + n}});
        }
    }
    // The column names of a configuration table, in name order, each as often as it is there.
    QStringList columns(TFieldKind kind)
    {
        QStringList out;
        db::Query q;
        q.setDatabase(&scratch->database());
        q.sql().setText(QStringLiteral("SELECT FIELD_NAME FROM ") + FieldConfigTable(kind) + QStringLiteral(" ORDER BY FIELD_NAME"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString();
        return out;
    }
    static QStringList defaults(TFieldKind kind)
    {
        QStringList out;
        for (const TDefaultFieldRow &r : DefaultFieldRows(kind))
            out << r.Name;
        out.sort();
        return out;
    }
    std::unique_ptr<testsupport::TestDatabase> scratch;
};

TEST_P(FirstOpening, DesktopsOpeningAtOnceOnAnEmptyFieldTableWriteEachColumnOnceAndOpenWhole)
{
    const int master = DefaultFieldRows(TFieldKind::Master).size();
    const int detail = DefaultFieldRows(TFieldKind::Detail).size();
    const QStringList whole{QStringLiteral("archive fields=%1 rows=%2").arg(master).arg(Archives),
                            QStringLiteral("query fields=%1 master=%2 rows=%3").arg(detail).arg(master).arg(Archives)};
    // A few first openings, each on empty tables again: the desktops' timing differs each time.
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE(round);
        for (TFieldKind kind : {TFieldKind::Master, TFieldKind::Detail})
            scratch->database().execute(QStringLiteral("DELETE FROM ") + FieldConfigTable(kind));
        const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("FirstOpening_Desktop.OpensWindows"), Desks);
        ASSERT_EQ(runs.size(), Desks);
        for (const testsupport::DesktopRun &r : runs) {
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
            QStringList opened = r.lines;
            opened.sort();
            EXPECT_EQ(opened.join(QLatin1Char('|')).toStdString(), whole.join(QLatin1Char('|')).toStdString())
                << r.output.toStdString();
        }
        for (TFieldKind kind : {TFieldKind::Master, TFieldKind::Detail})
            EXPECT_EQ(columns(kind).join(QLatin1Char(' ')).toStdString(), defaults(kind).join(QLatin1Char(' ')).toStdString());
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, FirstOpening, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const testing::TestParamInfo<db::Backend> &info) {
                             return std::string(info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
