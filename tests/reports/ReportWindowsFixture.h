#pragma once
// The report windows on a scratch archive database (SQLite, or the PostgreSQL of ./test): the
// session of a logged-on user, catalogue rows with their bodies, small templates made through
// the report control, and the texts of a template's cells.

#include "components/SelectItemFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "reports/PrintCatalogueUnit.h"
#include "reports/ReportControl.h"
#include "reports/ReportStreamUnit.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/support/Responder.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace reportwintest {

using archivetest::backendName;
using archivetest::pump;

// A template of texts, one list per line; a line's cells share the page width.
inline QByteArray templateOf(const QList<QStringList> &lines, const std::function<void(TReportControl &)> &tune = {})
{
    TReportControl rc;
    rc.BuildNewTable(int(lines.first().size()), int(lines.size()));
    for (int l = 0; l < lines.size(); ++l)
        for (int c = 0; c < lines[l].size() && c < rc.Line(l)->CellCount(); ++c)
            rc.Line(l)->Cell(c)->SetCellText(lines[l][c]);
    if (tune)
        tune(rc);
    rc.UpdateLines();
    return rc.TemplateBytes();
}

// The cell texts of a template, one string per line, cells joined by "|".
inline QStringList cellTexts(const QByteArray &stream)
{
    TReportTable t;
    if (ReadReportTable(stream, 0, t) != TStreamResult::Ok)
        return {QStringLiteral("<damaged>")};
    QStringList lines;
    for (TReportLine *line : t.lines) {
        QStringList cells;
        for (TReportCell *c : line->FCells)
            cells << c->FCellText;
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// An option dialog of the function library's choosers answered with its 1-based item (0: closed).
inline void answerChoice(testsupport::Responder &r, int item, const QStringList &expected = {})
{
    r.form([item, expected](QDialog *d) {
        auto *f = qobject_cast<TSelectItemForm *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(ui::mrCancel);
        if (!expected.isEmpty()) {
            EXPECT_EQ(f->RadioGroup->items(), expected);
        }
        if (item == 0)
            return int(ui::mrCancel);
        f->RadioGroup->setItemIndex(item - 1);
        f->Button1Click(f);
        return f->modalResult();
    });
}

class ReportWindowsTest : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        InitSessionGlobals();
        CurrentUserName = QStringLiteral("王建国");
        CurrentUserId = QStringLiteral("001");
        CurrentDate = QStringLiteral("2024-03-15");
        CompanyName = QStringLiteral("第一档案室");
        database = std::make_unique<archivetest::ArchiveDatabase>(GetParam());
    }

    // A catalogue row and, unless body is null, its body.
    void addTemplate(const QString &index, const QString &name, const QString &type, const QString &id,
                     const QString &table, const std::optional<QByteArray> &body)
    {
        database->exec("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID) "
                       "VALUES (:I, :N, :T, :ID)",
                       {{"I", index}, {"N", name}, {"T", type}, {"ID", id}});
        if (body)
            database->exec("INSERT INTO " + table + " (PRINT_ID, PRINT_TABLE) VALUES (:ID, :B)",
                           {{"ID", id}, {"B", *body}});
    }
    // Every insert into and update of the table fails from now on (a trigger of the backend).
    void refuseWrites(const QString &table)
    {
        QSqlQuery q(database->main().connection());
        QStringList statements;
        if (GetParam() == db::Backend::SQLite) {
            for (const char *op : {"INSERT", "UPDATE"})
                statements << QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                  .arg(QString::fromLatin1(op), table);
        } else {
            statements << QStringLiteral("CREATE OR REPLACE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql AS "
                                         "$$ BEGIN RAISE EXCEPTION 'refused'; END $$")
                       << QStringLiteral("CREATE TRIGGER refuse_write BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                                         "EXECUTE FUNCTION refuse_write()")
                              .arg(table.toLower());
        }
        for (const QString &sql : statements)
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    int count(const QString &table, const QString &where = {}, const QVariantMap &params = {})
    {
        return database->count(table, where, params);
    }
    QStringList catalogue(const QString &index)
    {
        QStringList out;
        auto q = OpenSql(DossaroSQLDataBase,
                         "SELECT PRINT_NAME, PRINT_TYPE, PRINT_ID FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = :I "
                         "ORDER BY PRINT_NAME",
                         {{"I", index}});
        for (q->first(); !q->eof(); q->next())
            out << q->field(0).asString() + "/" + q->field(1).asString();
        return out;
    }
    std::optional<QByteArray> body(const QString &table, const QString &id)
    {
        return ReadTemplateBody(DossaroSQLDataBase, table, id);
    }

    testsupport::Responder guard;
    std::unique_ptr<archivetest::ArchiveDatabase> database;
};

} // namespace reportwintest
