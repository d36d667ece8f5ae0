// The archive categories window: ids and order numbers of new categories (the first child, the
// gap after a delete, groups the staging store still uses, the 999th child), the four-level
// limit, duplicate order numbers, the delete refusals and the category rights that go with a
// category, and the outline printout with its numbering, as lines and as PDF.
#include "AdminFixture.h"

#include "components/OwnPrintForm.h"
#include "components/ZQExcelUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "frame/admin/ArchiveTypeFormUnit.h"
#include "platform/report/Report.h"
#include "tests/support/PdfText.h"

#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

using namespace admintest;

namespace {

// Category ids grow by three digits per level: 002 lies under the root G001, 002001 under 002. The
// root has no part in the ids below it.
class CategoryWindow : public AdminTest {
protected:
    // The windows go first, since their queries still use the database that AdminTest::TearDown
    // drops.
    void TearDown() override
    {
        if (PrevForm)
            PrevForm->free();
        if (form)
            form->free();
        AdminTest::TearDown();
    }
    // Writes the row directly, past the window's checks, so the caller keeps id, parent and order
    // number consistent. Called after open(), it stands for a change the loaded tree does not know
    // of.
    void category(const QString &id, const QString &name, const QString &prior, int order, const QString &note = {})
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID, NOTE) "
                            "VALUES (:ID, :NAME, :PRIOR, :ORDER, :NOTE)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}, {QStringLiteral("PRIOR"), prior},
              {QStringLiteral("ORDER"), order}, {QStringLiteral("NOTE"), note}});
    }
    // Categories that a test expects in the tree from the start must be inserted before this call.
    void open()
    {
        form = ui::createForm<TArchiveTypeForm>(nullptr);
        form->show();
        pump();
    }
    // Selects the node of the id, expanding its ancestors.
    QTreeWidgetItem *select(const QString &id)
    {
        QTreeWidgetItem *found = nullptr;
        // Expanding a node can bring in children that were not there before, so the walk is
        // repeated until the id turns up. Five passes cover the root and the four category levels.
        for (int depth = 0; depth < 5 && !found; ++depth) {
            for (QTreeWidgetItemIterator it(form->ZQTreeView); *it; ++it) {
                const QString nodeId = form->ZQTreeView->GetNodeId(*it);
                if (nodeId == id) {
                    found = *it;
                    break;
                }
                // Ancestors are recognised by prefix: for 002001001 these are 002 and 002001. G001
                // is no prefix of such an id and has to be named separately.
                if (id.startsWith(nodeId) || nodeId == QLatin1String("G001"))
                    (*it)->setExpanded(true);
            }
        }
        EXPECT_TRUE(found) << id.toStdString();
        // Without a match the selection stays as it was, and the caller gets null along with the
        // recorded failure.
        if (found)
            form->ZQTreeView->setCurrentItem(found);
        pump();
        return found;
    }
    // Adds a category under the selected node; returns its id and order number.
    QString add(const QString &name)
    {
        form->button_add->click();
        // The window did not start a new record, so it refused. Tests of a refusal expect this
        // empty result.
        if (form->Query->state() != db::dsInsert)
            return {};
        // Both numbers are read before the save, so they are the ones the window proposes. The
        // result has the form "002001/1". Whether the save went through is not checked here; tests
        // that depend on it look at the table or at the next number.
        const QString id = form->Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
        const QString order = form->Query->fieldByName(QStringLiteral("ORDER_ID")).asString();
        form->Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_NAME")).setAsString(name);
        form->button_save->click();
        return id + QLatin1Char('/') + order;
    }
    TArchiveTypeForm *form = nullptr;
};

