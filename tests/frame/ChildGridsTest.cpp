// The companion and the list grids of a form: the grids' look by Tag and language, and the
// layouts of every list grid saved when the form is freed.
#include "FrameTestSupport.h"

#include "components/ZQDBGridUnit.h"
#include "components/ZQLEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "frame/ZQChildUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Component.h"
#include "platform/ui/Form.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Responder.h"

#include <QHeaderView>
#include <QPointer>

namespace {

// Each pass builds a fresh form with four grids, one tagged 100 and one untagged of each class,
// then attaches a companion and reads the look back. Everything is checked right after Attach,
// without showing the form or opening a data set, so Attach alone must produce colours, cursor,
// fonts and header state.
TEST(ChildGrids, LookByTagAndLanguage)
{
    struct Case {
        const char *language;
        const char *family;
        int size;
    };
    // The expected family and size differ between the two languages, so a companion that ignored
    // Language would fail at least one pass.
    for (const Case &c : {Case{"GB", "宋体", 9}, Case{"BIG5", "新細明體", 10}}) {
        ui::Form form;
        auto *bare = new TZQDBGrid(&form);
        // The tags are set before Attach, because the look is chosen from them there.
        ui::setTag(bare, 100);
        auto *plain = new TZQDBGrid(&form);
        auto *listBare = new TZQNDBGrid(&form);
        ui::setTag(listBare, 100);
        // Courier 14 matches neither expected font, so finding it again after Attach proves that
        // this grid was skipped and did not just happen to agree.
        QFont kept = listBare->font();
        kept.setFamily(QStringLiteral("Courier"));
        kept.setPointSize(14);
        listBare->setFont(kept);
        auto *list = new TZQNDBGrid(&form);

        auto *child = new TZQChild(&form);
        child->Language = QString::fromUtf8(c.language);
        // Language and Color are filled in before Attach; the checks below find this yellow both
        // as the grids' own colour and as their ColorOnFocus.
        child->Color = ui::clYellow;
        child->Attach();

        // The casts give the list one element type, since the two grid classes meet only in their
        // base. ColorOnFocus is read through the derived types, hence the two separate loops after
        // this one.
        for (dbui::DBGrid *g : {static_cast<dbui::DBGrid *>(bare), static_cast<dbui::DBGrid *>(plain),
                                static_cast<dbui::DBGrid *>(listBare), static_cast<dbui::DBGrid *>(list)}) {
            EXPECT_EQ(ui::widgetColor(g), ui::clYellow) << g->metaObject()->className();
            EXPECT_EQ(g->cursor().shape(), Qt::PointingHandCursor);
        }
        for (TZQDBGrid *g : {bare, plain})
            EXPECT_EQ(g->ColorOnFocus, ui::clYellow);
        for (TZQNDBGrid *g : {listBare, list})
            EXPECT_EQ(g->ColorOnFocus, ui::clYellow);

        // Tag 100 makes the plain grid a bare row list; other tags keep titles and lines.
        EXPECT_TRUE(bare->horizontalHeader()->isHidden());
        EXPECT_FALSE(bare->showGrid());
        EXPECT_EQ(bare->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(bare->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_FALSE(plain->horizontalHeader()->isHidden());
        EXPECT_TRUE(plain->showGrid());

        // Fonts by language; the list grid with Tag 100 keeps its own.
        for (QWidget *w : {static_cast<QWidget *>(bare), static_cast<QWidget *>(plain),
                           static_cast<QWidget *>(list), static_cast<QWidget *>(list->horizontalHeader()),
                           static_cast<QWidget *>(plain->horizontalHeader())}) {
            // The headers are widgets with fonts of their own, so they are checked beside their
            // grids; a font set on the grid alone would not prove the titles right.
            EXPECT_EQ(w->font().family(), QString::fromUtf8(c.family)) << c.language;
            EXPECT_EQ(w->font().pointSize(), c.size) << c.language;
        }
        EXPECT_EQ(listBare->font().family(), QStringLiteral("Courier"));
        EXPECT_EQ(listBare->font().pointSize(), 14);
    }
}

// The edits with a text button take the font by language on the edit and on the button; with
// Tag 10 both keep their sizes.
TEST(ChildGrids, TextButtonEditsTakeTheButtonFontByLanguage)
{
    // Both edits start from the same Courier 14 on the edit and on the button. After Attach the
    // family is replaced on both, while the size depends on the tag: 14 stays 14 with Tag 10 and
    // becomes 9 without it.
    ui::Form form;
    auto *sized = new TZQLComboEdit(&form);
    ui::setTag(sized, 10);
    auto *plain = new TZQLComboEdit(&form);
    for (TZQLComboEdit *e : {sized, plain}) {
        QFont big = e->font();
        big.setFamily(QStringLiteral("Courier"));
        big.setPointSize(14);
        e->setFont(big);
        // The button's font is set and read separately from the edit's, so each of the two needs
        // its own starting value.
        e->SetButtonFont(big);
    }
    auto *child = new TZQChild(&form);
    child->Language = QStringLiteral("GB");
    child->Attach();
    for (const QFont &f : {sized->font(), sized->ButtonFont()}) {
        EXPECT_EQ(f.family(), QStringLiteral("宋体"));
        EXPECT_EQ(f.pointSize(), 14);
    }
    for (const QFont &f : {plain->font(), plain->ButtonFont()}) {
        EXPECT_EQ(f.family(), QStringLiteral("宋体"));
        EXPECT_EQ(f.pointSize(), 9);
    }
}

// Gives each test a new SQLite database with the program's schema and a one-row list table. The
// grids under test write their layouts into that database, and stored() reads them back as text.
class ChildGridLayouts : public testing::Test {
protected:
    void SetUp() override
    {
        InitSessionGlobals();
        database = testsupport::TestDatabase::create(db::Backend::SQLite);
        ASSERT_TRUE(CreateSchema(database->database()));
        database->exec(QStringLiteral("CREATE TABLE T_LIST (ITEM_ID VARCHAR(10), ITEM_NAME VARCHAR(40))"));
        database->exec(QStringLiteral("INSERT INTO T_LIST VALUES ('1', 'a')"));
    }
    // Returns one "grid:field=width" string for each saved column, such as
    // "DBGrid1:ITEM_NAME=180", sorted by grid and field. Only rows of user u1 are read, the id the
    // test gives its grids as LayoutUserId; an empty list means that nothing was saved.
    QStringList stored()
    {
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        q.sql().setText(QStringLiteral("SELECT DBGRID_NAME, FIELD_NAME, FIELD_WIDTH FROM SYS_ARCHIVE_DBGRID_TABLE "
                                       "WHERE USE_ID = 'u1' ORDER BY DBGRID_NAME, FIELD_NAME"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString() + QStringLiteral(":") + q.field(1).asString() + QStringLiteral("=")
                       + q.field(2).asString();
        return out;
    }
    // Declared before the database and therefore destroyed after it, so it is still in place while
    // the database is torn down.
    testsupport::Responder guard;
    std::unique_ptr<testsupport::TestDatabase> database;
};

TEST_F(ChildGridLayouts, FreeingTheFormSavesEveryListGridAndClosesItsQueries)
{
    auto *form = new ui::Form;
    auto *child = new TZQChild(form);
    child->DataBaseName = DossaroSQLDataBase;
    // Builds one list grid with its data source and ends with a column width changed as a user
    // would change it. The order matters: the layout keys are set before LoadLayout, the query is
    // opened before ApplyLayout, and the new width comes last so that the applied layout cannot
    // overwrite it.
    auto grid = [form](const QString &name, db::Query *query, int width) {
        auto *ds = new dbui::DataSource(form);
        ui::setOwner(ds, form);
        ds->setDataSet(query);
        auto *g = new TZQNDBGrid(form);
        g->setObjectName(name);
        g->setGeometry(0, 0, 500, 200);
        g->setDataSource(ds);
        g->LayoutFormName = QStringLiteral("ListForm");
        g->LayoutUserId = QStringLiteral("u1");
        g->LayoutDatabaseName = DossaroSQLDataBase;
        g->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
        g->LoadLayout();
        query->open();
        g->LayoutApplied = false;
        g->ApplyLayout();
        g->SetColWidthChange = true;
        // Columns count from 0, so 1 is ITEM_NAME, the second field of the SELECT. Qt ignores a
        // width for a column that does not exist, so the query has to be open by now.
        g->setColumnWidth(1, width);
        return g;
    };
    QList<QPointer<db::Query>> queries;
    for (int i = 0; i < 2; ++i) {
        auto *q = new db::Query(form);
        ui::setOwner(q, form);
        q->setDatabaseName(DossaroSQLDataBase);
        q->sql().setText(QStringLiteral("SELECT ITEM_ID, ITEM_NAME FROM T_LIST"));
        queries << q;
    }
    bool ownHandlerRan = false;
    bool queriesClosedBefore = false;
    // The form's own destroy handler runs after the companion's work.
    form->OnDestroy = [&](QObject *) {
        ownHandlerRan = true;
        queriesClosedBefore = !queries[0]->active() && !queries[1]->active();
    };
    // Attach runs before either list grid exists, so the companion must find the grids when the
    // form is freed and not from a list made here.
    child->Attach();
    grid(QStringLiteral("DBGrid1"), queries[0], 180);
    grid(QStringLiteral("DBGrid2"), queries[1], 240);
    // Changing a width writes nothing by itself; the rows appear only through the free below.
    EXPECT_TRUE(stored().isEmpty());
    form->free();
    EXPECT_TRUE(ownHandlerRan);
    EXPECT_TRUE(queriesClosedBefore);
    const QStringList rows = stored();
    // Two rows for each grid, one for ITEM_ID and one for ITEM_NAME. The different widths, 180 and
    // 240, show that neither grid's layout was saved under the other's name.
    EXPECT_EQ(rows.filter(QStringLiteral("DBGrid1:")).size(), 2) << rows.join(' ').toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("DBGrid2:")).size(), 2) << rows.join(' ').toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("DBGrid1:ITEM_NAME=180")).size(), 1) << rows.join(' ').toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("DBGrid2:ITEM_NAME=240")).size(), 1) << rows.join(' ').toStdString();
}

} // namespace
