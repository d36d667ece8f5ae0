// Data source, field data links and the data-aware controls over a live SQLite query.
#include "DbuiFixture.h"

#include "platform/dbui/DBControls.h"
#include "platform/ui/Form.h"

#include <QLineEdit>

using namespace dbui;

// Drives a data source and the single-field controls against rows of ARC, and checks when a
// control accepts input, when its text reaches the field and how it follows the record. A query is
// attached to a source, and a control to a source and a field name; after that the controls react
// to edit, post, cancel and next on the query. AutoEdit stays off, so input is refused until the
// query itself is put into edit state. Queries are declared before the sources that use them and
// so are destroyed after them.
TEST_P(DbuiTest, DataSourceFollowsStateAndItsHooksChain)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    DataSource ds;
    EXPECT_FALSE(ds.autoEdit());
    EXPECT_EQ(ds.state(), db::dsInactive);
    QStringList log;
    ds.OnStateChange = [&](QObject *) { log << QStringLiteral("window:%1").arg(int(ds.state())); };
    // A component keeps the window's handler, installs its own and calls the kept one after it.
    auto windows = ds.OnStateChange;
    // The kept handler is captured by value. Calling ds.OnStateChange from here instead would call
    // this same lambda again without end.
    ds.OnStateChange = [&, windows](QObject *s) { log << "component"; windows(s); };
    int dataChanges = 0;
    ds.OnDataChange = [&](QObject *, db::Field *) { ++dataChanges; };
    // Attached after the hooks are installed, so the change from inactive to browse is logged too.
    ds.setDataSet(q.get());
    EXPECT_EQ(ds.state(), db::dsBrowse);
    EXPECT_FALSE(ds.edit());   // AutoEdit off: no edit starts by itself
    q->edit();
    EXPECT_EQ(ds.state(), db::dsEdit);
    q->cancel();
    q->next();
    // Attaching the open query, edit and cancel make one state change each, and each runs the
    // whole chain: three pairs, where 2 is browse and 3 is edit. The move to the next record stays
    // in browse and adds nothing.
    EXPECT_EQ(log, QStringList({"component", "window:2", "component", "window:3", "component", "window:2"}));
    EXPECT_GT(dataChanges, 0);
    ds.setEnabled(false);
    // The query is still open in browse state; a disabled source reports inactive all the same.
    EXPECT_EQ(ds.state(), db::dsInactive);
}

TEST_P(DbuiTest, PostMakesEveryBoundEditWriteItsPendingText)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    DataSource ds;
    ds.setDataSet(q.get());
    // Declared after the query and the source: the form goes first and takes its child edits with
    // it while both still exist.
    ui::Form form;
    auto *title = new DBEdit(&form);
    title->setDataSource(&ds);
    title->setDataField("TITLE");
    auto *amount = new DBEdit(&form);
    amount->setDataSource(&ds);
    amount->setDataField("AMOUNT");
    ui::Form::setBounds(amount, 0, 30, 100, 21);
    // The focus checks below need an active window, since Qt reports hasFocus only for a widget in
    // one.
    showAndActivate(&form);
    EXPECT_EQ(title->text(), QStringLiteral("年度报告"));
    // The read-only flag follows the dataset's state: set in browse, lifted by edit, set again by
    // post.
    EXPECT_TRUE(title->isReadOnly());

    // Browse state with AutoEdit off: typing changes nothing.
    title->setFocus();
    QTest::keyClicks(title, "x");
    EXPECT_EQ(title->text(), QStringLiteral("年度报告"));
    EXPECT_EQ(q->state(), db::dsBrowse);

    q->edit();
    EXPECT_FALSE(title->isReadOnly());
    // The old title is selected so that the typed text replaces it instead of being inserted into
    // it.
    title->selectAll();
    testsupport::typeText(title, QStringLiteral("新标题"));
    // The text is still only in the control, with the focus in it: post must fetch it first.
    int seenInBeforePost = 0;
    q->BeforePost = [&](db::Query &qq) {
        if (qq.fieldByName("TITLE").asString() == QStringLiteral("新标题"))
            ++seenInBeforePost;
    };
    // Guards the meaning of the test: had the focus left, the exit could have written the text and
    // post would prove nothing.
    EXPECT_TRUE(title->hasFocus());
    q->post();
    EXPECT_EQ(seenInBeforePost, 1);
    EXPECT_EQ(q->fieldByName("TITLE").asString(), QStringLiteral("新标题"));
    EXPECT_TRUE(title->isReadOnly());
    // A second query reads the stored row, so the check does not depend on what q holds in memory.
    auto check = openQuery("SELECT TITLE FROM ARC WHERE ID = 1", false);
    EXPECT_EQ(check->fieldByName("TITLE").asString(), QStringLiteral("新标题"));

    // Scrolling shows the next record.
    q->next();
    EXPECT_EQ(title->text(), QStringLiteral("会计凭证"));
}

