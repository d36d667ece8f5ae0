// The configurable field panel: placement by find type and slot, the fallback without rows, the
// compaction of both variants as geometry tables, the tab order, and the pick-list and date
// editors while a record is added or browsed.
#include "ArchiveTestSupport.h"

#include "archive/ArchiveHooks.h"
#include "archive/FieldPanelUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/DateFormUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

using namespace archivetest;
using testsupport::Responder;

namespace {

// A dialog stand-in: a form with the field panel over Panel1 and a data source on a query of
// the record table.
struct PanelHost {
    PanelHost(TFieldKind kind, TNoteMove move)
    {
        form = new ui::Form();
        form->setClientSize(951, 328);
        panel = new ui::Panel(form);
        panel->setGeometry(0, 32, 951, 224);
        fields = new TFieldPanel(form, panel, kind, move);
        records = new TZQQuery(form);
        records->setDatabaseName(DossaroSQLDataBase);
        records->sql().setText(kind == TFieldKind::Master ? QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE")
                                                          : QStringLiteral("SELECT * FROM ZQ_ARCHIVE_DETAIL_TABLE"));
        records->setCachedUpdates(true);
        records->setRequestLive(true);
        ds = new TZQDataSource(form);
        ds->setDataSet(records);
        config = new TZQQuery(form);
        config->setDatabaseName(DossaroSQLDataBase);
        config->sql().setText(QStringLiteral("SELECT * FROM ") + FieldConfigTable(kind)
                              + QStringLiteral(" ORDER BY FIELD_ORDER"));
    }
    ~PanelHost() { delete form; }
    void layout()
    {
        config->open();
        records->open();
        fields->LoadFieldLayout(*config, ds);
    }
    int width(QWidget *w) const { return w->width(); }

    ui::Form *form;
    ui::Panel *panel;
    TFieldPanel *fields;
    TZQQuery *records;
    TZQQuery *config;
    TZQDataSource *ds;
};

class FieldPanel : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        InitSessionGlobals();
        CurrentDate = QStringLiteral("2024-03-15");
        DateSeparator = QStringLiteral("-");
        ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        database = std::make_unique<ArchiveDatabase>(GetParam());
    }
    void TearDown() override { ArchiveHooks() = TArchiveHooks{}; }
    Responder guard;
    std::unique_ptr<ArchiveDatabase> database;
};

TEST_P(FieldPanel, DefaultRowsOfTheMasterDialog)
{
    database->addConfigs(defaultMasterRows());
    for (TNoteMove move : {TNoteMove::BottomRun, TNoteMove::PerRow}) {
        PanelHost host(TFieldKind::Master, move);
        host.layout();
        TFieldPanel &p = *host.fields;
        // Row 1: the identifier, the name widened over slots 3 and 4.
        EXPECT_EQ(p.IdEditor()->geometry(), QRect(99, 10, 135, 20));
        EXPECT_EQ(p.NameEditor()->geometry(), QRect(336, 10, 609, 20));
        // Row 2: the date, the pick lists of text columns 1 and 2 (the second over slot 8).
        EXPECT_EQ(p.DateEditor(1)->geometry(), QRect(99, 30, 135, 20));
        EXPECT_EQ(p.PickEditor(1)->geometry(), QRect(336, 30, 135, 20));
        EXPECT_EQ(p.PickEditor(2)->geometry(), QRect(573, 30, 372, 20));
        EXPECT_EQ(p.TextEditor(1)->y(), 1000);
        EXPECT_EQ(p.TextEditor(2)->y(), 1000);
        EXPECT_EQ(p.SlotControl(6), p.PickEditor(1));
        EXPECT_EQ(p.SlotControl(5), nullptr);   // dates are never recorded
        // Captions: the right edge 2 pixels left of the editor, 4 pixels lower.
        EXPECT_EQ(p.Label(5)->caption(), QStringLiteral("档案日期"));
        EXPECT_EQ(p.Label(5)->geometry().right() + 1, 97);
        EXPECT_EQ(p.Label(5)->y(), 34);
        EXPECT_EQ(p.Label(7)->geometry().right() + 1, 571);
        for (int slot : {3, 4, 8, 9, 12, 20, 28})
            EXPECT_FALSE(p.Label(slot)->isVisibleTo(host.panel)) << slot;
        EXPECT_TRUE(p.Label(1)->isVisibleTo(host.panel));
        // Rows 3 to 7 empty: the note directly under row 2, in both variants.
        EXPECT_EQ(p.Label(29)->y(), 54);
        EXPECT_EQ(p.NoteEditor()->geometry(), QRect(99, 50, 846, 20));
        EXPECT_EQ(p.Label(29)->caption(), QStringLiteral("档案备注"));
        // Every placed editor is bound to the dialog's data source and its column.
        EXPECT_EQ(p.PickEditor(2)->DataSource(), host.ds);
        EXPECT_EQ(p.PickEditor(2)->DataField(), QStringLiteral("TEXT_FIELD2"));
        EXPECT_EQ(p.DateEditor(1)->DataSource(), host.ds);
        EXPECT_EQ(p.NoteEditor()->dataSource(), host.ds);
        EXPECT_EQ(p.TextEditor(3)->dataSource(), nullptr);
        // The walk leaves the configuration query at its end.
        EXPECT_TRUE(host.config->eof());
    }
}

