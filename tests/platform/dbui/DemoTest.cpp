// The two layers together, as a window of the system uses them: a form with a data source over
// a SQLite query, three bound edits, a lookup combo and a grid with a sum footer.
#include "DbuiFixture.h"

#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/Messages.h"
#include "tests/support/Responder.h"

#include <QDir>

using namespace dbui;

namespace {

// Builds a complete window and follows one new record through it, then checks messages between
// windows. One source carries the archive query to three edits, the key of the lookup combo and
// the grid; a second feeds the combo's list. Because they share a source, a value written by an
// edit or the combo shows up in the grid, and its footers count it after the post. The queries
// must be open when the form is built and must outlive it, so each test frees the form before its
// queries leave scope.
class TDemoForm : public ui::Form {
    Q_OBJECT
public:
    TDemoForm(db::Query *query, db::Query *kinds)
    {
        setCaption(QStringLiteral("档案管理"));
        setClientSize(640, 420);
        DS.setDataSet(query);
        KindsDS.setDataSet(kinds);
        Panel1 = new ui::Panel(this);
        setBounds(Panel1, 0, 0, 640, 120);
        const QStringList captions = {QStringLiteral("档号"), QStringLiteral("题名"), QStringLiteral("金额"),
                                      QStringLiteral("类别")};
        const QStringList fields = {"ID", "TITLE", "AMOUNT"};
        for (int i = 0; i < 4; ++i) {
            auto *l = new ui::Label(Panel1, captions.at(i));
            // Two places per row, 310 pixels apart, rows 36 apart: i = 3 gives left 12 + 310 = 322
            // and top 16 + 36 = 52. There are four captions for three edits, as the last one names
            // the lookup combo.
            setBounds(l, 12 + (i % 2) * 310, 16 + (i / 2) * 36, 40, 21);
        }
        for (int i = 0; i < 3; ++i) {
            auto *e = new DBEdit(Panel1);
            e->setObjectName(QStringLiteral("DBEdit%1").arg(i + 1));
            e->setDataSource(&DS);
            e->setDataField(fields.at(i));
            setBounds(e, 56 + (i % 2) * 310, 16 + (i / 2) * 36, 240, 21);
            edits.append(e);
        }
        Kind = new DBLookupComboBox(Panel1);
        Kind->setDataSource(&DS);
        Kind->setDataField("KIND");
        Kind->setListSource(&KindsDS);
        Kind->setKeyField("KIND_ID");
        Kind->setListField("KIND_NAME");
        // The fourth place of the same layout: 56 + 310 = 366 across, 16 + 36 = 52 down.
        setBounds(Kind, 366, 52, 240, 21);
        Grid = new DBGrid(this);
        Grid->setObjectName("DBGrid1");
        setBounds(Grid, 0, 120, 640, 300);
        Grid->setDataSource(&DS);
        query->fieldByName("ID").setDisplayLabel(QStringLiteral("档号"));
        query->fieldByName("TITLE").setDisplayLabel(QStringLiteral("题名"));
        query->fieldByName("TITLE").setDisplayWidth(24);
        query->fieldByName("AMOUNT").setDisplayLabel(QStringLiteral("金额"));
        query->fieldByName("KIND").setDisplayLabel(QStringLiteral("类别"));
        query->fieldByName("DONE").setDisplayLabel(QStringLiteral("完成"));
        // The labels and the width were set after the grid was attached, so it is told to take its
        // columns from the fields again. Footers belong to the columns and are therefore given
        // after this call.
        DS.dataSetChanged(*query);
        Grid->setFooterRowCount(1);
        Grid->columnByField("TITLE")->footer = {fvtStaticText, {}, QStringLiteral("合计"), Qt::AlignLeft, {}};
        Grid->columnByField("AMOUNT")->footer = {fvtSum, {}, {}, Qt::AlignRight, "#,##0.00"};
        // The 0 in the format is the place of the number and the rest is literal text: four
        // records give 共4条.
        Grid->columnByField("ID")->footer = {fvtCount, {}, {}, Qt::AlignRight, QStringLiteral("共0条")};
        Grid->setRowFill(12);
        Grid->invalidateFooter();
    }
    // As members these go before the base class part that owns the child widgets, so controls can
    // outlive their sources for a moment.
    DataSource DS, KindsDS;
    ui::Panel *Panel1;
    QList<DBEdit *> edits;
    DBLookupComboBox *Kind;
    DBGrid *Grid;
};

void save(QWidget *w, const QString &name)
{
    // The name is fixed, so a later run, the one for the other backend included, replaces the
    // picture.
    const QString path = QDir::tempPath() + QStringLiteral("/dossaro-") + name + QStringLiteral(".png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

} // namespace

TEST_P(DbuiTest, FormWithBoundEditsLookupAndGridFollowsAnAppendedRow)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    auto kinds = openQuery("SELECT * FROM KINDS ORDER BY KIND_ID", false);
    auto *form = ui::createForm<TDemoForm>(q.get(), kinds.get());
    showAndActivate(form);
    save(form, "demo-before");
    const int amountColumn = form->Grid->columnByField("AMOUNT")->index();
    EXPECT_EQ(form->Grid->footerText(amountColumn), "34.75");

    q->append();
    form->edits[0]->setFocus();
    QTest::keyClicks(form->edits[0], "4");
    // Moving the focus on makes the edit that is left write its text into the field.
    form->edits[1]->setFocus();
    testsupport::typeText(form->edits[1], QStringLiteral("城建档案移交清单"));
    form->edits[2]->setFocus();
    QTest::keyClicks(form->edits[2], "100.5");
    // The index is looked up by the displayed name, as the list follows the order of its query.
    // The key J is what gets written.
    form->Kind->choose(form->Kind->texts().indexOf(QStringLiteral("基建")));
    save(form, "demo-typing");
    q->post();   // the amount edit still has the focus: post fetches its text first
    QApplication::processEvents();
    save(form, "demo-after");

    EXPECT_EQ(q->state(), db::dsBrowse);
    // Counts records and not the empty rows that fill the grid up to 12.
    EXPECT_EQ(form->Grid->knownRowCount(), 4);
    // 34.75 from the three archives of the fixture plus the new 100.5.
    EXPECT_EQ(form->Grid->footerText(amountColumn), "135.25");
    EXPECT_EQ(form->Grid->footerText(form->Grid->columnByField("ID")->index()), QStringLiteral("共4条"));
    const int row = form->Grid->currentIndex().row();
    auto cell = [&](const char *field) {
        return form->Grid->model()->data(form->Grid->model()->index(row, form->Grid->columnByField(field)->index())).toString();
    };
    EXPECT_EQ(cell("TITLE"), QStringLiteral("城建档案移交清单"));
    // The grid column shows the stored key; the combo is where it is turned into a name.
    EXPECT_EQ(cell("KIND"), "J");
    EXPECT_DOUBLE_EQ(cell("AMOUNT").toDouble(), 100.5);
    auto stored = openQuery("SELECT TITLE, AMOUNT FROM ARC WHERE ID = 4", false);
    EXPECT_EQ(stored->fieldByName("TITLE").asString(), QStringLiteral("城建档案移交清单"));

    // The window tells the user through the seam; the responder answers.
    testsupport::Responder responder;
    // The answer is prepared before the message box is opened, since nobody is there to close it.
    responder.message(ui::mrOk, QStringLiteral("保存成功"));
    EXPECT_EQ(ui::messageBox(form, QStringLiteral("保存成功"), QStringLiteral("提示信息"), ui::MessageIcon::Information),
              ui::mrOk);
    form->free();
}

TEST_P(DbuiTest, RegisteredMessagesReachTheMainWindowAndStaleHandlesResolveToNothing)
{
    auto q = openQuery("SELECT * FROM ARC ORDER BY ID");
    auto kinds = openQuery("SELECT * FROM KINDS ORDER BY KIND_ID", false);
    auto *main = ui::createForm<TDemoForm>(q.get(), kinds.get());
    ui::setMainWindow(main);
    const int showMessage = ui::registerWindowMessage("TZQShowFormMessage");
    QList<QPair<qintptr, qintptr>> received;
    main->OnWindowMessage = [&](QObject *, ui::WindowMessage &m) {
        if (m.message == showMessage)
            received << qMakePair(m.wParam, m.lParam);
    };
    auto *child = ui::createForm<ui::Form>(main);
    // Taken while the child is alive, because the same number is looked up again after the child
    // is freed.
    const ui::WindowHandle handle = ui::handleOf(child);
    ui::postToMainWindow(showMessage, 0, handle);
    // A posted message is delivered by the event loop, not by the call that posts it.
    QApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], qMakePair(qintptr(0), qintptr(handle)));
    EXPECT_EQ(ui::windowFromHandle(ui::WindowHandle(received[0].second)), child);
    child->free();
    // A handle is looked up rather than used as a pointer, so that of a freed window gives null.
    EXPECT_EQ(ui::windowFromHandle(handle), nullptr);
    // The main window is kept globally and is cleared before the form it points to is freed.
    ui::setMainWindow(nullptr);
    main->free();
}

INSTANTIATE_DBUI_SUITE();

#include "DemoTest.moc"