TEST_P(CategoryWindow, IdsAndOrderNumbersOfNewCategories)
{
    open();
    EXPECT_EQ(form->caption(), QStringLiteral("档案类别录入编辑窗口"));
    EXPECT_FALSE(form->button_find->isVisibleTo(form));
    struct Step {
        const char *parent;
        const char *name;
        const char *expected;   // id/order
    };
    // The order matters: 002001 can be selected as a parent only because the third step created
    // it, and 002 because the second did.
    const Step steps[] = {
        {"G001", "文书档案", "001/1"}, {"G001", "科技档案", "002/2"}, {"002", "基建项目", "002001/1"},
        {"002001", "图纸", "002001001/1"}, {"G001", "会计档案", "003/3"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        select(QString::fromUtf8(s.parent));
        EXPECT_EQ(add(QString::fromUtf8(s.name)), QString::fromUtf8(s.expected));
        EXPECT_EQ(text(QStringLiteral("SELECT PRIOR_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_NAME = :N"),
                       {{QStringLiteral("N"), QString::fromUtf8(s.name)}}),
                  QString::fromUtf8(s.parent));
    }
    // The new node is in the tree under its parent.
    QTreeWidgetItem *tech = select(QStringLiteral("002"));
    ASSERT_TRUE(tech);
    EXPECT_EQ(tech->child(0)->text(0), QStringLiteral("基建项目"));

    // A gap is not filled; after the last one goes, its id comes back.
    category(QStringLiteral("005"), QStringLiteral("人事档案"), QStringLiteral("G001"), 5);
    // 005 was inserted behind the window's back and 004 was never used. The next category still
    // becomes 006/6, so the numbers follow the highest one in the database, not the tree and not
    // the first gap.
    select(QStringLiteral("G001"));
    EXPECT_EQ(add(QStringLiteral("声像档案")), QStringLiteral("006/6"));
    // This leaves 001 to 003, hence 004/4 next. The adds that follow need no new select: they
    // still go under G001.
    exec(QStringLiteral("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID IN ('005', '006')"));
    EXPECT_EQ(add(QStringLiteral("实物档案")), QStringLiteral("004/4"));
    // ... unless imported records waiting in the staging store still carry it (or a category below it).
    exec(QStringLiteral("INSERT INTO ZQ_TARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) "
                        "VALUES ('T1', '005002', 'A-1')"));
    // The id and the order number part here. Categories end at 004, but the staged record in
    // 005002 occupies group 005, so the id moves on to 006. The order number looks at categories
    // alone: 4 + 1 = 5.
    EXPECT_EQ(add(QStringLiteral("照片档案")), QStringLiteral("006/5"));
    // The highest group is now 006, so the next is 7.
    EXPECT_EQ(NextCategoryGroup(QStringLiteral("G001")), 7);

    // Four levels at most; level-4 categories show no expand mark.
    QTreeWidgetItem *drawing = select(QStringLiteral("002001001"));
    ASSERT_TRUE(drawing);
    EXPECT_EQ(add(QStringLiteral("总图")), QStringLiteral("002001001001/1"));
    QTreeWidgetItem *level4 = select(QStringLiteral("002001001001"));
    ASSERT_TRUE(level4);
    // The root counts as level 0, which puts an id of twelve digits at level 4.
    EXPECT_EQ(ui::TreeView::level(level4), 4);
    EXPECT_EQ(level4->childCount(), 0);
    // Answers are queued before the click that raises the box, because the click does not return
    // until the box has been answered.
    guard.message(ui::mrOk, QStringLiteral("挡案类别只能有四级"));
    EXPECT_EQ(add(QStringLiteral("太深")), QString());
    // Shows that the message really came; an empty result from add alone would not tell why.
    EXPECT_TRUE(guard.allAnswered());
}

TEST_P(CategoryWindow, TheThousandthChildIsRefusedAndOrderNumbersAreUniqueAmongSiblings)
{
    category(QStringLiteral("001"), QStringLiteral("文书档案"), QStringLiteral("G001"), 1);
    category(QStringLiteral("002"), QStringLiteral("科技档案"), QStringLiteral("G001"), 2);
    category(QStringLiteral("002001"), QStringLiteral("项目"), QStringLiteral("002"), 1);
    // One transaction for all 999 rows, committed before the window opens and reads them.
    database->database().startTransaction();
    // The number is padded to three digits, so 7 gives 001007 and the last is 001999. A thousandth
    // child would need a fourth digit.
    for (int i = 1; i <= 999; ++i)
        database->database().execute(
            QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                           "VALUES (:ID, :NAME, '001', :ORDER)"),
            {{QStringLiteral("ID"), QStringLiteral("001%1").arg(i, 3, 10, QLatin1Char('0'))},
             {QStringLiteral("NAME"), QStringLiteral("卷%1").arg(i)}, {QStringLiteral("ORDER"), i}});
    database->database().commit();
    open();
    select(QStringLiteral("001"));
    guard.message(ui::mrOk, QStringLiteral("该档案类别已有999个下级档案类别，不能再增加"));
    EXPECT_EQ(add(QStringLiteral("第一千个")), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = '001'")), 999);

    // An order number taken by a sibling is refused; under another parent it is fine.
    select(QStringLiteral("002"));
    form->button_edit->click();
    ASSERT_EQ(form->Query->state(), db::dsEdit);
    // 002 holds order number 2; 1 belongs to its sibling 001.
    form->Query->fieldByName(QStringLiteral("ORDER_ID")).setAsString(QStringLiteral("1"));
    guard.message(ui::mrOk, QStringLiteral("序号重复"));
    form->button_save->click();
    // The refused save keeps the record in edit, so the user can correct the number.
    EXPECT_EQ(form->Query->state(), db::dsEdit);
    EXPECT_FALSE(form->Panel4->isEnabled());   // the tree waits while a category is edited
    // Cancelling gives the tree back, which the next select needs.
    form->button_cancel->click();
    EXPECT_TRUE(form->Panel4->isEnabled());
    select(QStringLiteral("002001"));
    form->button_edit->click();
    form->Query->fieldByName(QStringLiteral("ORDER_ID")).setAsString(QStringLiteral("2"));   // as 002 has among its siblings
    form->Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_NAME")).setAsString(QStringLiteral("基建项目"));
    form->button_save->click();
    EXPECT_EQ(text(QStringLiteral("SELECT ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '002001'")),
              QStringLiteral("2"));
    EXPECT_EQ(form->ZQTreeView->currentItem()->text(0), QStringLiteral("基建项目"));   // renamed in the tree
    EXPECT_TRUE(guard.allAnswered());
}

TEST_P(CategoryWindow, DeleteRefusalsAndTheRightsThatGoWithACategory)
{
    category(QStringLiteral("001"), QStringLiteral("文书档案"), QStringLiteral("G001"), 1);
    category(QStringLiteral("001001"), QStringLiteral("2009年"), QStringLiteral("001"), 1);
    category(QStringLiteral("002"), QStringLiteral("科技档案"), QStringLiteral("G001"), 2);
    category(QStringLiteral("003"), QStringLiteral("会计档案"), QStringLiteral("G001"), 3);
    exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME) "
                        "VALUES ('1090101', '002', 'K-001', '实验楼图纸')"));
    // One right on the category to be deleted and one on a category that stays, to show that the
    // delete removes the first and leaves the second.
    exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES ('A01', '003')"));
    exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES ('A01', '001')"));
    open();
    struct Case {
        const char *id;
        const char *message;
    };
    // One reason each: the root itself, 001 with its child 001001, and 002 with an archive record.
    // No confirmation is queued, so the refusal has to come before the question; an unexpected box
    // would fail the test.
    const Case refused[] = {{"G001", "根节点不能删除"},
                            {"001", "请先删除该挡案类别的下级档案类别"},
                            {"002", "档案数据库中有对该档案类别的档案记录，该档案类别不能删除"}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.id);
        select(QString::fromUtf8(c.id));
        guard.message(ui::mrOk, QString::fromUtf8(c.message));
        form->button_delete->click();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE")), 4);

    QTreeWidgetItem *accounting = select(QStringLiteral("003"));
    ASSERT_TRUE(accounting);
    // Answering no keeps the row and the selection, so the second click below asks about 003 again
    // without a new select.
    guard.message(ui::mrNo, QStringLiteral("请确认是否删除 ?"));
    form->button_delete->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '003'")), 1);
    guard.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    form->button_delete->click();
    EXPECT_TRUE(guard.allAnswered());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '003'")), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE")), QStringList{QStringLiteral("001")});
    // The node must leave the tree as well as the table, with its siblings still in order.
    QStringList captions;
    for (int i = 0; i < form->ZQTreeView->RootNode()->childCount(); ++i)
        captions << form->ZQTreeView->RootNode()->child(i)->text(0);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("文书档案"), QStringLiteral("科技档案")}));
}

