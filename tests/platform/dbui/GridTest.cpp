// The data grid: a view over the dataset with columns from fields, footers, row fill, drawing
// hooks, width and move hooks, whole-row selection and fetching as it scrolls.
#include "DbuiFixture.h"

#include "platform/dbui/DBGrid.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace dbui;

namespace {
// Puts a grid over a query through a data source and checks what it shows, how it moves the
// dataset and what it leaves alone. The source is declared before the grid, so the grid is
// destroyed first, and the query belongs to the caller and must outlive both. Painting and
// counting may read rows but must not move the cursor, which recNo and eof reveal. The later tests
// use lists longer than the dataset reads ahead, where allRecordsLoaded tells whether footers were
// counted beside the list or by reading it whole.
struct GridSetup {
    DataSource ds;
    DBGrid grid;
    explicit GridSetup(db::Query *q)
    {
        ds.setDataSet(q);
        grid.setDataSource(&ds);
        grid.resize(500, 300);
    }
};
} // namespace

TEST(FormatFloat, DisplayFormats)
{
    struct Case { double v; const char *format; const char *text; };
    // In a format 0 prints a digit in any case and # just where the value has one, so 0 under
    // "#.##" gives an empty text. The comma groups thousands, other characters are copied, and an
    // empty format gives the plain number.
    const Case cases[] = {{1234.5, "#,##0.00", "1,234.50"}, {34.75, "0.00", "34.75"},
                          {3, "0", "3"},                     {45.6, "", "45.6"},
                          {-1234567.891, "#,##0.##", "-1,234,567.89"}, {0, "#.##", ""},
                          {7, "共0条", "共7条"},              {0.5, "0.0", "0.5"}};
    for (const Case &c : cases)
        EXPECT_EQ(formatFloat(c.v, QString::fromUtf8(c.format)).toStdString(), c.text) << c.format;
}

TEST_P(DbuiTest, GridColumnsComeFromTheFields)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    q->fieldByName("TITLE").setDisplayLabel(QStringLiteral("题名"));
    // A hidden field gets no column: five fields, four titles below.
    q->fieldByName("DONE").setVisible(false);
    q->fieldByName("TITLE").setDisplayWidth(30);
    GridSetup s(q.get());
    QStringList titles;
    for (Column *c : s.grid.columns())
        titles << c->title;
    EXPECT_EQ(titles, QStringList({"ID", QStringLiteral("题名"), "AMOUNT", "KIND"}));
    // Asked for in lower case: columns are found by field name whatever its case.
    const int title = s.grid.columnByField("title")->width();
    EXPECT_GT(title, s.grid.columnByField("KIND")->width());
    EXPECT_EQ(s.grid.knownRowCount(), 3);
    EXPECT_EQ(s.grid.model()->data(s.grid.model()->index(1, 1)).toString(), QStringLiteral("会计凭证"));
    EXPECT_EQ(q->recNo(), 1);   // reading row 2 did not move the dataset

    // A change of the fields' layout builds the columns again.
    q->fieldByName("DONE").setVisible(true);
    // Showing the field again is not enough for the grid; this notice makes it build the columns
    // anew.
    s.ds.dataSetChanged(*q);
    EXPECT_EQ(s.grid.columnCount(), 5);
}

TEST_P(DbuiTest, ANumberColumnOfNCharactersShowsNDigitsWhole)
{
    auto q = openQuery("SELECT ID, TITLE, AMOUNT FROM ARC ORDER BY ID");
    // Ten characters have to hold the ten digits measured below. Digits may be wider than the
    // font's average character, so a width based on the average alone could cut them.
    q->fieldByName("AMOUNT").setDisplayWidth(10);
    GridSetup s(q.get());
    // The cell's text is drawn 2 pixels inside each side of its column (and its grid line).
    const int needed = s.grid.fontMetrics().horizontalAdvance(QStringLiteral("2025102100")) + 5;
    EXPECT_GE(s.grid.columnByField("AMOUNT")->width(), needed);

    // A title of 255 characters opens at 48 characters.
    q->fieldByName("TITLE").setDisplayWidth(255);
    s.ds.dataSetChanged(*q);
    const int average = s.grid.fontMetrics().averageCharWidth();
    // The opening width is capped: 48 average characters and 2 pixels on each side. With an
    // average of 7 pixels that is 48 * 7 + 4 = 340.
    EXPECT_EQ(s.grid.columnByField("TITLE")->width(), 48 * average + 4);
}

TEST_P(DbuiTest, WholeRowSelectionFollowsAndMovesTheDataset)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    showAndActivate(&s.grid);
    EXPECT_EQ(s.grid.currentIndex().row(), 0);
    q->last();
    // Grid rows count from 0 and recNo from 1, so the third record is row 2.
    EXPECT_EQ(s.grid.currentIndex().row(), 2);
    EXPECT_TRUE(s.grid.selectionModel()->isRowSelected(2, {}));
    const QRect r = s.grid.visualRect(s.grid.model()->index(1, 1));
    // Sent to the viewport because visualRect gives viewport coordinates.
    QTest::mouseClick(s.grid.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(q->recNo(), 2);

    int rightClicks = 0;
    s.grid.OnRightClick = [&](DBGrid *, QPoint) { ++rightClicks; };
    QTest::mouseClick(s.grid.viewport(), Qt::RightButton, {}, s.grid.visualRect(s.grid.model()->index(2, 1)).center());
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(q->recNo(), 2);   // a right click does not move
}