TEST_P(DbuiTest, EditKeysRespectFieldSizeInGbkBytesAndFailedExitTakesFocusBack)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    DataSource ds;
    ds.setDataSet(q.get());
    ui::Form form;
    auto *kind = new DBEdit(&form);
    kind->setDataSource(&ds);
    kind->setDataField("KIND");   // VARCHAR(4): two Chinese characters at most
    auto *amount = new DBEdit(&form);
    amount->setDataSource(&ds);
    amount->setDataField("AMOUNT");
    ui::Form::setBounds(amount, 0, 30, 100, 21);
    showAndActivate(&form);
    // Both edits are read-only in browse state, so the record has to be in edit state before
    // anything is typed.
    q->edit();
    kind->setFocus();
    kind->selectAll();
    // Counted as characters, all three would fit into 4. In GBK each takes two bytes, so the third
    // would make 6 and is dropped.
    testsupport::typeText(kind, QStringLiteral("文书档"));
    EXPECT_EQ(kind->text(), QStringLiteral("文书"));   // the column's width counts GBK bytes

    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, "12");
    // No key event carries this text, so refusing keys cannot keep it out; the conversion to a
    // number fails when the edit is left.
    amount->setText("not a number");   // as a paste would
    kind->setFocus();
    // Pending events run before the focus is checked, so a focus change that is queued rather than
    // made at once is seen as well.
    QApplication::processEvents();
    EXPECT_TRUE(amount->hasFocus());   // the write failed: the focus came back
    amount->setText("7.5");
    kind->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(kind->hasFocus());
    // Leaving the edit was enough to write the field; nothing has been posted, and the cancel
    // below drops the value again.
    EXPECT_DOUBLE_EQ(q->fieldByName("AMOUNT").asFloat(), 7.5);
    q->cancel();
}

TEST_P(DbuiTest, CheckBoxMemoTextAndReadOnlyAtRunTime)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    DataSource ds;
    ds.setDataSet(q.get());
    DBCheckBox done(nullptr, QStringLiteral("完成"));
    // The box is checked when the field holds the first text and writes the second when unchecked.
    // Record 1 holds 是 and record 2 holds 否.
    done.setValueChecked(QStringLiteral("是"));
    done.setValueUnchecked(QStringLiteral("否"));
    done.setDataSource(&ds);
    done.setDataField("DONE");
    DBText text;
    text.setDataSource(&ds);
    text.setDataField("TITLE");
    DBMemo memo;
    memo.setDataSource(&ds);
    memo.setDataField("TITLE");
    EXPECT_TRUE(done.isChecked());
    EXPECT_EQ(text.text(), QStringLiteral("年度报告"));
    EXPECT_EQ(memo.text(), QStringLiteral("年度报告"));
    q->next();
    EXPECT_FALSE(done.isChecked());

    done.show();
    QTest::mouseClick(&done, Qt::LeftButton, {}, QPoint(5, done.height() / 2));
    EXPECT_FALSE(done.isChecked());   // browse: a click changes nothing
    q->edit();
    // The control's own read-only setting wins over the dataset's edit state. The same click goes
    // through once it is cleared.
    done.setReadOnly(true);
    QTest::mouseClick(&done, Qt::LeftButton, {}, QPoint(5, done.height() / 2));
    EXPECT_FALSE(done.isChecked());
    done.setReadOnly(false);
    QTest::mouseClick(&done, Qt::LeftButton, {}, QPoint(5, done.height() / 2));
    EXPECT_TRUE(done.isChecked());
    // The click writes the checked text into the field at once, without a post or a change of
    // focus.
    EXPECT_EQ(q->fieldByName("DONE").asString(), QStringLiteral("是"));
    q->cancel();
    // Cancel brings back the 否 of record 2, and the box follows the field.
    EXPECT_FALSE(done.isChecked());

    done.setColor(ui::clRed);
    EXPECT_EQ(done.color(), ui::clRed);
}

// A box narrower than its text shows the text's start while the user is elsewhere, in browse
// as in edit state, record after record.
TEST_P(DbuiTest, ANarrowEditShowsTheStartOfALongText)
{
    db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE) VALUES (4, '关于档案工作的通知')"));
    db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE) VALUES (5, '文书档案移交清单')"));
    auto q = openQuery("SELECT * FROM ARC WHERE ID >= 4 ORDER BY ID");
    DataSource ds;
    ds.setDataSet(q.get());
    QWidget form;
    // Holds the focus throughout, so the caret of the title edit is where loading the text left it
    // and not where a user put it.
    auto *other = new QLineEdit(&form);
    auto *title = new DBEdit(&form);
    title->setGeometry(0, 30, 60, 22);
    title->setDataSource(&ds);
    title->setDataField("TITLE");
    showAndActivate(&form);
    other->setFocus();
    // One entry per step: record 4, record 5, then record 5 again in edit state, which is why the
    // last text appears twice.
    const QString texts[] = {QStringLiteral("关于档案工作的通知"), QStringLiteral("文书档案移交清单"),
                             QStringLiteral("文书档案移交清单")};
    for (int step = 0; step < 3; ++step) {
        if (step == 1) q->next();
        if (step == 2) q->edit();
        ASSERT_EQ(title->text(), texts[step]);
        // Without a text wider than the box the caret check would say nothing about which end is
        // seen.
        ASSERT_GT(title->fontMetrics().horizontalAdvance(title->text()), title->width());
        // A line edit scrolls to keep its caret in view, so position 0 means the beginning of the
        // text is shown.
        EXPECT_EQ(title->cursorPosition(), 0) << step;
    }
    q->cancel();
}