// A responder that also lets another desktop act when a message box comes (while this one's
// question waits for the user).
class ActingResponder : public testsupport::Responder {
public:
    // Runs before the queued answer is given, so its changes are in the database by the time the
    // window continues. Left empty, the class behaves like a plain Responder.
    std::function<void(const QString &)> onMessage;
    int messageBox(const ui::MessageRequest &request) override
    {
        if (onMessage)
            onMessage(request.text);
        return Responder::messageBox(request);
    }
};

// What the tree loaded before does not show: a category that another administrator added under
// the one deleted, or a record that a user saved into it while the question waited. The delete is
// refused with the window's messages and leaves both in place (it used to leave them in no
// category, shown by no window).
TEST_P(CategoryWindow, ADeleteLooksAtTheDatabaseNotAtTheTreeLoadedBefore)
{
    category(QStringLiteral("001"), QStringLiteral("文书档案"), QStringLiteral("G001"), 1);
    category(QStringLiteral("002"), QStringLiteral("科技档案"), QStringLiteral("G001"), 2);
    category(QStringLiteral("003"), QStringLiteral("会计档案"), QStringLiteral("G001"), 3);
    open();
    exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                        "VALUES ('001001', '2026年', '001', 1)"));
    select(QStringLiteral("001"));
    // Only the refusal is queued: the child missing from the tree is found in the database before
    // the question is asked.
    guard.message(ui::mrOk, QStringLiteral("请先删除该挡案类别的下级档案类别"));
    form->button_delete->click();
    EXPECT_TRUE(guard.allAnswered());

    struct Case {
        const char *id;
        const char *meanwhile;
        const char *message;
    };
    // Here nothing stands in the way when the question appears; the obstacle is inserted while it
    // waits. The window therefore has to check again after the yes.
    const Case cases[] = {
        {"002", "INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                "VALUES ('002001', '图纸', '002', 1)",
         "请先删除该挡案类别的下级档案类别"},
        {"003", "INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME) "
                "VALUES ('1090101', '003', 'K-001', '记账凭证')",
         "档案数据库中有对该档案类别的档案记录，该档案类别不能删除"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        select(QString::fromUtf8(c.id));
        ActingResponder acting;
        acting.onMessage = [&](const QString &text) {
            // The refusal that follows is a message box too. Without this test of the text the
            // INSERT would run a second time and fail on the same id.
            if (text.startsWith(QStringLiteral("请确认是否删除")))
                exec(QString::fromUtf8(c.meanwhile));
        };
        // The order is part of the check: first the question, then the refusal.
        acting.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
        acting.message(ui::mrOk, QString::fromUtf8(c.message));
        form->button_delete->click();
        EXPECT_TRUE(acting.allAnswered());
    }
    // Three categories from the start plus 001001 and 002001; nothing was deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE")), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_MASTER_TABLE")), 1);
}