TEST_P(DbuiTest, WidthAndMoveHooksFireForUserAndProgramChanges)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    int widthChanges = 0;
    QList<QPair<int, int>> moves;
    s.grid.OnColWidthsChanged = [&](DBGrid *) { ++widthChanges; };
    s.grid.OnColumnMoved = [&](DBGrid *, int from, int to) { moves << qMakePair(from, to); };

    s.grid.setColumnWidth(1, 150);                        // program
    EXPECT_EQ(s.grid.column(1)->width(), 150);
    // Resizing through the header reaches the same hook as setColumnWidth, and each of the two
    // changes fires it once.
    s.grid.horizontalHeader()->resizeSection(2, 90);      // as the user's drag does
    EXPECT_EQ(widthChanges, 2);

    s.grid.moveColumn(0, 2);                              // program
    s.grid.horizontalHeader()->moveSection(3, 0);         // as the user's drag does
    // ID, TITLE, AMOUNT, KIND, DONE becomes TITLE, AMOUNT, ID, KIND, DONE after the first move.
    // The second takes KIND from place 3 to the front. Positions are those at the time of each
    // move.
    EXPECT_EQ(moves, (QList<QPair<int, int>>{{0, 2}, {3, 0}}));
    QStringList order;
    for (Column *c : s.grid.columns())
        order << c->fieldName;
    EXPECT_EQ(order, QStringList({"KIND", "TITLE", "AMOUNT", "ID", "DONE"}));
    EXPECT_EQ(s.grid.columnByField("TITLE")->width(), 150);   // widths travel with their columns
    // The model's own columns are reordered, not just the header's view of them: column 0 now
    // gives KIND.
    EXPECT_EQ(s.grid.model()->data(s.grid.model()->index(0, 0)).toString(), "W");
}

// The rows on screen are drawn from texts kept per row: a column dragged to another place takes
// its values along, in browse state and while another row is being edited.
TEST_P(DbuiTest, ValuesOfPaintedRowsFollowAMovedColumn)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    s.grid.show();
    // Row by row, each cell as "column=value".
    auto shownRows = [&] {
        QStringList rows;
        for (int r = 0; r < 3; ++r) {
            QStringList row;
            for (int c = 0; c < s.grid.columnCount(); ++c)
                row << s.grid.column(c)->fieldName + "=" + s.grid.model()->data(s.grid.model()->index(r, c)).toString();
            rows << row.join(' ');
        }
        return rows.join(" | ").toStdString();
    };
    const std::string expectedAfter = QStringLiteral("TITLE=年度报告 ID=1 AMOUNT=10.5 KIND=W DONE=是 | "
                                                     "TITLE=会计凭证 ID=2 AMOUNT=20.25 KIND=K DONE=否 | "
                                                     "TITLE=工程图纸 ID=3 AMOUNT=4 KIND=J DONE=否").toStdString();
    (void)s.grid.grab();   // the rows are drawn once before the drag
    s.grid.horizontalHeader()->moveSection(1, 0);   // TITLE to the front, as the user's drag does
    EXPECT_EQ(shownRows(), expectedAfter);
    const QImage browse = s.grid.grab().toImage();

    // Row 2 being edited: the other rows come from the kept texts only.
    s.grid.horizontalHeader()->moveSection(0, 1);
    q->setRecNo(2);
    (void)s.grid.grab();
    q->edit();
    // The same title is written again, so the record is being changed while the expected texts
    // stay as they were.
    q->fieldByName("TITLE").setAsString(QStringLiteral("会计凭证"));
    s.grid.horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(shownRows(), expectedAfter);
    q->cancel();
    // The current row is painted as selected, so the cursor returns to record 1 before the
    // pictures are compared.
    q->setRecNo(1);
    EXPECT_EQ(s.grid.grab().toImage(), browse);
}