TEST_P(DbuiTest, LookupComboAndListShowTheListAndWriteTheKey)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    auto kinds = openQuery("SELECT * FROM KINDS ORDER BY KIND_ID", false);
    DataSource ds, listSource;
    ds.setDataSet(q.get());
    listSource.setDataSet(kinds.get());
    DBLookupComboBox combo;
    combo.setDataSource(&ds);
    combo.setDataField("KIND");
    combo.setListSource(&listSource);
    combo.setKeyField("KIND_ID");
    combo.setListField("KIND_NAME");
    // The list keeps the order of its query, by KIND_ID: J, K, W. Index 0 below is therefore 基建
    // and index 2 is 文书.
    EXPECT_EQ(combo.items(), QStringList({QStringLiteral("基建"), QStringLiteral("会计"), QStringLiteral("文书")}));
    EXPECT_EQ(combo.text(), QStringLiteral("文书"));
    EXPECT_EQ(kinds->recNo(), 1);   // reading the list left its dataset where it was
    q->next();
    EXPECT_EQ(combo.text(), QStringLiteral("会计"));

    combo.choose(0);   // browse: refused
    EXPECT_EQ(q->fieldByName("KIND").asString(), "K");
    EXPECT_EQ(combo.text(), QStringLiteral("会计"));
    q->edit();
    combo.choose(0);
    // The combo shows the name but stores the key that belongs to it.
    EXPECT_EQ(q->fieldByName("KIND").asString(), "J");
    EXPECT_EQ(kinds->fieldByName("KIND_ID").asString(), "J");   // the list's dataset moved
    q->cancel();

    DBLookupListBox list;   // without a data field a click only moves the list's dataset
    list.setListSource(&listSource);
    list.setKeyField("KIND_ID");
    list.setListField("KIND_NAME");
    EXPECT_EQ(list.count(), 3);
    list.choose(2);
    EXPECT_EQ(kinds->fieldByName("KIND_ID").asString(), "W");
}

TEST_P(DbuiTest, ImageAndComboBoxKeepTheirFields)
{
    db->exec("CREATE TABLE PIC (ID INT NOT NULL, P IMAGE NULL, NOTE VARCHAR(10) NULL, CONSTRAINT PK_PIC PRIMARY KEY (ID))");
    // P and NOTE are left null, so the image starts without a picture.
    db->exec("INSERT INTO PIC (ID) VALUES (1)");
    auto q = openQuery("SELECT * FROM PIC");
    DataSource ds;
    ds.setDataSet(q.get());
    DBImage image;
    image.setDataSource(&ds);
    image.setDataField("P");
    EXPECT_TRUE(image.picture().isNull());
    QPixmap red(10, 6);
    red.fill(Qt::red);
    EXPECT_FALSE(image.setFieldPicture(red));   // browse: refused
    q->edit();
    EXPECT_TRUE(image.setFieldPicture(red));
    EXPECT_EQ(image.picture().size(), QSize(10, 6));

    DBComboBox note;
    note.setItems({QStringLiteral("原件"), QStringLiteral("复印件")});
    note.setDataSource(&ds);
    note.setDataField("NOTE");
    note.setCurrentIndex(1);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so the test sends it to
    // make the combo write its field.
    emit note.activated(1);   // the user's pick
    q->post();
    auto stored = openQuery("SELECT * FROM PIC", false);
    EXPECT_EQ(stored->fieldByName("NOTE").asString(), QStringLiteral("复印件"));
    // A second image over its own query and source shows the picture as it was stored, not as the
    // first control kept it.
    DBImage again;
    DataSource ds2;
    ds2.setDataSet(stored.get());
    again.setDataSource(&ds2);
    again.setDataField("P");
    EXPECT_EQ(again.picture().size(), QSize(10, 6));
    // The exact colour has to survive, which a lossy image format would not guarantee.
    EXPECT_EQ(again.picture().toImage().pixelColor(2, 2), QColor(Qt::red));
}

INSTANTIATE_DBUI_SUITE();