// One compaction case: configuration rows of slots 1 to 28 (the identifier and the note are
// added by the test when asked), and the geometry expected.
struct CompactCase {
    const char *what;
    TFieldKind kind;
    TNoteMove move;
    QList<int> textSlots;       // typed text columns 1, 2, ... in these slots
    QList<int> dateSlots;       // date columns 1, 2, ... in these slots
    bool note;
    int idWidth;
    QList<std::pair<int, int>> widths;   // (slot of a text column, expected width)
    int noteEditorTop;                    // 150 when it stays
};

TEST_P(FieldPanel, CompactionTable)
{
    using K = TFieldKind;
    using M = TNoteMove;
    const CompactCase cases[] = {
        {"text in 5, 6 and 7 empty, 8 filled", K::Master, M::BottomRun, {5, 8, 25}, {}, true, 336, {{5, 609}, {8, 135}}, 150},
        {"slots 6-8 empty", K::Master, M::BottomRun, {5, 25}, {}, true, 336, {{5, 846}}, 150},
        {"run must start next to the editor", K::Master, M::BottomRun, {5, 7, 25}, {}, true, 336, {{5, 372}, {7, 372}}, 150},
        {"date stops the widening", K::Master, M::BottomRun, {5, 25}, {7}, true, 336, {{5, 372}}, 150},
        {"column 3 never widens", K::Master, M::BottomRun, {8}, {}, true, 336, {{8, 135}}, 50},
        {"master identifier: slot 2 empty", K::Master, M::BottomRun, {3, 4}, {}, true, 336, {{3, 135}}, 30},
        {"master identifier: slot 2 filled", K::Master, M::BottomRun, {2}, {}, true, 135, {{2, 609}}, 30},
        {"detail identifier: 2 and 3 empty, 4 filled", K::Detail, M::PerRow, {4}, {}, true, 609, {}, 30},
        {"detail identifier: 2 to 4 empty", K::Detail, M::PerRow, {5}, {}, true, 846, {{5, 846}}, 50},
        {"bottom run: rows 6 and 7 empty", K::Master, M::BottomRun, {2, 17}, {}, true, 135, {}, 110},
        {"bottom run: a gap in row 3 is no run", K::Master, M::BottomRun, {2, 5, 13, 25}, {}, true, 135, {}, 150},
        {"per row: only row 3 empty", K::Master, M::PerRow, {2, 5, 13, 17, 21, 25}, {}, true, 135, {}, 50},
        {"per row: only row 2 empty", K::Master, M::PerRow, {2, 9, 13, 17, 21, 25}, {}, true, 135, {}, 150},
        {"per row: rows 5 and 6 empty", K::Detail, M::PerRow, {2, 5, 9, 13, 25}, {}, true, 135, {}, 90},
        {"per row: rows 2 and 3 empty", K::Detail, M::PerRow, {2, 13, 17, 21, 25}, {}, true, 135, {}, 30},
        {"row 7 used: the note stays", K::Master, M::BottomRun, {2, 28}, {}, true, 135, {}, 150},
        {"no note row: nothing moves", K::Master, M::BottomRun, {2}, {}, false, 135, {}, -1},
    };
    for (const CompactCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = FieldConfigTable(c.kind);
        database->exec("DELETE FROM " + table);
        auto col = [&](const QString &m) { return FieldColumnOf(c.kind, m); };
        database->addConfig({col("ARCHIVE_ID"), "编号", "T", "1"}, table);
        if (c.note)
            database->addConfig({col("TEXT_NOTE"), "备注", "T", "29"}, table);
        int n = 0;
        for (int slot : c.textSlots)
            database->addConfig({col(QStringLiteral("TEXT_FIELD%1").arg(++n)), QStringLiteral("字段%1").arg(slot), "T",
                                 QString::number(slot)}, table);
        n = 0;
        for (int slot : c.dateSlots)
            database->addConfig({col(QStringLiteral("DATE_FIELD%1").arg(++n)), QStringLiteral("日期%1").arg(slot), "D",
                                 QString::number(slot), "Date"}, table);
        PanelHost host(c.kind, c.move);
        host.layout();
        TFieldPanel &p = *host.fields;
        EXPECT_EQ(p.IdEditor()->width(), c.idWidth);
        for (const auto &[slot, width] : c.widths) {
            ASSERT_NE(p.SlotControl(slot), nullptr) << slot;
            EXPECT_EQ(p.SlotControl(slot)->width(), width) << "slot " << slot;
            EXPECT_EQ(p.SlotControl(slot)->pos(), QPoint(TFieldPanel::SlotLeft(slot), TFieldPanel::SlotTop(slot)));
        }
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(p.DateEditor(k)->width(), 135);
        if (c.note) {
            EXPECT_EQ(p.NoteEditor()->y(), c.noteEditorTop);
            EXPECT_EQ(p.Label(29)->y(), c.noteEditorTop + 4);
            EXPECT_EQ(p.NoteEditor()->width(), 846);
        } else {
            EXPECT_EQ(p.Label(29)->caption(), QStringLiteral("未定义"));
            EXPECT_TRUE(p.Label(29)->isVisibleTo(host.panel));
            EXPECT_EQ(p.Label(29)->y(), 154);
            EXPECT_GE(p.NoteEditor()->y(), 224);   // out of view
        }
    }
}