TEST_P(DbuiTest, FootersSumCountAndTextOverAllRows)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    s.grid.setFooterRowCount(1);
    s.grid.columnByField("AMOUNT")->footer = {fvtSum, {}, {}, Qt::AlignRight, "#,##0.00"};
    s.grid.columnByField("ID")->footer = {fvtCount, {}, {}, Qt::AlignRight, "0"};
    s.grid.columnByField("TITLE")->footer = {fvtStaticText, {}, QStringLiteral("合计"), Qt::AlignLeft, {}};
    // The footers were assigned straight to the columns; this makes the grid work out their values
    // again.
    s.grid.invalidateFooter();
    const int amount = s.grid.columnByField("AMOUNT")->index();
    const int id = s.grid.columnByField("ID")->index();
    EXPECT_EQ(s.grid.footerText(amount), "34.75");
    EXPECT_EQ(s.grid.footerText(id), "3");
    EXPECT_EQ(s.grid.footerText(s.grid.columnByField("TITLE")->index()), QStringLiteral("合计"));
    // A column that was given no footer has an empty text.
    EXPECT_EQ(s.grid.footerText(s.grid.columnByField("KIND")->index()), "");

    q->append();
    q->fieldByName("ID").setAsInteger(4);
    q->fieldByName("AMOUNT").setAsFloat(1000);
    EXPECT_EQ(s.grid.footerText(amount), "34.75");   // not until it is posted
    q->post();
    EXPECT_EQ(s.grid.footerText(amount), "1,034.75");
    EXPECT_EQ(s.grid.footerText(id), "4");
    // Deletes the record just posted, which is still current, so the sum falls from 1,034.75 back
    // to 34.75.
    q->deleteRecord();
    EXPECT_EQ(s.grid.footerText(amount), "34.75");

    // A window may rewrite a footer's text and draw over the footer cells.
    s.grid.OnGetFooterText = [](DBGrid *, Column *c, QString &text) {
        if (c->fieldName == "AMOUNT")
            text = QStringLiteral("￥") + text;
    };
    QStringList drawn;
    s.grid.OnDrawFooterCell = [&](DBGrid *, CellPaint &cell) {
        EXPECT_TRUE(cell.footer);
        // The text arrives here after OnGetFooterText has had its turn, so the currency sign is
        // already in it.
        drawn << cell.text;
    };
    s.grid.show();
    (void)s.grid.grab();
    EXPECT_TRUE(drawn.contains(QStringLiteral("￥34.75")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("合计")));
}

// Pixels of the image inside the rectangle that are far darker than the background: text.
int darkPixels(const QImage &image, const QRect &r)
{
    int n = 0;
    // Both ends are included, as QRect's bottom and right are the last pixels inside. The
    // rectangle must lie within the image.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

TEST_P(DbuiTest, ACutLastColumnShowsItsTitleAndTheRowsTheirColours)
{
    auto q = openQuery("SELECT ID, TITLE, KIND FROM ARC ORDER BY ID");
    q->fieldByName("KIND").setDisplayLabel(QStringLiteral("档案类别名称"));
    GridSetup s(q.get());
    s.grid.setFooterRowCount(1);
    s.grid.show();
    QHeaderView *titles = s.grid.horizontalHeader();
    const int kind = s.grid.columnByField("KIND")->index();
    for (int width : {900, 2000}) {
        s.grid.setColumnWidth(kind, width);   // reaches far beyond the grid's right edge
        QCoreApplication::processEvents();
        const int left = titles->sectionViewportPosition(kind);
        // The column has to begin inside the visible header, or there would be no part of its
        // title to look for.
        ASSERT_LT(left, titles->viewport()->width());
        const QImage shot = titles->grab().toImage();
        // One pixel is left out at each side so that border lines are not counted as text. With
        // left 100 and a viewport of 480 pixels, x runs from 101 to 478.
        const QRect seen(left + 1, 0, titles->viewport()->width() - left - 2, shot.height());
        EXPECT_GT(darkPixels(shot, seen), 20) << "the title of the cut column is seen, width " << width;
    }

    // The colours the window gives the title row and the footer row.
    s.grid.setTitleColor(QColor(0x46, 0xC2, 0xFF));
    s.grid.setFooterColor(QColor(Qt::yellow));
    QCoreApplication::processEvents();
    const QImage shot = s.grid.grab().toImage();
    // A point near the section's corner, away from the title's text, turned from header
    // coordinates into those of the whole grid that was grabbed.
    const QPoint inTitle = titles->mapTo(&s.grid, QPoint(titles->sectionViewportPosition(kind) + 3, 2));
    const QPoint inFooter = s.grid.footerRect().topLeft() + QPoint(3, 3);
    const QColor title = shot.pixelColor(inTitle), footer = shot.pixelColor(inFooter);
    EXPECT_EQ(title, QColor(0x46, 0xC2, 0xFF)) << title.name().toStdString();
    EXPECT_EQ(footer, QColor(Qt::yellow)) << footer.name().toStdString();
}

TEST_P(DbuiTest, TitleRowStaysAboveTheRowsWithOrWithoutFooter)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    // The footer is added and then taken away again, so the layout is also checked after the
    // footer's space is given back.
    for (int footerRows : {0, 1, 0}) {
        s.grid.setFooterRowCount(footerRows);
        s.grid.show();
        s.grid.resize(480, 260);
        QCoreApplication::processEvents();
        const QHeaderView *titles = s.grid.horizontalHeader();
        EXPECT_TRUE(titles->isVisible());
        EXPECT_GE(titles->geometry().top(), 0) << footerRows;
        EXPECT_GT(titles->height(), 0);
        // The rows' area must start at or below the last pixel line of the titles.
        EXPECT_GE(s.grid.viewport()->geometry().top(), titles->geometry().bottom()) << footerRows;
        if (footerRows > 0) {
            EXPECT_GE(s.grid.footerRect().top(), s.grid.viewport()->geometry().bottom()) << footerRows;
        }
    }
}

