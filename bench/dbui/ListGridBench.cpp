// Benchmark of the list grid over 1,000,000 rows on SQLite, against a plain Qt table model
// (QSqlQueryModel in a QTableView) on the same query in the same run:
//  1. time from opening the query to the first painted screen;
//  2. time to jump to the last row and paint it;
//  3. heap memory kept after the jump;
//  4. the sum and count footers over all rows, against a forward-only QSqlQuery loop summing
//     the same column.
#include "components/ZQNDBGridUnit.h"

#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

namespace {

long heapKb() { return long(mallinfo2().uordblks / 1024); }
double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

const int kRows = 1000000;
const QString kSelect = QStringLiteral(
    "SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1, NUMBER_FIELD1, STATUS FROM BENCH_LIST "
    "ORDER BY ARCHIVE_RECORD_ID");

void fill(db::Database &d)
{
    QSqlQuery q(d.connection());
    const bool ok =
        q.exec(QStringLiteral("CREATE TABLE BENCH_LIST (ARCHIVE_RECORD_ID VARCHAR(16) NOT NULL PRIMARY KEY, "
                              "ARCHIVE_ID VARCHAR(30), ARCHIVE_NAME VARCHAR(180), TEXT_FIELD1 VARCHAR(50), "
                              "NUMBER_FIELD1 FLOAT, STATUS VARCHAR(8))")) &&
        q.exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < $N) "
                              "INSERT INTO BENCH_LIST SELECT printf('R%010d', x), printf('A-%08d', x), "
                              "'档案名称 第' || x || ' 号', '文本' || (x % 100), x * 0.5, '未审核' FROM c")
                   .replace(QStringLiteral("$N"), QString::number(kRows)));
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

TFieldsDataArray descriptors(bool footers)
{
    TFieldsDataArray a;
    auto add = [&](const char *field, const char *caption, const char *footer, const char *type) {
        TFieldsData d;
        d.FieldName = QString::fromLatin1(field);
        d.DisplayName = QString::fromUtf8(caption);
        d.FooterText = footers ? QString::fromLatin1(footer) : QString();
        d.TypeCode = QString::fromLatin1(type);
        d.Decimals = d.TypeCode == QLatin1String("N") ? QStringLiteral("2") : QString();
        d.IsVisible = true;
        a.append(d);
    };
    add("ARCHIVE_RECORD_ID", "记录号", "", "C");
    add("ARCHIVE_ID", "档案编号", "@Count", "C");
    add("ARCHIVE_NAME", "档案名称", "", "C");
    add("TEXT_FIELD1", "保密等级", "", "C");
    add("NUMBER_FIELD1", "数量", "@Sum", "N");
    add("STATUS", "状态", "", "C");
    return a;
}

struct Figures {
    double firstPaint = 0, lastRow = 0, footer = 0;
    long memoryKb = 0;
};

Figures benchGrid()
{
    Figures f;
    const long before = heapKb();
    auto *form = new ui::Form;
    form->setClientSize(1000, 600);
    auto *query = new db::Query(form);
    query->setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    query->sql().setText(kSelect);
    auto *ds = new dbui::DataSource(form);
    ds->setDataSet(query);
    auto *grid = new TZQNDBGrid(form);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setGeometry(0, 0, 1000, 600);
    grid->SetFieldsData(descriptors(false));
    grid->setDataSource(ds);

    QElapsedTimer t;
    t.start();
    query->open();
    grid->LayoutApplied = false;
    grid->ApplyLayout();
    form->show();
    grid->grab();
    f.firstPaint = msSince(t);

    t.restart();
    query->last();
    grid->grab();
    f.lastRow = msSince(t);
    f.memoryKb = heapKb() - before;

    // The footers over all rows.
    query->first();
    grid->SetFieldsData(descriptors(true));
    grid->LayoutApplied = false;
    grid->ApplyLayout();
    t.restart();
    const QString count = grid->footerText(grid->columnByField(QStringLiteral("ARCHIVE_ID"))->index());
    const QString sum = grid->footerText(grid->columnByField(QStringLiteral("NUMBER_FIELD1"))->index());
    f.footer = msSince(t);
    std::printf("  grid footers: count %s, sum %s\n", qPrintable(count), qPrintable(sum));

    grid->setDataSource(nullptr);
    ds->setDataSet(nullptr);
    query->close();
    delete form;
    return f;
}

Figures benchPlain(const QString &file)
{
    Figures f;
    const long before = heapKb();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
        c.setDatabaseName(file);
        c.open();
        auto *view = new QTableView;
        view->resize(1000, 600);
        auto *model = new QSqlQueryModel(view);
        QElapsedTimer t;
        t.start();
        model->setQuery(kSelect, c);
        view->setModel(model);
        view->show();
        view->grab();
        f.firstPaint = msSince(t);

        t.restart();
        while (model->canFetchMore())
            model->fetchMore();
        view->scrollToBottom();
        view->selectRow(model->rowCount() - 1);
        view->grab();
        f.lastRow = msSince(t);
        f.memoryKb = heapKb() - before;

        t.restart();
        QSqlQuery q(c);
        q.setForwardOnly(true);
        q.exec(kSelect);
        double sum = 0;
        int n = 0;
        while (q.next()) {
            sum += q.value(4).toDouble();
            ++n;
        }
        f.footer = msSince(t);
        std::printf("  plain loop:   count %d, sum %.2f\n", n, sum);
        delete view;
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("baseline"));
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    {
        db::AliasStore store(aliasPath);
        db::AliasDefinition a;
        a.name = QStringLiteral("BenchLink");
        a.setParam(QStringLiteral("PATH"), dir.filePath(QStringLiteral("databases")));
        store.save(a);
        db::Database master;
        master.setAliasStorePath(aliasPath);
        master.setAliasName(QStringLiteral("BenchLink"));
        master.setParams({QStringLiteral("DATABASE NAME=master")});
        master.open();
        master.execute(QStringLiteral("create database BenchDataBase"));
    }
    db::Database d;
    d.setAliasStorePath(aliasPath);
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
    d.open();
    std::printf("List grid over %d rows on SQLite\n", kRows);
    fill(d);

    const Figures plain = benchPlain(d.connectedDatabase());
    const Figures grid = benchGrid();
    auto line = [](const char *what, double g, double p, const char *unit) {
        std::printf("  %-34s grid %10.1f %s   plain Qt model %10.1f %s   ratio %6.2f\n", what, g, unit, p, unit,
                    p > 0 ? g / p : 0.0);
    };
    line("open to first paint", grid.firstPaint, plain.firstPaint, "ms");
    line("jump to last row and paint", grid.lastRow, plain.lastRow, "ms");
    line("heap kept after the jump", double(grid.memoryKb), double(plain.memoryKb), "KB");
    line("footers over all rows (vs sum loop)", grid.footer, plain.footer, "ms");
    d.close();
    return 0;
}