TEST_P(FieldPanel, PlacementByFindTypeAndSlot)
{
    // Rows that place nothing: a date typed in, a number or the name picked or dated, an unknown
    // find type; and text rows with slots that no grid cell has.
    database->addConfigs({
        {"ARCHIVE_ID", "编号", "T", "1"},
        {"DATE_FIELD2", "日期", "T", "2", "Date"},
        {"NUMBER_FIELD1", "金额", "DT", "3", "Float"},
        {"ARCHIVE_NAME", "名称", "D", "4"},
        {"TEXT_FIELD4", "类别", "X", "5"},
        {"TEXT_FIELD5", "零", "T", "0"},
        {"TEXT_FIELD6", "一", "T", "1"},
        {"TEXT_FIELD7", "超出", "T", "30"},
        {"TEXT_FIELD8", "无号", "T", ""},
        {"TEXT_FIELD9", "册数", "DT", "9"},
        {"NUMBER_FIELD2", "页数", "T", "10", "Float"},
        {"TEXT_FIELD10", "未定义", "T", "11"},   // a caption reading "未定义" counts as empty
        {"TEXT_FIELD11", "", "T", "13"},         // an empty caption counts as filled
        {"TEXT_FIELD12", "前者", "T", "17"},
        {"TEXT_FIELD13", "后者", "T", "17"},     // same slot: one place, the later row's caption
    });
    PanelHost host(TFieldKind::Master, TNoteMove::BottomRun);
    host.layout();
    TFieldPanel &p = *host.fields;
    EXPECT_EQ(p.DateEditor(2)->DataSource(), nullptr);
    EXPECT_EQ(p.NumberEditor(1)->dataSource(), nullptr);
    EXPECT_EQ(p.NameEditor()->dataSource(), nullptr);
    EXPECT_EQ(p.TextEditor(4)->dataSource(), nullptr);
    for (int slot : {2, 3, 4, 5})
        EXPECT_EQ(p.Label(slot)->caption(), QStringLiteral("未定义")) << slot;
    // Out-of-grid slots bind their editor as a tab stop but leave it out of view uncaptioned.
    for (int n : {5, 6, 7, 8}) {
        EXPECT_EQ(p.TextEditor(n)->dataSource(), host.ds) << n;
        EXPECT_TRUE(p.TextEditor(n)->focusPolicy() & Qt::TabFocus) << n;
        EXPECT_GE(p.TextEditor(n)->y(), 224) << n;
    }
    EXPECT_EQ(p.PickEditor(9)->pos(), QPoint(99, 50));
    EXPECT_EQ(p.TextEditor(9)->y(), 1000);
    EXPECT_EQ(p.NumberEditor(2)->pos(), QPoint(336, 50));
    EXPECT_EQ(p.SlotControl(10), nullptr);
    // The pick list in slot 9 stops at the number in slot 10.
    EXPECT_EQ(p.PickEditor(9)->width(), 135);
    EXPECT_FALSE(p.Label(11)->isVisibleTo(host.panel));
    EXPECT_EQ(p.TextEditor(10)->width(), 372);   // slot 11 over the empty 12
    EXPECT_EQ(p.TextEditor(11)->width(), 846);   // slot 13 over the empty 14 to 16
    EXPECT_EQ(p.TextEditor(12)->pos(), p.TextEditor(13)->pos());
    EXPECT_TRUE(p.Label(17)->caption() == QStringLiteral("前者") || p.Label(17)->caption() == QStringLiteral("后者"));
    // No TEXT_NOTE row: the note stays out of view and its caption reads "未定义".
    EXPECT_EQ(p.Label(29)->caption(), QStringLiteral("未定义"));
    EXPECT_GE(p.NoteEditor()->y(), 224);

    // Tab and Enter visit the identifier, then the placed editors in slot order.
    QList<QWidget *> visited;
    for (QWidget *w = p.IdEditor()->nextInFocusChain(); w && visited.size() < 4; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            visited << w;
    ASSERT_EQ(visited.size(), 4);
    EXPECT_EQ(visited[0], p.PickEditor(9));     // slot 9
    EXPECT_EQ(visited[1], p.NumberEditor(2));   // slot 10
    EXPECT_EQ(visited[2], p.TextEditor(10));    // slot 11
    EXPECT_EQ(visited[3], p.TextEditor(11));    // slot 13
}

TEST_P(FieldPanel, FallbackWithoutRows)
{
    for (TFieldKind kind : {TFieldKind::Master, TFieldKind::Detail}) {
        PanelHost host(kind, kind == TFieldKind::Master ? TNoteMove::BottomRun : TNoteMove::PerRow);
        host.layout();
        TFieldPanel &p = *host.fields;
        const bool detail = kind == TFieldKind::Detail;
        EXPECT_EQ(p.Label(1)->caption(), detail ? QStringLiteral("资料编号") : QStringLiteral("档案编号"));
        EXPECT_EQ(p.Label(2)->caption(), detail ? QStringLiteral("资料名称") : QStringLiteral("档案名称"));
        EXPECT_EQ(p.IdEditor()->width(), 135);   // slot 2 holds the name
        EXPECT_EQ(p.NameEditor()->pos(), QPoint(336, 10));
        EXPECT_EQ(p.NameEditor()->dataSource(), host.ds);
        EXPECT_EQ(p.Label(12)->caption(), QStringLiteral("备注"));
        EXPECT_EQ(p.NoteEditor()->pos(), QPoint(99, 110));
        EXPECT_EQ(p.Label(12)->geometry().right() + 1, 97);   // beside the note
        EXPECT_EQ(p.TextEditor(3)->dataSource(), host.ds);
        for (int slot = 8; slot <= 11; ++slot)
            EXPECT_FALSE(p.Label(slot)->isVisibleTo(host.panel));
        // The note row is not moved: Label29 still reads "未定义".
        EXPECT_EQ(p.Label(29)->y(), 154);
        EXPECT_EQ(p.NoteEditor()->y(), 110);
    }
}

TEST_P(FieldPanel, PickListAndDateEditors)
{
    database->addConfigs({{"ARCHIVE_ID", "档案编号", "T", "1"},
                          {"TEXT_FIELD3", "保管期限", "DT", "2"},
                          {"DATE_FIELD2", "归档日期", "D", "3", "Date"},
                          {"TEXT_NOTE", "备注", "T", "29"}});
    TextField3Caption = QStringLiteral("保管期限");
    PanelHost host(TFieldKind::Master, TNoteMove::BottomRun);
    host.layout();
    TFieldPanel &p = *host.fields;
    TZQDBComboEdit *pick = p.PickEditor(3);
    TZQDBComboEdit *date = p.DateEditor(2);

    // Browse state: nothing opens; Enter moves on.
    QStringList asked;
    ArchiveHooks().OpenSelectEdit = [&](const QString &column, const QString &caption, const QString &table,
                                        QString &value) {
        asked << column + "|" + caption + "|" + table;
        value = QStringLiteral("永久");
        return true;
    };
    bool stay = true;
    pick->OnSelect(stay);
    EXPECT_FALSE(stay);
    date->OnButtonClick(date);
    EXPECT_TRUE(asked.isEmpty());

    // Adding: the pick list opens with the column, its caption and its table (one blank after).
    host.records->append();
    host.records->fieldByName("TEXT_FIELD3").setAsString(QStringLiteral("十年"));
    stay = false;
    pick->OnSelect(stay);
    EXPECT_FALSE(stay);
    EXPECT_EQ(asked, QStringList{"TEXT_FIELD3|保管期限|ZQ_TEXT_FIELD3_TABLE "});
    EXPECT_EQ(host.records->fieldByName("TEXT_FIELD3").asString(), QStringLiteral("永久"));
    // Cancelled: the value stays and so does the focus.
    ArchiveHooks().OpenSelectEdit = [](const QString &, const QString &, const QString &, QString &) { return false; };
    stay = false;
    pick->OnSelect(stay);
    EXPECT_TRUE(stay);
    EXPECT_EQ(host.records->fieldByName("TEXT_FIELD3").asString(), QStringLiteral("永久"));

    // The date editor: Enter on an empty editor opens the calendar on the working date.
    Responder responder;
    responder.form([](QDialog *d) {
        auto *f = static_cast<TDateForm *>(d);
        EXPECT_EQ(f->date(), QDate(2024, 3, 15));
        f->setDate(QDate(2023, 12, 31));
        return int(ui::mrOk);
    });
    stay = true;
    date->OnSelect(stay);
    EXPECT_FALSE(stay);
    EXPECT_EQ(host.records->fieldByName("DATE_FIELD2").asDate(), QDate(2023, 12, 31));
    // With a date in it, Enter moves on without the calendar.
    pump();
    ASSERT_FALSE(date->text().trimmed().isEmpty());
    stay = false;
    date->OnSelect(stay);
    EXPECT_FALSE(stay);
    // The button opens it on the editor's date, a time of day dropped; cancelling changes nothing.
    date->setText(QStringLiteral("2009-01-05 10:11:12"));
    responder.form([](QDialog *d) {
        EXPECT_EQ(static_cast<TDateForm *>(d)->date(), QDate(2009, 1, 5));
        return int(ui::mrCancel);
    });
    date->OnButtonClick(date);
    EXPECT_EQ(host.records->fieldByName("DATE_FIELD2").asDate(), QDate(2023, 12, 31));
    // Enter on an empty editor, calendar cancelled: the focus stays.
    host.records->fieldByName("DATE_FIELD2").clear();
    pump();
    responder.form([](QDialog *) { return int(ui::mrCancel); });
    stay = false;
    date->OnSelect(stay);
    EXPECT_TRUE(stay);
    EXPECT_TRUE(responder.allAnswered());

    // Without a pick-list editor registered the pick-list buttons stay off.
    ArchiveHooks().OpenSelectEdit = nullptr;
    p.UpdatePickButtons();
    EXPECT_FALSE(pick->ButtonEnabled());
    stay = true;
    pick->OnSelect(stay);
    EXPECT_FALSE(stay);
    host.records->cancel();
}

INSTANTIATE_TEST_SUITE_P(Backends, FieldPanel, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