TEST_P(DbuiTest, RowFillAndDrawingStepsInOrder)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    s.grid.setRowFill(10);
    // Row fill pads the model to ten rows: three records and seven empty ones. knownRowCount still
    // counts the records alone.
    EXPECT_EQ(s.grid.model()->rowCount(), 10);
    EXPECT_EQ(s.grid.knownRowCount(), 3);
    QStringList steps;
    int emptyCells = 0;
    // Runs for a cell before its drawing hook and may change how the cell looks; the background
    // set here is what gets painted.
    s.grid.OnApplyCellAttr = [&](DBGrid *, CellPaint &c) {
        if (c.column->fieldName == "ID" && c.row == 0)
            steps << "attr";
        if (c.value.toString() == "K" || c.text == QStringLiteral("会计凭证") || (c.row == 1))
            c.background = QColor(255, 0, 0);   // the row of record 2 in red
    };
    s.grid.OnDrawDataCell = [&](DBGrid *, CellPaint &c) {
        if (c.column->fieldName == "ID" && c.row == 0)
            steps << "draw:" + c.text;
    };
    s.grid.OnDrawEmptyCell = [&](DBGrid *, CellPaint &c) {
        EXPECT_TRUE(c.emptyRow);
        ++emptyCells;
    };
    s.grid.show();
    const QImage shot = s.grid.grab().toImage();
    // Showing and grabbing may paint the cell more than once, so the first two steps are enough to
    // prove the order.
    EXPECT_EQ(steps.mid(0, 2), QStringList({"attr", "draw:1"}));
    EXPECT_GT(emptyCells, 0);
    const QRect row1 = s.grid.visualRect(s.grid.model()->index(1, 3));
    // Three pixels in from the corner keeps the sample off the grid lines, and mapTo turns it into
    // coordinates of the grabbed grid.
    const QPoint inGrab = s.grid.viewport()->mapTo(&s.grid, row1.bottomRight() - QPoint(3, 3));
    EXPECT_EQ(shot.pixelColor(inGrab), QColor(255, 0, 0));
    EXPECT_EQ(q->recNo(), 1);   // drawing read rows 2 and 3 without moving the dataset
}

TEST_P(DbuiTest, BigQueryIsFetchedAsTheGridScrolls)
{
    // One transaction for all 3,000 inserts, which saves a commit for each.
    db->database().startTransaction();
    for (int i = 10; i < 3010; ++i)
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT) VALUES (%1, 'r%1', 1)").arg(i));
    db->database().commit();
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    showAndActivate(&s.grid);
    const int first = s.grid.knownRowCount();
    EXPECT_LT(first, 1000);
    QScrollBar *bar = s.grid.verticalScrollBar();
    // Each jump to the end lets the grid fetch more, which moves the end further down. The limit
    // of 50 turns a grid that stops fetching into a failed check instead of an endless loop.
    for (int i = 0; i < 50 && s.grid.knownRowCount() < 3003; ++i) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_EQ(s.grid.knownRowCount(), 3003);
    // Scrolling and fetching left the cursor on the first record.
    EXPECT_EQ(q->recNo(), 1);
}

TEST_P(DbuiTest, KeysMoveTheDatasetAndFetchAtTheEnd)
{
    db->database().startTransaction();
    for (int i = 10; i < 1010; ++i)
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE) VALUES (%1, 'r%1')").arg(i));
    db->database().commit();
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    showAndActivate(&s.grid);
    s.grid.setFocus();
    QTest::keyClick(&s.grid, Qt::Key_Down);
    EXPECT_EQ(q->recNo(), 2);
    const int known = s.grid.knownRowCount();
    // Some records must still be unread, or the key press below would have nothing to fetch.
    ASSERT_LT(known, 1003);
    // On the last record the grid knows of, Down has to fetch before it can move.
    q->setRecNo(known);
    QTest::keyClick(&s.grid, Qt::Key_Down);
    EXPECT_GT(s.grid.knownRowCount(), known);
    EXPECT_EQ(q->recNo(), known + 1);
    QTest::keyClick(&s.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(q->recNo(), 1003);
    // Control and End read the list to its end: 1,000 added records and the fixture's three, the
    // last one in row 1002.
    EXPECT_EQ(s.grid.currentIndex().row(), 1002);
    QTest::keyClick(&s.grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(s.grid.currentIndex().row(), 0);
}

TEST_P(DbuiTest, PaintingNeverDisturbsTheDatasetsPositionOrItsOtherGrids)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup a(q.get()), b(q.get());
    int changesA = 0, changesB = 0;
    // Installed after the grids were attached, so notices sent by attaching are not counted.
    a.ds.OnDataChange = [&](QObject *, db::Field *) { ++changesA; };
    b.ds.OnDataChange = [&](QObject *, db::Field *) { ++changesB; };
    int scrolls = 0;
    q->AfterScroll = [&](db::Query &) { ++scrolls; };
    a.grid.show();
    b.grid.show();
    QApplication::processEvents();
    (void)a.grid.grab();
    (void)b.grid.grab();
    EXPECT_EQ(changesA, 0);
    EXPECT_EQ(changesB, 0);
    EXPECT_EQ(scrolls, 0);

    // A walk to the end keeps Eof through a repaint.
    q->last();
    // Stepping past the last record sets Eof while recNo stays at 3. A paint that moved the cursor
    // to read rows and then put it back could lose that flag.
    q->next();
    ASSERT_TRUE(q->eof());
    (void)a.grid.grab();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->recNo(), 3);

    // While a walk has the controls disabled, the grid draws what it had.
    q->disableControls();
    q->first();
    (void)a.grid.grab();
    EXPECT_EQ(q->recNo(), 1);
    q->enableControls();
    // The grid stood on row 2 while the controls were disabled; enabling them brings it to the
    // record the walk stopped at.
    EXPECT_EQ(a.grid.currentIndex().row(), 0);
}

