// The look-up pick lists, filled from a real pick-list table on both backends and shown in the
// component layer's row picker.
#include "components/SelectFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QTest>
#include <gtest/gtest.h>

using testsupport::Responder;

// Lets failed checks print a QString as readable text. It stands outside the unnamed namespace
// because googletest finds it by argument-dependent look-up, which searches the global namespace
// where QString lives.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Every test of this fixture runs once per backend, each time on a newly created database.
class PickLists : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        fixture = testsupport::TestDatabase::create(GetParam());
        // The number passed to SelectTextField or SelectDetailTextField is part of the table and
        // column name. Only field 3 and detail field 18 get a table here, which the error check at
        // the end relies on.
        fixture->exec("CREATE TABLE ZQ_TEXT_FIELD3_TABLE (TEXT_FIELD3 VARCHAR(50) NOT NULL PRIMARY KEY)");
        fixture->exec("CREATE TABLE ZQ_DETAIL_TEXT_FIELD18_TABLE (DETAIL_TEXT_FIELD18 VARCHAR(50) NOT NULL PRIMARY KEY)");
        // The values go in unsorted, so the order seen later comes from the pick list. Quotes are
        // doubled for the SQL literal: O'Neil 档案 is sent as 'O''Neil 档案'.
        for (const char *v : {"机密", "秘密", "绝密", "O'Neil 档案", "公开"})
            fixture->exec(QStringLiteral("INSERT INTO ZQ_TEXT_FIELD3_TABLE (TEXT_FIELD3) VALUES (%1)")
                              .arg(QStringLiteral("'") + QString::fromUtf8(v).replace("'", "''") + "'"));
        fixture->exec("INSERT INTO ZQ_DETAIL_TEXT_FIELD18_TABLE (DETAIL_TEXT_FIELD18) VALUES ('盒')");
    }
    void TearDown() override { fixture.reset(); }
    std::unique_ptr<testsupport::TestDatabase> fixture;
};

namespace {

// The rows the dialog lists; the current row stays where it was.
QStringList gridTexts(TSelectForm *f)
{
    QStringList out;
    db::Query &q = *f->Query_Select;
    // The walk moves the cursor of the dialog's own query. Left at the end, it would spoil the
    // picks that follow, such as the two Down keys counted from the first row.
    const int at = q.recNo();
    for (q.first(); !q.eof(); q.next())
        out << q.field(0).asString();
    q.setRecNo(at);
    return out;
}

} // namespace

// The callback runs while SelectTextField has the dialog open, so shown and header are filled by
// the time the call returns.
TEST_P(PickLists, EmptyValueListsEverythingSortedAndOkPicks)
{
    Responder r;
    QStringList shown;
    QString header;
    r.form([&](QDialog *d) {
        auto *f = qobject_cast<TSelectForm *>(d);
        EXPECT_EQ(f->caption(), QStringLiteral("数据选择窗口"));
        shown = gridTexts(f);
        header = f->DBGrid->model()->headerData(0, Qt::Horizontal).toString();
        EXPECT_EQ(ui::widgetColor(f->DBGrid), ui::Color(DefaultEditColor));
        // Two rows down, as the keyboard moves, then F3.
        QTest::keyClick(f->DBGrid, Qt::Key_Down);
        QTest::keyClick(f->DBGrid, Qt::Key_Down);
        QTest::keyClick(f, Qt::Key_F3);
        return ui::mrNone;
    });
    // state starts as "x", so that the "0" written by a pick can be told from an untouched value.
    QString value, state = "x";
    SelectTextField(3, value, state, QStringLiteral("保密等级"));
    // sorted by the column: Chinese by pinyin, before Latin letters
    EXPECT_EQ(shown, (QStringList{"公开", "机密", "绝密", "秘密", "O'Neil 档案"}));
    // Stops the test before at(2) if rows are missing, as that access needs at least three
    // entries.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(header, QStringLiteral("保密等级"));
    // From the first row, two Down keys lead to index 2 of the sorted list, 绝密.
    EXPECT_EQ(value, shown.at(2));
    EXPECT_EQ(state, "0");
}

// The incoming value serves as the filter and is then replaced by the picked text.
TEST_P(PickLists, FilterQuoteAndDoubleClick)
{
    Responder r;
    QStringList shown;
    r.form([&](QDialog *d) {
        auto *f = qobject_cast<TSelectForm *>(d);
        shown = gridTexts(f);
        f->DBGridDblClick();
        return ui::mrNone;
    });
    // The filter is a piece from the middle of O'Neil, quote included: it must match inside the
    // text, and the quote must not break the SQL.
    QString value = "'Ne", state;
    SelectTextField(3, value, state, "c");
    EXPECT_EQ(shown, QStringList{"O'Neil 档案"});
    EXPECT_EQ(value, "O'Neil 档案");
    EXPECT_EQ(state, "0");

    // 密 occurs in 机密, 秘密 and 绝密, hence three rows. state is emptied first, because the pick before
    // left "0" in it and a wrong write would go unseen.
    value = QStringLiteral("密");
    state.clear();
    r.form([&](QDialog *d) {
        shown = gridTexts(qobject_cast<TSelectForm *>(d));
        QTest::keyClick(d, Qt::Key_F12);
        return ui::mrNone;
    });
    SelectTextField(3, value, state, "c");
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(value, QStringLiteral("密"));   // closed: unchanged
    EXPECT_EQ(state, QString());
}

TEST_P(PickLists, NothingFoundWarnsAndDetailColumns)
{
    Responder r;
    // The warning ends with the caption passed to SelectTextField. No dialog is scripted, as an
    // empty result shows only this message.
    r.message(ui::mrOk, QStringLiteral("不能找到符合查找条件的存放位置"));
    QString value = "zzz", state = "1";
    SelectTextField(3, value, state, QStringLiteral("存放位置"));
    EXPECT_EQ(value, "zzz");
    EXPECT_EQ(state, "1");
    EXPECT_TRUE(r.allAnswered());

    r.form([](QDialog *d) {
        QTest::keyClick(d, Qt::Key_Return);
        return ui::mrNone;
    });
    // With an empty value the detail table's single row is listed, and Enter picks it; state
    // changes from "1" to "0".
    value.clear();
    SelectDetailTextField(18, value, state, DetailTextField18Caption);
    EXPECT_EQ(value, QStringLiteral("盒"));
    EXPECT_EQ(state, "0");

    // A database error reaches the caller with value and state unchanged.
    value = "v";
    state = "s";
    // Field 4 has no table in this database, so the query itself fails.
    EXPECT_THROW(SelectTextField(4, value, state, "c"), core::DatabaseError);
    EXPECT_EQ(value, "v");
    EXPECT_EQ(state, "s");
    // Number 19 is refused with a range error, not the database error a missing table gives, so
    // callers can tell the two apart.
    EXPECT_THROW(SelectTextField(19, value, state, "c"), core::RangeError);
}

// The lambda gives readable test name endings. googletest accepts only letters, digits and
// underscores there, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Backends, PickLists, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<db::Backend> &i) {
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });
