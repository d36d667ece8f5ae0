// The shared pick dialogs, each run modally through the scripted responder: what each answers.
#include "components/FindStatusFormUnit.h"
#include "components/ImesFormUnit.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/SelectFormUnit.h"
#include "components/SelectItemFormUnit.h"
#include "components/SelectItemQueryFormUnit.h"
#include "components/ShowPictureFormUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Responder.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

template <class F> F *as(QDialog *d) { return dynamic_cast<F *>(d); }

// Covers the height set for the number of options, the answer when the user changes nothing, and a
// form without options.
TEST(SelectItemForm, DefaultChoiceHeightsAndNoOption)
{
    struct Case { int items; int height; };
    // The height grows by 24, 16 and then 8 as options are added, so no fixed height per option
    // gives these values.
    for (const Case c : {Case{2, 89}, Case{3, 113}, Case{4, 129}, Case{5, 137}}) {
        // A new form for each case, so that neither the height nor the selection of the case
        // before carries over.
        TSelectItemForm form;
        QStringList items;
        for (int i = 0; i < c.items; ++i)
            items << QString("选项%1").arg(i + 1);
        form.RadioGroup->setItems(items);
        testsupport::Responder r;
        r.form([&](QDialog *) {
            EXPECT_EQ(form.RadioGroup->height(), c.height) << c.items << " items";
            // The key goes to the focused widget as a real one would; where the platform gives no
            // focus, the form itself receives it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
            return ui::mrNone;
        });
        EXPECT_EQ(form.showModal(), ui::mrOk) << "Esc answers OK";
        EXPECT_EQ(form.ItemNo, 1) << "the first item when the user changed nothing";
    }
    TSelectItemForm empty;
    testsupport::Responder r;
    r.form([&](QDialog *) {
        // With no options there is nothing to choose, so the button brings up the message and
        // leaves the form open. After two options are set and index 1 is selected, the same button
        // closes it with ItemNo 2, counted from 1.
        empty.Button1->performClick();
        EXPECT_TRUE(empty.isVisible()) << "stays open";
        empty.RadioGroup->setItems({"a", "b"});
        empty.RadioGroup->setItemIndex(1);
        empty.Button1->performClick();
        return ui::mrNone;
    });
    // Scripted after the form answer but before showModal; the message appears while the form's
    // callback is still running.
    r.message(ui::mrOk, "必须选择一个选项");
    EXPECT_EQ(empty.showModal(), ui::mrOk);
    EXPECT_EQ(empty.ItemNo, 2);
}

// ItemNo is written only when the form is answered with OK; closing by Button2 leaves the caller's
// value alone.
TEST(SelectItemQueryForm, CloseLeavesItemNo)
{
    TSelectItemQueryForm form;
    form.RadioGroup->setItems({"a", "b", "c"});
    // 7 lies outside the three options, so it can only be the value set here.
    form.ItemNo = 7;
    testsupport::Responder r;
    r.form([&](QDialog *) {
        form.RadioGroup->setItemIndex(2);
        form.Button2->performClick();
        return ui::mrNone;
    });
    EXPECT_EQ(form.showModal(), ui::mrCancel);
    EXPECT_EQ(form.ItemNo, 7);
    // The callback selects nothing this time. Index 2 is still selected from the first showing,
    // which gives ItemNo 3.
    r.form([&](QDialog *) {
        form.Button1->performClick();
        return ui::mrNone;
    });
    EXPECT_EQ(form.showModal(), ui::mrOk);
    EXPECT_EQ(form.ItemNo, 3);
}

TEST(SelectItemForm, EnterOnTheChosenOptionAnswersOk)
{
    TSelectItemForm okOnly;
    TSelectItemQueryForm withClose;
    // The list needs one pointer type for both entries, hence the cast to the base form. Both
    // forms must treat Enter alike.
    for (TSelectItemForm *form : {&okOnly, static_cast<TSelectItemForm *>(&withClose)}) {
        form->RadioGroup->setItems({"按档案编号排序", "按档案名称排序", "按档案日期排序"});
        testsupport::Responder r;
        r.form([&](QDialog *) {
            // Index 1 is the second option, so ItemNo becomes 2.
            form->RadioGroup->setItemIndex(1);
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : form;
            QTest::keyClick(focus, Qt::Key_Return);
            return ui::mrNone;
        });
        EXPECT_EQ(form->showModal(), ui::mrOk) << form->objectName().toStdString();
        EXPECT_EQ(form->ItemNo, 2);
    }
}

// Esc counts as OK here, not as cancel, so a caller has to look at the text to see that nothing
// was chosen.
TEST(SelectImesForm, EscGivesOkWithEmptyChoice)
{
    TSelectImesForm form;
    EXPECT_EQ(form.caption(), "输入法选择窗口");
    const QStringList items = form.ZQComboBox1->items();
    // mid() below starts three entries before the end, so the list must have at least three. Only
    // those last three are compared; the entries before them are left open.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.mid(items.size() - 3), (QStringList{"", "", ""}));
    EXPECT_EQ(form.ZQComboBox1->ColorOnFocus, ui::Color(DefaultColorOnFocus));
    testsupport::Responder r;
    r.form([&](QDialog *) {
        form.ZQComboBox1->setFocus();
        QTest::keyClick(form.ZQComboBox1, Qt::Key_Escape);
        return ui::mrNone;
    });
    EXPECT_EQ(form.showModal(), ui::mrOk);
    EXPECT_EQ(form.ZQComboBox1->text(), "");
}

TEST(FindStatusForm, StatusRequired)
{
    TFindStatusForm form;
    testsupport::Responder r;
    r.form([&](QDialog *) {
        // Nothing is selected yet, so the first press must raise the message and keep the form
        // open. The second press, with index 1 chosen, closes it.
        form.Button1->performClick();
        EXPECT_TRUE(form.isVisible());
        form.ZQComboBox1->setItemIndex(1);
        form.Button1->performClick();
        return ui::mrNone;
    });
    r.message(ui::mrOk, "必须选择状态");
    EXPECT_EQ(form.showModal(), ui::mrOk);
    EXPECT_EQ(form.ZQComboBox1->text(), "未归还");
    // The status chosen before is still in the form, yet Button2 answers cancel.
    r.form([&](QDialog *) {
        form.Button2->performClick();
        return ui::mrNone;
    });
    EXPECT_EQ(form.showModal(), ui::mrCancel);
}

TEST(SelectForm, SpreadWidths)
{
    // Three narrow columns each gain the same 13. In the second call the wide first column shrinks
    // from 100 to 82 while the 40 stays, and an empty list gives an empty list.
    EXPECT_EQ(TSelectForm::SpreadWidths({10, 20, 30}), (QList<int>{23, 33, 43}));
    EXPECT_EQ(TSelectForm::SpreadWidths({100, 40}), (QList<int>{82, 40}));
    EXPECT_EQ(TSelectForm::SpreadWidths({}), QList<int>{});
}

// One form is shown three times: accepted with a key, closed without a choice, and accepted with
// no rows at all. The chosen row is read from the query's current record, which stays valid after
// the dialog closes.
TEST(SelectForm, RowChosenByEnterAndEmptyListStillOk)
{
    auto t = testsupport::TestDatabase::create(db::Backend::SQLite);
    t->exec("CREATE TABLE ZQ_TEXT_FIELD1_TABLE (TEXT_FIELD1 VARCHAR(40))");
    // The text is passed as a bound parameter, so it needs no quoting.
    for (const char *v : {"秘密", "机密", "绝密"})
        t->database().execute("INSERT INTO ZQ_TEXT_FIELD1_TABLE VALUES (:V)", {{"V", QString::fromUtf8(v)}});
    TSelectForm form;
    form.Query_Select->setDatabaseName(DossaroSQLDataBase);
    form.Query_Select->sql().setText("SELECT TEXT_FIELD1 FROM ZQ_TEXT_FIELD1_TABLE ORDER BY TEXT_FIELD1");
    form.Query_Select->open();
    testsupport::Responder r;
    r.form([&](QDialog *) {
        EXPECT_TRUE(form.DBGrid->hasFocus() || !QApplication::focusWidget());
        // The query opens on row 1 and next() moves to row 2. F3 must accept that row, and recNo()
        // counts from 1.
        form.Query_Select->next();
        QTest::keyClick(form.DBGrid, Qt::Key_F3);
        return ui::mrNone;
    });
    ASSERT_EQ(form.showModal(), ui::mrOk);
    EXPECT_EQ(form.Query_Select->recNo(), 2);
    const QString chosen = form.Query_Select->field(0).asString();
    EXPECT_FALSE(chosen.isEmpty());

    r.form([&](QDialog *) {
        QTest::keyClick(form.DBGrid, Qt::Key_F12);
        return ui::mrNone;
    });
    EXPECT_EQ(form.showModal(), ui::mrCancel);

    // The query is closed before its text changes and reopened with a condition no row meets.
    form.Query_Select->close();
    form.Query_Select->sql().setText("SELECT TEXT_FIELD1 FROM ZQ_TEXT_FIELD1_TABLE WHERE TEXT_FIELD1 = 'none'");
    form.Query_Select->open();
    r.form([&](QDialog *) {
        // Without rows a double click is ignored while Enter still answers OK, so a caller can't
        // take OK as proof that a row was chosen.
        form.DBGridDblClick();
        EXPECT_TRUE(form.isVisible()) << "a double click needs a row";
        QTest::keyClick(form.DBGrid, Qt::Key_Return);
        return ui::mrNone;
    });
    EXPECT_EQ(form.showModal(), ui::mrOk) << "Enter on an empty list closes with OK";
}

// ---- picture viewer ---------------------------------------------------------------------

TEST(ShowPictureForm, FittingByTable)
{
    struct Case { QSize panel, picture; QRect expected; };
    // Pictures are centred in 1000 by 700 of the 1000 by 730 panel and are shrunk but never
    // enlarged. 2000x1000 is halved to 1000x500 with (700 - 500) / 2 = 100 above it. 500x800 is
    // scaled by 700 / 800 to 437.5, rounded to 438 wide, with (1000 - 438) / 2 = 281 to its left.
    // 400x300 keeps its size.
    const Case cases[] = {
        {{1000, 730}, {2000, 1000}, QRect(0, 100, 1000, 500)},
        {{1000, 730}, {1200, 2000}, QRect(290, 0, 420, 700)},
        {{1000, 730}, {400, 300}, QRect(300, 200, 400, 300)},
        {{1000, 730}, {500, 800}, QRect(281, 0, 438, 700)},
        {{1000, 730}, {1000, 700}, QRect(0, 0, 1000, 700)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TShowPictureForm::FittedRect(c.panel, c.picture), c.expected) << c.picture.width() << "x" << c.picture.height();
}

// The file and its title are passed separately: the title's extension selects how the file is
// read, and the file's own name has none.
TEST(ShowPictureForm, LoadsBmpAndJpegRefusesOthers)
{
    QTemporaryDir dir;
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    const QString bmp = dir.path() + "/a";
    ASSERT_TRUE(img.save(bmp, "BMP"));
    const QString jpg = dir.path() + "/b";
    // The JPEG writer is an optional image plug-in, so the JPEG checks run only if the save
    // worked.
    const bool haveJpegWriter = img.save(jpg, "JPG");
    const QString text = dir.path() + "/c";
    {
        // The inner block ends the QFile's life, which flushes and closes the file before it is
        // read.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
    }

    TShowPictureForm form;
    EXPECT_TRUE(form.ShowPicture(bmp, "扫描件.bmp"));
    EXPECT_EQ(form.Image1->picture().size(), QSize(40, 20));
    if (haveJpegWriter) {
        TShowPictureForm f2;
        // The extension is written .JPEG, so the long form and capitals must be accepted as well.
        EXPECT_TRUE(f2.ShowPicture(jpg, "照片.JPEG"));
        EXPECT_EQ(f2.Image1->picture().size(), QSize(40, 20));
        const QImage decoded = DecodeJpegFile(jpg);
        // JPEG is lossy, so the red of 200 may come back a little different; up to 12 either way
        // is accepted.
        EXPECT_NEAR(decoded.pixelColor(5, 5).red(), 200, 12);
    }
    testsupport::Responder r;
    // Three refusals: an unsupported extension, a BMP titled .jpg, and plain text titled .bmp. The
    // second shows that the title wins over what the file holds.
    for (const auto &[file, title] : {std::pair{text, QString("说明.gif")}, std::pair{bmp, QString("照片.jpg")},
                                      std::pair{text, QString("扫描.bmp")}}) {
        // One message is scripted per round, so allAnswered at the end proves that each failure
        // was reported.
        r.message(ui::mrOk, "图形文件装载过程发生错误");
        TShowPictureForm f3;
        EXPECT_FALSE(f3.ShowPicture(file, title)) << title.toStdString();
        EXPECT_FALSE(f3.Image1->isVisible());
    }
    EXPECT_TRUE(r.allAnswered());
    TShowPictureForm f4;
    EXPECT_TRUE(f4.ShowPicture(bmp, "无扩展名")) << "a title without a known extension: taken for what it decodes as";
}

// Pictures that arrive damaged: a header that claims more than the image readers' allocation
// limit, a file cut short and bytes changed give no picture or one of the size its header gives,
// never a crash.
TEST(ShowPictureForm, DamagedJpegsGiveNoPictureOrOneOfTheirSize)
{
    QTemporaryDir dir;
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    QByteArray good;
    {
        // The picture is written into good in memory. The buffer ends with this block, before the
        // bytes are searched and changed.
        QBuffer buffer(&good);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, "JPG"))
            GTEST_SKIP() << "no JPEG writer";
    }
    // FF C0 marks the frame header of a baseline JPEG, which holds the picture's size. The length
    // 2 is given because these are raw bytes, not text.
    const qsizetype sof = good.indexOf(QByteArray("\xFF\xC0", 2));
    // indexOf gives -1 when the marker is missing, and the offsets below would then point at the
    // wrong bytes.
    ASSERT_GT(sof, 0);
    // Returns a copy of good with another size in its frame header. Height stands at offsets 5 and
    // 6 from the marker, width at 7 and 8, high byte first: 65000 is written as FD E8. The picture
    // data stays as it was.
    auto sized = [&](quint16 height, quint16 width) {
        QByteArray b = good;
        b[sof + 5] = char(height >> 8);
        b[sof + 6] = char(height & 0xFF);
        b[sof + 7] = char(width >> 8);
        b[sof + 8] = char(width & 0xFF);
        return b;
    };
    const QString path = dir.path() + "/d";
    // Writes the bytes to the one shared path and decodes that file. Truncating keeps the tail of
    // a longer earlier case out of a shorter one, and closing flushes the data before the decoder
    // reads it. EXPECT is used because ASSERT can't return from a lambda that yields a value.
    auto decode = [&](const QByteArray &bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return DecodeJpegFile(path);
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        QSize size;   // empty: no picture
    };
    // 65000 x 65000 at four bytes a pixel would need about 16.9 billion bytes. The cut at sof + 20
    // ends just past the frame header, so no picture data follows. Losing only the last four bytes
    // still gives a picture of full size.
    const Case cases[] = {
        {"whole", good, QSize(64, 48)},
        {"a header of 65000 x 65000", sized(65000, 65000), QSize()},
        {"a header of no width", sized(48, 0), QSize()},
        {"cut after its header", good.left(sof + 20), QSize()},
        {"cut in its data", good.left(good.size() - 4), QSize(64, 48)},
    };
    for (const Case &c : cases) {
        const QImage got = decode(c.bytes);
        // A null QImage reports the size 0 x 0, while QSize() is -1 x -1, so the null case is
        // mapped before comparing.
        EXPECT_EQ(got.isNull() ? QSize() : got.size(), c.size) << c.what;
    }
    for (quint32 round = 0; round < 400; ++round) {
        // Every round has its own fixed seed, so a failure can be repeated from the round number
        // in its message.
        QRandomGenerator rng(20261227 + round);
        QByteArray bytes = good;
        // bounded(6) gives 0 to 5, so one to six bytes are replaced. A place may be hit twice or
        // get the value it already had.
        for (int i = 0, flips = 1 + int(rng.bounded(6u)); i < flips; ++i)
            bytes[qsizetype(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256u));
        const QImage got = decode(bytes);
        // The limit is given in megabytes. The cast to 64 bits comes before the multiplication,
        // which could overflow an int.
        EXPECT_TRUE(got.isNull() || got.sizeInBytes() <= qint64(QImageReader::allocationLimit()) * 1024 * 1024)
            << "round " << round;
    }
}

TEST(ShowPictureForm, PanningWithTheLeftButton)
{
    QTemporaryDir dir;
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString bmp = dir.path() + "/p";
    ASSERT_TRUE(img.save(bmp, "BMP"));
    TShowPictureForm form;
    // The normal window state comes first, as a maximized window would take its size from the
    // screen and not from setClientSize.
    form.setWindowStateKind(ui::WindowState::Normal);
    form.setClientSize(1000, 730);
    ASSERT_TRUE(form.ShowPicture(bmp, "图.bmp"));
    form.show();
    QApplication::processEvents();
    // The show handler is called directly once pending events are done. The geometry read next is
    // the base for both drags.
    form.FormShow(&form);
    const QRect placed = form.Image1->geometry();
    EXPECT_EQ(placed.size(), QSize(300, 200));
    const QPoint inside = placed.center();
    // The mouse events go to Label1, though Image1 is what moves. The point is taken from the
    // picture's geometry, so both must share one origin.
    QTest::mousePress(form.Label1, Qt::LeftButton, {}, inside);
    // Built by hand so that it carries the left button as held. The button argument is NoButton,
    // since a move isn't caused by a button.
    QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(40, -25)), QPointF(form.Label1->mapToGlobal(inside + QPoint(40, -25))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Label1, &move);
    QTest::mouseRelease(form.Label1, Qt::LeftButton, {}, inside + QPoint(40, -25));
    EXPECT_EQ(form.Image1->pos(), placed.topLeft() + QPoint(40, -25));
    // A press outside the picture drags nothing.
    const QPoint outside(5, 5);
    QTest::mousePress(form.Label1, Qt::LeftButton, {}, outside);
    QMouseEvent move2(QEvent::MouseMove, QPointF(outside + QPoint(50, 50)), QPointF(form.Label1->mapToGlobal(outside + QPoint(50, 50))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.Label1, &move2);
    QTest::mouseRelease(form.Label1, Qt::LeftButton, {}, outside);
    // The picture still stands where the first drag left it; the second adds none of its 50 by 50.
    EXPECT_EQ(form.Image1->pos(), placed.topLeft() + QPoint(40, -25));
}

// ---- category picker --------------------------------------------------------------------

struct CategoryDb {
    std::unique_ptr<testsupport::TestDatabase> t = testsupport::TestDatabase::create(db::Backend::SQLite);
    // PRIOR_ID names the parent: 001 and 002 belong to G001, which has no row of its own, and
    // 001001 belongs to 001. ORDER_ID puts 002 before 001, against the order of their ids, and
    // user u7 has a right to 001 only.
    CategoryDb()
    {
        t->exec("CREATE TABLE ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID VARCHAR(12) NOT NULL PRIMARY KEY, "
                "ARCHIVE_TYPE_NAME VARCHAR(40), PRIOR_ID VARCHAR(12), ORDER_ID INTEGER)");
        t->exec("CREATE TABLE SYS_USER_REGION_RIGHT_TABLE (USE_ID VARCHAR(13) NOT NULL, ARCHIVE_TYPE_ID VARCHAR(12) NOT NULL)");
        t->exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('001', '文书', 'G001', 2)");
        t->exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('002', '科技', 'G001', 1)");
        t->exec("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE VALUES ('001001', '一年', '001', 1)");
        t->exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE VALUES ('u7', '001')");
    }
};

// Looks through the direct children of n and returns null when none has the id. It doesn't expand
// anything, so the children must already be in the tree.
QTreeWidgetItem *childById(TZQTreeView *tree, QTreeWidgetItem *n, const QString &id)
{
    for (int i = 0; i < n->childCount(); ++i)
        if (tree->GetNodeId(n->child(i)) == id)
            return n->child(i);
    return nullptr;
}

TEST(SelectArchivesTypeForm, ChosenCategoryAndRootRefused)
{
    CategoryDb d;
    TSelectArchivesTypeForm picker;
    testsupport::Responder r;
    r.form([&](QDialog *) {
        TZQTreeView *tree = picker.ZQTreeView;
        QTreeWidgetItem *root = tree->RootNode();
        // The root is current when the dialog opens, so pressing Button1 at once tests the
        // refusal.
        EXPECT_EQ(tree->currentItem(), root);
        EXPECT_EQ(root->childCount(), 2);
        EXPECT_EQ(tree->GetNodeId(root->child(0)), "002") << "ordered by ORDER_ID";
        picker.Button1->performClick();    // the root: refused
        EXPECT_TRUE(picker.isVisible());
        QTreeWidgetItem *docs = childById(tree, root, "001");
        // Expanded before the look-up below, as childById sees only children that are already
        // there.
        docs->setExpanded(true);
        QTreeWidgetItem *year = childById(tree, docs, "001001");
        EXPECT_TRUE(year);
        tree->setCurrentItem(year);
        picker.Button1->performClick();
        return ui::mrNone;
    });
    r.message(ui::mrOk, "必须选择一个档案类别节点");
    ASSERT_EQ(picker.showModal(), ui::mrOk);
    EXPECT_EQ(picker.TypeId, "001001");
    EXPECT_EQ(picker.TypeName, "一年");

    // Shown again: the tree starts from the root; the last choice holds until the selection changes.
    r.form([&](QDialog *) {
        // Still two children: a second showing must not add the categories again.
        EXPECT_EQ(picker.ZQTreeView->RootNode()->childCount(), 2);
        picker.Button2->performClick();
        return ui::mrNone;
    });
    EXPECT_EQ(picker.showModal(), ui::mrCancel);
}

// With AllTypes off and no administrator, the first level lists only the categories the current
// user has a right to.
TEST(SelectArchivesTypeForm, RegionRightsWhenNotAllTypes)
{
    CategoryDb d;
    // The user and the administrator flag are globals shared with other tests, so both are kept
    // and put back at the end.
    const QString savedUser = CurrentUserId;
    const bool savedAdmin = IsSystemAdmin;
    IsSystemAdmin = false;
    struct Case { QString user; QStringList firstLevel; };
    // u7 sees 001 but not 002, and a user without any rights gets a bare root.
    for (const Case &c : {Case{"u7", {"001"}}, Case{"nobody", {}}}) {
        CurrentUserId = c.user;
        TSelectArchivesTypeForm picker;
        picker.AllTypes = false;
        testsupport::Responder r;
        r.form([&](QDialog *) {
            QTreeWidgetItem *root = picker.ZQTreeView->RootNode();
            QStringList ids;
            for (int i = 0; i < root->childCount(); ++i)
                ids << picker.ZQTreeView->GetNodeId(root->child(i));
            EXPECT_EQ(ids, c.firstLevel) << c.user.toStdString();
            // The root is still current, so Button1 is refused with the message in both cases,
            // even with an empty tree; Button2 then closes the dialog.
            picker.Button1->performClick();
            picker.Button2->performClick();
            return ui::mrNone;
        });
        r.message(ui::mrOk, "必须选择一个档案类别节点");
        EXPECT_EQ(picker.showModal(), ui::mrCancel);
    }
    // The checks above are all EXPECTs, so a failed one still reaches these lines. An ASSERT in
    // the test body would return first and leave the changed globals behind.
    CurrentUserId = savedUser;
    IsSystemAdmin = savedAdmin;
}

} // namespace