TEST_P(DbuiTest, AWalkThatDeletesEveryRowUnderAGridReachesTheLast)
{
    // Each delete makes the grid read its rows again; the walk must not see Eof early.
    for (int rows : {1, 2, 3}) {
        SCOPED_TRACE(rows);
        db->exec(QStringLiteral("DELETE FROM ARC"));
        for (int i = 1; i <= rows; ++i)
            db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE) VALUES (%1, 'r%1')").arg(i));
        auto q = openQuery(QStringLiteral("SELECT * FROM ARC ORDER BY ID"));
        GridSetup s(q.get());
        s.grid.show();
        QApplication::processEvents();
        ASSERT_EQ(q->recordCount(), rows);
        int deleted = 0;
        // There is no call of next: after a delete the following record takes the place of the
        // deleted one. Eof reported too early would end the loop with fewer deletes than rows.
        for (q->first(); !q->eof() && !q->isEmpty(); ++deleted)
            q->deleteRecord();
        EXPECT_EQ(deleted, rows);
        EXPECT_TRUE(q->isEmpty());
    }
}

// GoogleTest also applies this to the tests of the suite that are defined further down.
INSTANTIATE_DBUI_SUITE();

namespace {

// A list of 3,000 archives of two kinds that shows one kind by a bound value, with a count and a
// sum footer, and what the list holds (id -> amount) to check the footers against.
struct LongList {
    // An empty optional stands for a null amount: the row is counted but adds nothing to the sum.
    std::map<int, std::optional<double>> shown;
    // Declared before s, so the grid and its source are destroyed while the query still exists.
    std::unique_ptr<db::Query> q;
    std::unique_ptr<GridSetup> s;
    int idColumn = -1, amountColumn = -1;

    static constexpr int Archives = 18000;   // 12,000 in the list: more than the dataset reads ahead
    void fill(testsupport::TestDatabase &t)
    {
        // The fixture's records go first, since their ids 1 to 3 would clash with the new ones.
        t.exec(QStringLiteral("DELETE FROM ARC"));
        t.exec(QStringLiteral("WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < %1) "
                              "INSERT INTO ARC (ID, TITLE, AMOUNT, KIND) SELECT X, 'r' || X, "
                              "CASE WHEN X % 13 = 0 THEN NULL ELSE (X % 40) * 0.25 END, "
                              "CASE WHEN X % 3 = 0 THEN 'K' ELSE 'W' END FROM N")
                   .arg(Archives));
        // Repeats the rules of the statement above and must be changed together with it. Id 41
        // gives (41 % 40) * 0.25 = 0.25, id 26 has a null amount and id 27 is of the other kind.
        // Amounts are multiples of 0.25, which a double holds exactly, so the expected sum has no
        // rounding error.
        for (int i = 1; i <= Archives; ++i)
            if (i % 3 != 0)
                shown[i] = i % 13 == 0 ? std::nullopt : std::optional<double>((i % 40) * 0.25);
    }
    void open(bool cached)
    {
        q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        q->sql().setText(QStringLiteral("SELECT * FROM ARC WHERE KIND = :KIND ORDER BY ID"));
        // The value is bound before the query is opened, so the rows and the footers must both
        // respect it.
        q->paramByName(QStringLiteral("KIND")).setAsString(QStringLiteral("W"));
        q->setRequestLive(true);
        q->setCachedUpdates(cached);
        q->open();
        s = std::make_unique<GridSetup>(q.get());
        setFooters();
    }
    // Columns come from the fields again at every open, footers with them.
    void setFooters()
    {
        s->grid.setFooterRowCount(1);
        s->grid.columnByField("AMOUNT")->footer = {fvtSum, {}, {}, Qt::AlignRight, "#,##0.00"};
        s->grid.columnByField("ID")->footer = {fvtCount, {}, {}, Qt::AlignRight, "0"};
        s->grid.invalidateFooter();
        // Column positions are looked up again, since the columns may have been built anew.
        idColumn = s->grid.columnByField("ID")->index();
        amountColumn = s->grid.columnByField("AMOUNT")->index();
    }
    void expectFooters(const std::string &step)
    {
        double sum = 0;
        for (const auto &[id, amount] : shown)
            sum += amount.value_or(0);
        (void)s->grid.grab();
        // The map's size is the expected count, null amounts included.
        EXPECT_EQ(s->grid.footerText(idColumn), QString::number(shown.size())) << step;
        EXPECT_EQ(s->grid.footerText(amountColumn), formatFloat(sum, "#,##0.00")) << step;
    }
    void setAmount(int id, double amount)
    {
        // A failed ASSERT leaves just this helper: the map stays as it was and the test goes on to
        // its next check. Finding the id reads the list as far as that row.
        ASSERT_TRUE(q->locate(QStringLiteral("ID"), id));
        q->edit();
        q->fieldByName("AMOUNT").setAsFloat(amount);
        q->post();
        shown[id] = amount;
    }
    void deleteRow(int id)
    {
        ASSERT_TRUE(q->locate(QStringLiteral("ID"), id));
        q->deleteRecord();
        // The map follows once the row is deleted, so it describes what the list should hold now.
        shown.erase(id);
    }
    void insert(int id, double amount)
    {
        q->insert();   // where the cursor is: appending would read the list to its end
        q->fieldByName("ID").setAsInteger(id);
        // Without this kind the new record would not belong to the list the statement selects.
        q->fieldByName("KIND").setAsString(QStringLiteral("W"));
        q->fieldByName("AMOUNT").setAsFloat(amount);
        q->post();
        shown[id] = amount;
    }
};

} // namespace