TEST_P(CategoryWindow, OutlinePrintoutNumbersEachLevel)
{
    // Twelve first-level categories; the first has two children, the second a grandchild.
    for (int i = 1; i <= 12; ++i)
        category(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("类别%1").arg(i),
                 QStringLiteral("G001"), i, i == 1 ? QStringLiteral("常用") : QString());
    category(QStringLiteral("001001"), QStringLiteral("文书甲"), QStringLiteral("001"), 1);
    category(QStringLiteral("001002"), QStringLiteral("文书乙"), QStringLiteral("001"), 2);
    category(QStringLiteral("002001"), QStringLiteral("科技甲"), QStringLiteral("002"), 1);
    category(QStringLiteral("002001001"), QStringLiteral("图纸"), QStringLiteral("002001"), 1);
    exec(QStringLiteral("INSERT INTO SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME) VALUES ('000001', '市档案馆')"));
    CompanyName = QStringLiteral("市档案馆");
    open();
    // Reads the outline left by the latest print from its first row, so it can be called again
    // after each one.
    auto lines = [this] {
        QStringList out;
        for (form->QyPrint->first(); !form->QyPrint->eof(); form->QyPrint->next())
            out << form->QyPrint->fieldByName(QStringLiteral("NODE_NAME")).asString();
        return out;
    };

    select(QStringLiteral("G001"));
    guard.form(chooseOption(1));   // "不打印序号": numbered lines, no number column
    form->button_print->click();
    const QStringList numbered = lines();
    // Twelve first-level categories, two under 001, one under 002 and one under 002001.
    ASSERT_EQ(numbered.size(), 16);
    // Each level indents by two blanks. The pad after the dot depends on the siblings: twelve of
    // them need two digits, so "1. 类别1" gets a blank and "10.类别10" none, while the short lists
    // below get no pad.
    EXPECT_EQ(numbered.mid(0, 6), (QStringList{"1. 类别1", "  1.文书甲", "  2.文书乙", "2. 类别2", "  1.科技甲",
                                              "    1.图纸"}));
    // The first two categories and their subtrees fill indexes 0 to 5, so 类别3 is at 6 and 类别9 at
    // 12.
    EXPECT_EQ(numbered[12], QStringLiteral("9. 类别9"));
    EXPECT_EQ(numbered[13], QStringLiteral("10.类别10"));
    ASSERT_TRUE(PrevForm);
    EXPECT_FALSE(PrevForm->ExcelRowNumbers);
    EXPECT_EQ(PrevForm->ZQExcel->ReportName, QStringLiteral("档案类别列表"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("outline.pdf"));
    ASSERT_TRUE(form->LastReport->exportPdf(pdf));
    QString all = testsupport::pdfText(pdf);
    // Blanks in extracted text depend on the layout, so they are dropped before comparing. This
    // also joins the name and note columns, as in "1.类别1常用".
    all.remove(QLatin1Char(' '));
    EXPECT_TRUE(all.contains(QStringLiteral("档案类别列表")));
    EXPECT_TRUE(all.contains(QStringLiteral("市档案馆")));
    EXPECT_TRUE(all.contains(QStringLiteral("1.类别1常用")));
    EXPECT_TRUE(all.contains(QStringLiteral("1.图纸")));
    EXPECT_TRUE(all.contains(QStringLiteral("12.类别12")));
    EXPECT_TRUE(all.contains(QStringLiteral("共:1页第:1页")));
    // Each preview is freed before the next print, so a PrevForm found afterwards belongs to that
    // print.
    PrevForm->free();

    // A category: its own line first, then its subtree; "打印序号" numbers the lines instead.
    select(QStringLiteral("002"));
    guard.form(chooseOption(2));
    form->button_print->click();
    // Indentation is relative to the chosen category: 002 starts at the margin although it is a
    // first-level node, and its grandchild is four blanks in.
    EXPECT_EQ(lines(), (QStringList{"类别2", "  科技甲", "    图纸"}));
    ASSERT_TRUE(PrevForm);
    EXPECT_TRUE(PrevForm->ExcelRowNumbers);
    EXPECT_EQ(form->LastReport->pageTexts(1).mid(0, 1), QStringList{QStringLiteral("档案类别列表")});
    EXPECT_TRUE(form->LastReport->pageTexts(1).contains(QStringLiteral("3")));   // the running number
    PrevForm->free();

    // A leaf prints one line; closing the chooser prints nothing.
    select(QStringLiteral("012"));
    guard.form(chooseOption(2));
    form->button_print->click();
    EXPECT_EQ(lines(), QStringList{QStringLiteral("类别12")});
    PrevForm->free();
    guard.form(chooseOption(0));
    form->button_print->click();
    // The previous preview was freed above, so a null PrevForm means that the cancelled chooser
    // opened none.
    EXPECT_FALSE(PrevForm);
    EXPECT_TRUE(guard.allAnswered());
}

TEST(OutlineNumberPad, LinesUpTheNamesOfOneLevel)
{
    struct Case {
        int w, i;
        const char *pad;
    };
    // For a first argument up to 3 the pad fills up the digits of the second: 3 and 9 give two
    // blanks, 3 and 99 one, 3 and 100 none. With 4 there is no pad at all.
    for (const Case &c : {Case{1, 5, ""}, Case{2, 9, " "}, Case{2, 10, ""}, Case{3, 9, "  "}, Case{3, 10, " "},
                          Case{3, 99, " "}, Case{3, 100, ""}, Case{4, 5, ""}})
        EXPECT_EQ(OutlineNumberPad(c.w, c.i), QString::fromUtf8(c.pad)) << c.w << " " << c.i;
}

// Covers the window tests alone; OutlineNumberPad is a plain TEST that needs no database and runs
// once.
ADMIN_BOTH_BACKENDS(CategoryWindow);

} // namespace