TEST_P(DbuiTest, FootersOfALongListCountTheRowsNotReadAndFollowItsChanges)
{
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached updates" : "live");
        LongList l;
        l.fill(*db);
        l.open(cached);
        // Kept for the cached case, where cancelling the updates must bring back this state.
        const std::map<int, std::optional<double>> asOpened = l.shown;
        // The steps build on one another: each one starts from the list the former left behind.
        const struct {
            const char *step;
            std::function<void()> act;
        } steps[] = {
            {"first paint", [] {}},
            {"a row on screen edited", [&] { l.setAmount(2, 1000.5); }},
            {"a row on screen deleted", [&] { l.deleteRow(4); }},
            {"a row inserted", [&] { l.insert(50001, 77.25); }},
            {"more rows fetched", [&] { l.q->fetchRows(500); }},
            {"a row fetched later edited, one deleted", [&] {
                 l.setAmount(16000, 0.5);
                 l.deleteRow(16001);
             }},
        };
        for (const auto &st : steps) {
            st.act();
            l.expectFooters(st.step);
            EXPECT_FALSE(l.q->allRecordsLoaded()) << st.step;   // the footers read no row of their own
            // the steps themselves read to the row of id 16001, some 10,700 rows of the 12,000
            EXPECT_LT(l.q->loadedRecordCount(), std::max(db::Query::TotalsReadAhead, 10000) + 1000) << st.step;
        }
        if (cached) {
            l.q->cancelUpdates();
            l.shown = asOpened;
            l.expectFooters("changes cancelled");
            EXPECT_FALSE(l.q->allRecordsLoaded());
        } else {
            // another desktop adds a row of the list and changes one; the reopened list counts both
            auto other = db->connectAgain(QStringLiteral("OtherDesk"));
            // Goes through another connection, so this list learns of it only by asking the
            // database again.
            other->execute(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT, KIND) VALUES (60000, 'x', 3.5, 'W')"));
            other->execute(QStringLiteral("UPDATE ARC SET AMOUNT = 2 WHERE ID = 17998"));
            l.shown[60000] = 3.5;
            // Id 17998 lies beyond the rows read so far, so a right sum has to come from the
            // database and not from rows in memory.
            l.shown[17998] = 2;
            l.q->close();
            l.q->open();
            // The columns were built again by the reopening, so their footers have to be given
            // once more. The refresh further down does without this.
            l.setFooters();
            l.expectFooters("reopened");
            EXPECT_FALSE(l.q->allRecordsLoaded());
            l.deleteRow(1);
            l.expectFooters("deleted after the reopen");
            other->execute(QStringLiteral("DELETE FROM ARC WHERE ID = 17999"));
            l.shown.erase(17999);
            l.q->refresh();
            l.expectFooters("refreshed after another desktop's delete");
            EXPECT_FALSE(l.q->allRecordsLoaded());
        }
        l.q->last();
        // With all rows in memory the footers must give the same totals as when they were counted
        // beside the list.
        l.expectFooters("every row read");
        EXPECT_TRUE(l.q->allRecordsLoaded());
    }
}

TEST_P(DbuiTest, FootersReadEveryRowWhereNoStatementCanCountThem)
{
    const struct {
        const char *situation;
        bool inTransaction;
        std::function<void(LongList &)> beforeFooters;
    } cases[] = {
        {"a row changed before the footers were asked", false, [](LongList &l) { l.setAmount(2, 9.75); }},
        {"inside a transaction", true, [](LongList &) {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.situation);
        LongList l;
        // Filled before the transaction begins, so the rollback at the end undoes the edit and not
        // the list.
        l.fill(*db);
        if (c.inTransaction)
            db->database().startTransaction();
        l.open(false);
        c.beforeFooters(l);
        l.expectFooters("first paint");
        // The reverse of the check in the test above: here right footers are paid for by loading
        // all records.
        EXPECT_TRUE(l.q->allRecordsLoaded());
        l.setAmount(17999, 1.25);
        l.expectFooters("edited");
        // The query is closed before its transaction is rolled back.
        l.q->close();
        if (c.inTransaction)
            db->database().rollback();
    }
}

TEST_P(DbuiTest, ALongListPaintsItsRowsFirstAndItsTotalsJustAfter)
{
    LongList l;
    l.fill(*db);
    l.open(false);
    QStringList drawn;
    // Collects the count footer's text in the order of painting, so a blank first paint can be
    // told from a later one with the total.
    l.s->grid.OnDrawFooterCell = [&](DBGrid *, CellPaint &cell) {
        if (cell.column->fieldName == "ID")
            drawn << cell.text;
    };
    showAndActivate(&l.s->grid);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn.first(), QString());   // the first paint did not wait for the count
    drawn.clear();
    // The total arrives through the event loop. Twenty rounds bound the wait, and the loop ends as
    // soon as the count has been painted.
    for (int i = 0; i < 20 && !drawn.contains(QString::number(l.shown.size())); ++i)
        QApplication::processEvents();
    EXPECT_TRUE(drawn.contains(QString::number(l.shown.size()))) << drawn.join(u',').toStdString();
    EXPECT_FALSE(l.q->allRecordsLoaded());
    // with the totals at hand a change is painted at once
    l.setAmount(2, 5);
    drawn.clear();
    (void)l.s->grid.grab();
    // One entry, with the count in it: the footer was not painted blank first. Editing an amount
    // leaves the number of rows unchanged.
    EXPECT_EQ(drawn, QStringList{QString::number(l.shown.size())});
}

TEST_P(DbuiTest, FooterSumsOfDecimalAndIntegerColumnsCountedBesideTheList)
{
    // amounts of two decimals and whole numbers, longer than the dataset reads ahead
    db->exec(QStringLiteral("CREATE TABLE LEDGER (ID INT NOT NULL, AMOUNT NUMERIC(12,2) NULL, PIECES INT NULL, "
                            "CONSTRAINT PK_LEDGER PRIMARY KEY (ID))"));
    // Sized from the constant, so the list stays longer than what is read ahead if that constant
    // changes.
    const int rows = db::Query::TotalsReadAhead + 2000;
    db->exec(QStringLiteral("WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < %1) "
                            "INSERT INTO LEDGER (ID, AMOUNT, PIECES) SELECT X, (X % 1000) * 0.01 + 0.1, X % 7 FROM N")
                 .arg(rows));
    qint64 cents = 0, pieces = 0;
    for (int x = 1; x <= rows; ++x) {
        // The expected sum is kept in whole cents to avoid adding up rounding errors. Row 1234 has
        // 234 * 0.01 + 0.1 = 2.44, which is 234 + 10 = 244 cents.
        cents += (x % 1000) + 10;
        pieces += x % 7;
    }
    auto q = openQuery("SELECT * FROM LEDGER ORDER BY ID");
    GridSetup s(q.get());
    s.grid.setFooterRowCount(1);
    s.grid.columnByField("AMOUNT")->footer = {fvtSum, {}, {}, Qt::AlignRight, "#,##0.00"};
    s.grid.columnByField("PIECES")->footer = {fvtSum, {}, {}, Qt::AlignRight, "0"};
    s.grid.columnByField("ID")->footer = {fvtCount, {}, {}, Qt::AlignRight, "0"};
    s.grid.invalidateFooter();
    // Asked for directly, without painting: footerText itself delivers the total at once.
    EXPECT_EQ(s.grid.footerText(s.grid.columnByField("AMOUNT")->index()),
              formatFloat(double(cents) / 100, "#,##0.00"));
    EXPECT_EQ(s.grid.footerText(s.grid.columnByField("PIECES")->index()), QString::number(pieces));
    EXPECT_EQ(s.grid.footerText(s.grid.columnByField("ID")->index()), QString::number(rows));
    EXPECT_FALSE(q->allRecordsLoaded());
}

// While a record is added or edited the cursor cannot move, yet the grid may show rows it never
// painted before (it scrolls to a new row at the end, or to a record reached just before the
// edit began): they show their stored values, look-ups included, not blanks.
TEST_P(DbuiTest, RowsFirstShownWhileEditingShowTheirValues)
{
    struct Row { int id; QString title, kindName; };
    // Listed in order of ID like the query, so a grid row serves as the index into this list.
    std::vector<Row> rows = {{1, QStringLiteral("年度报告"), QStringLiteral("文书")},
                             {2, QStringLiteral("会计凭证"), QStringLiteral("会计")},
                             {3, QStringLiteral("工程图纸"), QStringLiteral("基建")}};
    // Sixty more records make 63 in all, more than the grid shows at one time. Even ids get kind K
    // and odd ones W.
    for (int id = 10; id < 70; ++id) {
        const bool k = id % 2 == 0;
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, KIND) VALUES (%1, '档案%1', '%2')").arg(id).arg(k ? "K" : "W"));
        rows.push_back({id, QStringLiteral("档案%1").arg(id), k ? QStringLiteral("会计") : QStringLiteral("文书")});
    }
    auto kinds = openQuery("SELECT * FROM KINDS");
    // Built by hand instead of with openQuery, because the fields have to be added before the
    // query opens.
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    q->sql().setText(QStringLiteral("SELECT ID, TITLE, KIND FROM ARC ORDER BY ID"));
    q->setRequestLive(true);
    q->addField("ID", db::ftInteger);
    q->addField("TITLE", db::ftString, 20);
    q->addField("KIND", db::ftString, 4);
    // This field is not in the statement. Its value is the KIND_NAME of the KINDS row whose
    // KIND_ID equals the record's KIND.
    db::Field &kindName = q->addField("KIND_NAME", db::ftString, 20, db::fkLookup);
    kindName.setLookupDataSet(kinds.get());
    kindName.setKeyFields("KIND");
    kindName.setLookupKeyFields("KIND_ID");
    kindName.setLookupResultField("KIND_NAME");
    q->open();
    GridSetup s(q.get());
    std::map<int, std::map<QString, QString>> shown;   // row -> field -> text painted
    s.grid.OnDrawDataCell = [&](DBGrid *, CellPaint &c) {
        if (c.field) shown[c.row][c.field->fieldName()] = c.text;
    };
    showAndActivate(&s.grid);

    struct Step {
        const char *what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a record appended at the end", [&] { q->append(); }},
        {"the last record edited at once", [&] {
             // Drops the appended record, paints the top of the list and then goes to the last
             // record and edits it with no paint in between, so the rows around it are first drawn
             // during the edit.
             q->cancel();
             q->first();
             s.grid.grab();
             q->last();
             q->edit();
         }},
    };
    for (const Step &step : steps) {
        step.act();
        // Emptied after the step, so what is checked comes from the grab below.
        shown.clear();
        s.grid.grab();
        const int current = q->currentRowIndex();
        int others = 0;
        for (const auto &[row, texts] : shown) {
            // The record being edited is left out: an appended one is still blank and has no entry
            // in the expected list.
            if (row == current)
                continue;
            ASSERT_LT(row, int(rows.size())) << step.what;
            ++others;
            EXPECT_EQ(texts.at("ID"), QString::number(rows[row].id)) << step.what << " row " << row;
            EXPECT_EQ(texts.at("TITLE"), rows[row].title) << step.what << " row " << row;
            EXPECT_EQ(texts.at("KIND_NAME"), rows[row].kindName) << step.what << " row " << row;
        }
        EXPECT_GT(others, 5) << step.what;
        // Confirms that the cursor is at the end, on row 63 after the append and on row 62 for the
        // last stored record.
        EXPECT_GT(current, 60) << step.what;
    }
    q->cancel();
}

// Only the current record's row is painted as selected, also when the grid reads its rows
// afresh by moving over them (after a post or a refresh every visible row is read again).
TEST_P(DbuiTest, OnlyTheCurrentRowIsPaintedSelected)
{
    for (int id = 10; id < 60; ++id)
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE) VALUES (%1, '档案%1')").arg(id));
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    GridSetup s(q.get());
    std::set<int> selected, painted;
    // Called for each cell, so the sets reduce the calls to one entry per row.
    s.grid.OnApplyCellAttr = [&](DBGrid *, CellPaint &c) {
        painted.insert(c.row);
        if (c.selected) selected.insert(c.row);
    };
    showAndActivate(&s.grid);
    struct Step {
        const char *what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"opened", [] {}},
        {"moved two rows", [&] { q->next(); q->next(); }},
        {"a record edited and posted", [&] {
             q->edit();
             q->fieldByName("TITLE").setAsString(QStringLiteral("修改后的题名"));
             q->post();
         }},
        {"a record appended and posted", [&] {
             q->append();
             // Id 100 sorts after 59, so the new record is still the last one once the refresh
             // reads the list again.
             q->fieldByName("ID").setAsInteger(100);
             q->post();
         }},
        {"refreshed", [&] { q->refresh(); }},
    };
    for (const Step &step : steps) {
        step.act();
        // What was painted during the step does not count; the sets are filled again by the grab.
        selected.clear();
        painted.clear();
        s.grid.grab();
        // Guards against a paint that drew hardly any rows.
        EXPECT_GT(painted.size(), 5u) << step.what;
        // Exactly one row may be selected and it must be the current one. The check also fails if
        // that row has been scrolled out of view, as it would not be painted.
        EXPECT_EQ(selected, std::set<int>{q->currentRowIndex()}) << step.what;
    }
}
