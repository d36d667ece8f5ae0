// The field layout designers: the window and slot-button geometry, the preview placement as a
// table of cases, the preview built from the configuration rows, and the slot commands with what
// they hand to the slot dialog and what they report (LayoutChanged), on both backends.
#include "FieldconfigFixture.h"

#include "fieldconfig/SelectArchiveFieldFormUnit.h"
#include "fieldconfig/SetArchiveDetailFieldFormUnit.h"
#include "fieldconfig/SetArchiveFieldFormUnit.h"
#include "platform/ui/TabOrder.h"
#include "tests/support/Responder.h"

using fctest::Row;
using testsupport::Responder;

namespace {

const QString kMaster = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
const QString kDetail = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");

QWidget *editor(TFieldLayoutDesigner *d, const QString &name)
{
    return ui::findComponent<QWidget>(d, name);
}

// The two editor classes name their getter differently. Any other widget, and a null pointer too,
// gives an empty string because qobject_cast then returns null.
QString dataField(QWidget *w)
{
    if (auto *e = qobject_cast<TZQDBEdit *>(w))
        return e->dataField();
    if (auto *c = qobject_cast<TZQDBComboEdit *>(w))
        return c->DataField();
    return {};
}

// True when a lies in front of b (both children of the slot panel).
bool inFront(QWidget *a, QWidget *b)
{
    // Qt paints children in list order and raise() moves a widget to the end, so a higher index
    // means further in front. Both widgets must share the parent, or indexOf gives -1 and the
    // comparison means nothing.
    const QObjectList &order = a->parentWidget()->children();
    return order.indexOf(a) > order.indexOf(b);
}

} // namespace

// Window and slot buttons need no database.
TEST(DesignerWindow, GeometryOfWindowButtonsAndEditors)
{
    // The form is neither shown nor given a query, so what is checked here is the layout as
    // designed, before any preview has been built.
    auto *d = ui::createForm<TSetArchiveFieldForm>();
    EXPECT_EQ(d->caption(), QStringLiteral("字段设置窗口"));
    EXPECT_EQ(d->size(), QSize(951, 270));
    // The two panels stack without a gap: 200 for the slots and 70 for the buttons make up the
    // window height of 270.
    EXPECT_EQ(d->Panel3->geometry(), QRect(0, 0, 951, 200));
    EXPECT_EQ(d->Panel1->geometry(), QRect(0, 200, 951, 70));
    EXPECT_EQ(d->Label10->pos(), QPoint(217, 8));
    EXPECT_EQ(d->Button_Close->geometry(), QRect(438, 31, 75, 25));
    EXPECT_EQ(d->Button_Close->caption(), QStringLiteral("关闭"));
    EXPECT_EQ(d->font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(d->font().pixelSize(), 13);

    // The slots run in rows of four, 20 pixels apart from top 10. Slot 22 has (22 - 1) / 4 = 5 and
    // remainder 1, so its top is 10 + 5 * 20 = 110 and it stands in the second column, at 232.
    // Buttons in the first column are 101 wide, the others 106.
    struct Cell {
        int slot, top, buttonLeft, buttonWidth;
    };
    const Cell cells[] = {{1, 10, 0, 101},   {2, 10, 232, 106},  {3, 10, 470, 106},  {4, 10, 708, 106},
                          {5, 30, 0, 101},   {8, 30, 708, 106},  {13, 70, 0, 101},   {15, 70, 470, 106},
                          {22, 110, 232, 106}, {25, 130, 0, 101}, {28, 130, 708, 106}, {29, 150, 0, 101}};
    for (const Cell &c : cells) {
        ui::SpeedButton *b = d->SpeedButton(c.slot);
        EXPECT_EQ(b->geometry(), QRect(c.buttonLeft, c.top, c.buttonWidth, 20)) << c.slot;
        EXPECT_EQ(b->caption(), QStringLiteral("未定义")) << c.slot;
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
    }
    // Slots are numbered 1 to 29. The numbers just outside give a null pointer, so a caller with
    // an unchecked number must test the result.
    EXPECT_EQ(d->SpeedButton(0), nullptr);
    EXPECT_EQ(d->SpeedButton(30), nullptr);

    // Before any placement only the number editor stands on the panel.
    for (QWidget *w : d->Panel3->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The panel also holds the slot buttons, which are always in sight, so only the two editor
        // classes are looked at.
        if (!qobject_cast<TZQDBEdit *>(w) && !qobject_cast<TZQDBComboEdit *>(w))
            continue;
        if (w->objectName() == QLatin1String("ZQDBEdit_ARCHIVE_ID")) {
            EXPECT_EQ(w->geometry(), QRect(99, 10, 134, 20));
            EXPECT_EQ(dataField(w), QStringLiteral("ARCHIVE_ID"));
        } else {
            // The panel is 200 high, so an editor with its top at 200 or below is clipped out of
            // sight. Unplaced editors are parked there instead of being hidden.
            EXPECT_GE(w->y(), 200) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(d->PlainEditor(QStringLiteral("TEXT_NOTE"))->width(), 848);
    // The designed width is not the placed one: the placement table below expects this editor to
    // shrink to 135 when it gets a slot.
    EXPECT_EQ(d->PlainEditor(QStringLiteral("TEXT_FIELD9"))->width(), 738);
    // The editors only show where a field will stand, so the plain one takes no typing and the
    // combo, or its button, is disabled.
    EXPECT_TRUE(d->PlainEditor(QStringLiteral("TEXT_FIELD3"))->readOnly());
    EXPECT_FALSE(d->ComboEditor(QStringLiteral("TEXT_FIELD3"))->isEnabled());
    EXPECT_FALSE(d->ComboEditor(QStringLiteral("DATE_FIELD2"))->ButtonEnabled());
    // Number columns have a plain editor only, and asking for a combo gives null. That is why a
    // number column with the find type "DT" is placed by nothing in the table below.
    EXPECT_EQ(d->ComboEditor(QStringLiteral("NUMBER_FIELD1")), nullptr);
    d->free();

    auto *detail = ui::createForm<TSetArchiveDetailFieldForm>();
    EXPECT_EQ(detail->BitBtn1->geometry(), QRect(400, 31, 75, 25));
    EXPECT_EQ(detail->BitBtn1->caption(), QStringLiteral("修改标题"));
    EXPECT_EQ(detail->Button_Close->geometry(), QRect(475, 31, 75, 25));
    // The close button comes first in the tab order although it stands to the right of the caption
    // button.
    EXPECT_EQ(ui::tabOrder(detail->Button_Close), 0);
    EXPECT_EQ(ui::tabOrder(detail->BitBtn1), 1);
    // The detail designer keeps the component names of the master one and changes only the bound
    // column, by the DETAIL_ prefix.
    EXPECT_EQ(dataField(editor(detail, "ZQDBEdit_ARCHIVE_ID")), QStringLiteral("DETAIL_ARCHIVE_ID"));
    detail->free();
}

TEST(DesignerWindow, PlacementTable)
{
    // The defaults let a row that expects no placement stop after the empty editor name. The slot
    // is a double so that a fraction such as 4.5 can be tried as well.
    struct Placement {
        bool detail = false;
        QString column{}, find{};
        double slot = 0;
        QString placed{};        // the editor returned; empty: none
        int left = 0, top = 0, width = 0, tab = 0;   // left -1: the editor did not move
        int captioned = 0;       // slot whose button takes the caption, 0 none
        QString sentAway{};      // the twin editor that goes to top 1000
    };
    // The find type picks the editor: "T" the plain one, "DT" the combo of a text column, "D" the
    // combo of a date column. Slot 7 has (7 - 1) / 4 = 1 and remainder 2, so top 30 and the third
    // left edge, 574; the tab position equals the slot. The note ignores the slot it is given and
    // goes to 29. Column names are matched with case, and each designer knows only the names of
    // its own side.
    const Placement cases[] = {
        {false, "TEXT_FIELD5", "T", 7, "ZQDBEdit_TEXT_FIELD5", 574, 30, 135, 7, 7, "ZQDBComboEdit_TEXT_FIELD5"},
        {false, "TEXT_FIELD3", "DT", 2, "ZQDBComboEdit_TEXT_FIELD3", 336, 10, 135, 2, 2, "ZQDBEdit_TEXT_FIELD3"},
        {false, "TEXT_FIELD18", "DT", 12, "ZQDBComboEdit_TEXT_FIELD18", 812, 50, 135, 12, 12, "ZQDBEdit_TEXT_FIELD18"},
        {false, "NUMBER_FIELD3", "T", 28, "ZQDBEdit_NUMBER_FIELD3", 812, 130, 135, 28, 28, ""},
        {false, "DATE_FIELD4", "D", 3, "ZQDBComboEdit_DATE_FIELD4", 574, 10, 135, 3, 3, ""},
        {false, "ARCHIVE_NAME", "T", 13, "ZQDBEdit_ARCHIVE_NAME", 99, 70, 135, 13, 13, ""},
        {false, "TEXT_FIELD9", "T", 21, "ZQDBEdit_TEXT_FIELD9", 99, 110, 135, 21, 21, "ZQDBComboEdit_TEXT_FIELD9"},
        {false, "TEXT_NOTE", "T", 5, "ZQDBEdit_TEXT_NOTE", 99, 150, 848, 29, 29, ""},
        {false, "TEXT_NOTE", "T", 0, "ZQDBEdit_TEXT_NOTE", 99, 150, 848, 29, 29, ""},
        // Slots outside the grid bind the editor but do not move it.
        {false, "TEXT_FIELD2", "T", 1, "ZQDBEdit_TEXT_FIELD2", -1, 0, 0, 0, 0, "ZQDBComboEdit_TEXT_FIELD2"},
        {false, "TEXT_FIELD4", "DT", 29, "ZQDBComboEdit_TEXT_FIELD4", -1, 0, 0, 0, 0, "ZQDBEdit_TEXT_FIELD4"},
        {false, "NUMBER_FIELD1", "T", 29, "ZQDBEdit_NUMBER_FIELD1", -1, 0, 0, 0, 0, ""},
        {false, "DATE_FIELD1", "D", 4.5, "ZQDBComboEdit_DATE_FIELD1", -1, 0, 0, 0, 0, ""},
        {false, "ARCHIVE_NAME", "T", 30, "ZQDBEdit_ARCHIVE_NAME", -1, 0, 0, 0, 0, ""},
        // Placed by no member.
        {false, "ARCHIVE_ID", "T", 1, ""},
        {false, "", "T", 5, ""},
        {false, "TEXT_FIELD1", "D", 5, ""},
        {false, "TEXT_FIELD1", "X", 5, ""},
        {false, "text_field1", "T", 5, ""},
        {false, "NUMBER_FIELD2", "DT", 6, ""},
        {false, "ARCHIVE_NAME", "DT", 6, ""},
        {false, "DATE_FIELD2", "T", 6, ""},
        {false, "TEXT_FIELD19", "T", 6, ""},
        {false, "DETAIL_TEXT_FIELD1", "T", 6, ""},
        // The detail side: DETAIL_ names on the same editors.
        {true, "DETAIL_TEXT_FIELD5", "T", 8, "ZQDBEdit_TEXT_FIELD5", 812, 30, 135, 8, 8, "ZQDBComboEdit_TEXT_FIELD5"},
        {true, "DETAIL_TEXT_FIELD5", "DT", 8, "ZQDBComboEdit_TEXT_FIELD5", 812, 30, 135, 8, 8, "ZQDBEdit_TEXT_FIELD5"},
        {true, "DETAIL_DATE_FIELD2", "D", 9, "ZQDBComboEdit_DATE_FIELD2", 99, 50, 135, 9, 9, ""},
        {true, "DETAIL_NUMBER_FIELD6", "T", 26, "ZQDBEdit_NUMBER_FIELD6", 336, 130, 135, 26, 26, ""},
        {true, "DETAIL_ARCHIVE_NAME", "T", 2, "ZQDBEdit_ARCHIVE_NAME", 336, 10, 135, 2, 2, ""},
        {true, "DETAIL_TEXT_NOTE", "T", 7, "ZQDBEdit_TEXT_NOTE", 99, 150, 848, 29, 29, ""},
        {true, "TEXT_FIELD5", "T", 8, ""},
        {true, "DETAIL_ARCHIVE_ID", "T", 1, ""},
    };
    for (const Placement &c : cases) {
        SCOPED_TRACE(c.column.toStdString() + " " + c.find.toStdString() + " " + std::to_string(c.slot));
        // The two forms are sibling classes, so one branch is cast to the base; otherwise the
        // conditional expression would have no common type.
        TFieldLayoutDesigner *d = c.detail ? static_cast<TFieldLayoutDesigner *>(ui::createForm<TSetArchiveDetailFieldForm>())
                                           : ui::createForm<TSetArchiveFieldForm>();
        QWidget *placedEditor = c.placed.isEmpty() ? nullptr : editor(d, c.placed);
        // Taken before the call, because a slot outside the grid must leave exactly this geometry
        // behind.
        const QRect designed = placedEditor ? placedEditor->geometry() : QRect();
        QWidget *result = d->PlaceFieldEditor(c.column, c.find, QStringLiteral("题名"), c.slot);
        EXPECT_EQ(result, placedEditor);
        // All 29 buttons are read, so a caption set on a wrong or second button fails too. For the
        // note in slot 5 the caption must stand on 29 and not on 5.
        for (int k = 1; k <= 29; ++k)
            EXPECT_EQ(d->SpeedButton(k)->caption(), k == c.captioned ? QStringLiteral("题名") : QStringLiteral("未定义"))
                << k;
        if (placedEditor) {
            // The binding is checked before the position because it happens in both cases, even
            // when the editor stays where it was.
            EXPECT_EQ(dataField(placedEditor), c.column);
            if (c.left < 0) {
                EXPECT_EQ(placedEditor->geometry(), designed);
            } else {
                EXPECT_EQ(placedEditor->geometry(), QRect(c.left, c.top, c.width, 20));
                EXPECT_EQ(ui::tabOrder(placedEditor), c.tab);
                const QObjectList &order = d->Panel3->children();
                EXPECT_EQ(order.last(), placedEditor);   // in front of its siblings
            }
        }
        if (!c.sentAway.isEmpty()) {
            // The twin is moved away even when the chosen editor was not placed in the grid, as
            // for TEXT_FIELD2 in slot 1.
            EXPECT_EQ(editor(d, c.sentAway)->y(), 1000);
        }
        // A new form is made for each row, since a placement leaves captions, bindings and
        // positions behind that would mix with the next row.
        d->free();
    }
}

TEST(DesignerWindow, TwinEditorsAndLaterPlacementsInOneSlot)
{
    auto *d = ui::createForm<TSetArchiveFieldForm>();
    // A text column has two editors, a plain one for typing and a combo for picking. Only one of
    // them may be in sight at a time.
    QWidget *plain = editor(d, "ZQDBEdit_TEXT_FIELD4");
    QWidget *combo = editor(d, "ZQDBComboEdit_TEXT_FIELD4");
    // Slot 10 has (10 - 1) / 4 = 2 and remainder 1, which gives top 50 and left 336.
    d->PlaceFieldEditor("TEXT_FIELD4", "T", "卷号", 10);
    EXPECT_EQ(plain->pos(), QPoint(336, 50));
    // Switched to picked input in the same slot: only the combo stays in sight.
    d->PlaceFieldEditor("TEXT_FIELD4", "DT", "卷号", 10);
    EXPECT_EQ(combo->pos(), QPoint(336, 50));
    EXPECT_EQ(plain->y(), 1000);
    d->PlaceFieldEditor("TEXT_FIELD4", "T", "卷号", 10);
    EXPECT_EQ(plain->pos(), QPoint(336, 50));
    EXPECT_EQ(combo->y(), 1000);
    // Another column in the same slot lies in front and gives its caption; the old one stays behind.
    QWidget *date = d->PlaceFieldEditor("DATE_FIELD3", "D", "归档日期", 10);
    EXPECT_EQ(date->pos(), QPoint(336, 50));
    // Both editors now share one position, so only the stacking order decides which of them the
    // user sees.
    EXPECT_TRUE(inFront(date, plain));
    EXPECT_EQ(plain->pos(), QPoint(336, 50));
    EXPECT_EQ(d->SpeedButton(10)->caption(), QStringLiteral("归档日期"));
    d->free();
}

class Designer : public fctest::FieldconfigTest {};

TEST_P(Designer, PreviewFromTheRows)
{
    insertMasterDefaults();
    // The seventh value is the slot. 16 is the last cell of the fourth row; the 0 in the next row
    // lies outside the grid.
    insert(kMaster, {"NUMBER_FIELD2", "页数", "Float", "T", 0, 10, 16, "否", 0});
    insert(kMaster, {"TEXT_FIELD9", "盒号", "String", "T", 50, 20, 0, "否"});
    auto rowsQuery = fieldQuery(kMaster);
    auto *d = ui::createForm<TSetArchiveFieldForm>();
    // The query must be set before the window is shown, since the preview is built from it on
    // showing. The pump lets pending events run before anything is checked.
    d->FieldQuery = rowsQuery.get();
    d->show();
    fctest::pump();
    EXPECT_TRUE(d->HasFieldRows());
    const QStringList captions = {"档案编号", "档案名称", "未定义", "未定义", "档案日期", "保密等级", "存放位置", "未定义",
                                  "未定义", "未定义", "未定义", "未定义", "未定义", "未定义", "未定义", "页数"};
    for (int k = 1; k <= captions.size(); ++k)
        EXPECT_EQ(d->SpeedButton(k)->caption(), captions[k - 1]) << k;
    EXPECT_EQ(d->SpeedButton(29)->caption(), QStringLiteral("档案备注"));
    EXPECT_EQ(editor(d, "ZQDBEdit_ARCHIVE_NAME")->pos(), QPoint(336, 10));
    EXPECT_EQ(editor(d, "ZQDBComboEdit_DATE_FIELD1")->pos(), QPoint(99, 30));
    EXPECT_EQ(editor(d, "ZQDBComboEdit_TEXT_FIELD1")->pos(), QPoint(336, 30));
    EXPECT_EQ(editor(d, "ZQDBComboEdit_TEXT_FIELD2")->pos(), QPoint(574, 30));
    // The column is picked from a list, so its combo takes the slot and the plain twin must have
    // been sent away.
    EXPECT_EQ(editor(d, "ZQDBEdit_TEXT_FIELD1")->y(), 1000);
    EXPECT_EQ(editor(d, "ZQDBEdit_NUMBER_FIELD2")->pos(), QPoint(812, 70));
    EXPECT_EQ(editor(d, "ZQDBEdit_TEXT_NOTE")->pos(), QPoint(99, 150));
    // A row outside the grid binds its editor but leaves it out of sight.
    EXPECT_EQ(dataField(editor(d, "ZQDBEdit_TEXT_FIELD9")), QStringLiteral("TEXT_FIELD9"));
    EXPECT_GE(editor(d, "ZQDBEdit_TEXT_FIELD9")->y(), 200);
    // Building the preview goes through the same placement but must not count as a change of the
    // layout.
    EXPECT_FALSE(d->LayoutChanged);
    // The query stays open for its owner.
    EXPECT_TRUE(rowsQuery->active());
    // The designer holds a plain pointer to the query, so it is freed while the query still
    // exists.
    d->free();
}

TEST_P(Designer, FixedPreviewWithoutRows)
{
    for (bool detail : {false, true}) {
        auto rowsQuery = fieldQuery(detail ? kDetail : kMaster);
        TFieldLayoutDesigner *d = detail ? static_cast<TFieldLayoutDesigner *>(ui::createForm<TSetArchiveDetailFieldForm>())
                                         : ui::createForm<TSetArchiveFieldForm>();
        d->FieldQuery = rowsQuery.get();
        d->show();
        fctest::pump();
        EXPECT_FALSE(d->HasFieldRows());
        const QString w = detail ? QStringLiteral("资料") : QStringLiteral("档案");
        // Without rows the designer falls back on a fixed set of captions. It is not the default
        // rows: the storage place comes before the secrecy level here, and the note takes slot 12
        // instead of 29.
        const QStringList captions = {w + "编号", w + "名称", "未定义", "未定义", w + "日期", "存放位置", "保密等级",
                                      "未定义", "未定义", "未定义", "未定义", "备注", "未定义"};
        for (int k = 1; k <= captions.size(); ++k)
            EXPECT_EQ(d->SpeedButton(k)->caption(), captions[k - 1]) << k;
        const QString p = detail ? QStringLiteral("DETAIL_") : QString();
        // The fixed preview binds the editor of text column 9 to the note column, so an editor's
        // name does not tell which column it shows.
        EXPECT_EQ(dataField(editor(d, "ZQDBEdit_TEXT_FIELD9")), p + "TEXT_NOTE");
        EXPECT_EQ(dataField(editor(d, "ZQDBComboEdit_TEXT_FIELD2")), p + "TEXT_FIELD2");
        EXPECT_EQ(dataField(editor(d, "ZQDBEdit_TEXT_FIELD6")), p + "TEXT_FIELD6");
        // No editor moved: only the number editor is in sight.
        for (QWidget *e : d->Panel3->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if ((qobject_cast<TZQDBEdit *>(e) || qobject_cast<TZQDBComboEdit *>(e))
                && e->objectName() != QLatin1String("ZQDBEdit_ARCHIVE_ID")) {
                EXPECT_GE(e->y(), 200) << e->objectName().toStdString();
            }
        d->free();
    }
}

TEST_P(Designer, DetailCaptionAndNoteOutsideItsSlot)
{
    // This global title must be set before the form is created, as the window caption is made from
    // it. The slot captions come from the rows and keep their own wording.
    DetailTitleName = QStringLiteral("卷内文件");
    insertDetailDefaults();
    // Moves the note's row to slot 20 before the query reads it, so that the stored slot and the
    // note's fixed place disagree.
    fixture->exec("UPDATE SYS_ARCHIVE_DETAIL_FIELD_TABLE SET FIELD_ORDER = 20 WHERE FIELD_NAME = 'DETAIL_TEXT_NOTE'");
    auto rowsQuery = fieldQuery(kDetail);
    auto *d = ui::createForm<TSetArchiveDetailFieldForm>();
    d->FieldQuery = rowsQuery.get();
    d->show();
    fctest::pump();
    EXPECT_EQ(d->caption(), QStringLiteral("卷内文件字段设置窗口"));
    EXPECT_EQ(editor(d, "ZQDBEdit_TEXT_NOTE")->pos(), QPoint(99, 150));
    EXPECT_EQ(d->SpeedButton(29)->caption(), QStringLiteral("备注"));
    // The row's stored slot gets no caption, because the note's caption goes to 29 wherever the
    // row says it belongs.
    EXPECT_EQ(d->SpeedButton(20)->caption(), QStringLiteral("未定义"));
    EXPECT_EQ(d->SpeedButton(2)->caption(), QStringLiteral("资料名称"));

    // Slot 20's command looks its slot up by number and hands the note row over; slot 29's
    // finds the note by its column.
    Responder r;
    QStringList handed;
    auto peek = [&handed](QDialog *dialog) {
        auto *f = static_cast<TSelectFieldSlotForm *>(dialog);
        handed << f->SlotFieldName + "|" + f->SlotDisplayName + "|" + f->SlotNumber;
        return int(ui::mrCancel);
    };
    // Two answers are queued for two commands and are used up in that order.
    r.form(peek).form(peek);
    d->SpeedButtonClick(20);
    d->SpeedButtonClick(29);
    // Both commands find the same row, but the slot number handed over is that of the button
    // clicked: 29 for the second although the row says 20.
    EXPECT_EQ(handed, QStringList({"DETAIL_TEXT_NOTE|备注|20", "DETAIL_TEXT_NOTE|备注|29"}));
    EXPECT_TRUE(d->LayoutChanged);
    d->free();
}

TEST_P(Designer, SlotCommandsHandOverAndPlace)
{
    insertMasterDefaults();
    insert(kMaster, {"TEXT_FIELD7", "卷号", "String", "T", 50, 20, 13, "是", 1});
    auto rowsQuery = fieldQuery(kMaster);
    auto *d = ui::createForm<TSetArchiveFieldForm>();
    d->FieldQuery = rowsQuery.get();
    d->show();
    fctest::pump();
    Responder r;

    struct HandOver {
        int slot;
        QString fields;   // name|display|type|find|width|display width|slot|iteration|sort
    };
    // Slot 20 has no row, so its texts are empty and its flags 0, and only the slot number is
    // handed over. The dialog needs that number to know where a new column goes.
    const HandOver cases[] = {
        {13, "TEXT_FIELD7|卷号|String|T|50|20|13|1|1"},
        {6, "TEXT_FIELD1|保密等级|String|DT|50|20|6|0|1"},
        {1, "ARCHIVE_ID|档案编号|String|T|30|20|1|0|1"},
        {29, "TEXT_NOTE|档案备注|String|T|255|120|29|0|1"},
        {20, "||||||20|0|0"},
    };
    for (const HandOver &c : cases) {
        QString seen;
        r.form([&seen](QDialog *dialog) {
            auto *f = static_cast<TSelectFieldSlotForm *>(dialog);
            seen = QStringList{f->SlotFieldName, f->SlotDisplayName, f->SlotFieldType, f->SlotFindType, f->SlotFieldWidth,
                               f->SlotDisplayWidth, f->SlotNumber, QString::number(f->SlotIteration),
                               f->CheckBox1->isChecked() ? "1" : "0"}
                       .join("|");
            // Leaving by the dialog's own button and returning its modalResult tests the real
            // cancel path, not a result made up by the test.
            f->Button_Close->performClick();
            return f->modalResult();
        });
        d->SpeedButtonClick(c.slot);
        EXPECT_EQ(seen, c.fields) << c.slot;
    }
    // Cancelled commands change no caption.
    EXPECT_EQ(d->SpeedButton(20)->caption(), QStringLiteral("未定义"));

    // Confirmed: the caption, and the column's editor in the slot.
    r.form([](QDialog *dialog) {
        auto *f = static_cast<TSelectFieldSlotForm *>(dialog);
        f->ZQEdit1->setText(QStringLiteral("归档日期"));
        // The leading digit of the entry picks the column of that kind, here DATE_FIELD3.
        f->ZQComboBox1->setText(QStringLiteral("3日期字段"));
        f->Button_ok->performClick();
        return f->modalResult();
    });
    d->SpeedButtonClick(20);
    EXPECT_EQ(d->SpeedButton(20)->caption(), QStringLiteral("归档日期"));
    // Slot 20 has (20 - 1) / 4 = 4 and remainder 3, so top 90 and the fourth left edge, 812.
    EXPECT_EQ(editor(d, "ZQDBComboEdit_DATE_FIELD3")->pos(), QPoint(812, 90));
    // The new row is stored at once by the slot dialog. Its type, display width and find type
    // follow from the date column chosen, not from anything typed here.
    EXPECT_TRUE(rows(kMaster).contains(QStringLiteral("DATE_FIELD3|归档日期|Date|0|10|D|否|20|0")));

    // Cleared: the button reads "未定义" and the old editor stays in the cell.
    r.form([](QDialog *dialog) {
        auto *f = static_cast<TSelectFieldSlotForm *>(dialog);
        // Confirming with an empty name is how a slot is cleared; cancelling would leave it as it
        // was.
        f->ZQEdit1->clear();
        f->Button_ok->performClick();
        return f->modalResult();
    });
    d->SpeedButtonClick(13);
    EXPECT_EQ(d->SpeedButton(13)->caption(), QStringLiteral("未定义"));
    // The caption and the editor are separate state: clearing resets only the button, and the
    // preview is not rebuilt until the designer is opened again.
    EXPECT_EQ(editor(d, "ZQDBEdit_TEXT_FIELD7")->pos(), QPoint(99, 70));

    // Slot 29 confirmed: its caption only.
    const QPoint notePlace = editor(d, "ZQDBEdit_TEXT_NOTE")->pos();
    r.form([](QDialog *dialog) {
        auto *f = static_cast<TSelectFieldSlotForm *>(dialog);
        f->ZQEdit1->setText(QStringLiteral("附注"));
        f->Button_ok->performClick();
        return f->modalResult();
    });
    d->SpeedButtonClick(29);
    EXPECT_EQ(d->SpeedButton(29)->caption(), QStringLiteral("附注"));
    EXPECT_EQ(editor(d, "ZQDBEdit_TEXT_NOTE")->pos(), notePlace);
    EXPECT_TRUE(r.allAnswered());
    d->free();
}

TEST_P(Designer, WithoutRowsEverySlotOpensEmpty)
{
    auto rowsQuery = fieldQuery(kMaster);
    auto *d = ui::createForm<TSetArchiveFieldForm>();
    d->FieldQuery = rowsQuery.get();
    d->show();
    fctest::pump();
    Responder r;
    QStringList seen;
    // Defines the slot when it runs, after noting what was handed over. The second lambda only
    // notes and cancels, so it can be used for the later slots without changing anything.
    auto confirm = [&seen](QDialog *dialog) {
        auto *f = static_cast<TSelectFieldSlotForm *>(dialog);
        seen << f->SlotFieldName + "|" + f->SlotDisplayName + "|" + f->SlotFieldWidth;
        f->ZQEdit1->setText(QStringLiteral("卷号"));
        f->ZQComboBox1->setText(QStringLiteral("7字符字段"));
        f->Button_ok->performClick();
        return f->modalResult();
    };
    auto look = [&seen](QDialog *dialog) {
        auto *f = static_cast<TSelectFieldSlotForm *>(dialog);
        seen << f->SlotFieldName + "|" + f->SlotDisplayName + "|" + f->SlotFieldWidth;
        return int(ui::mrCancel);
    };
    r.form(confirm).form(look).form(look).form(look);
    d->SpeedButtonClick(13);
    d->SpeedButtonClick(13);   // defined meanwhile, yet still handed over empty
    d->SpeedButtonClick(1);
    d->SpeedButtonClick(29);
    // Slot 13 opens empty twice, since the designer was opened without rows. Slots 1 and 29 have a
    // fixed column, so they bring built-in values even then; the note's width is 160 here, not the
    // 255 of the default row.
    EXPECT_EQ(seen, QStringList({"||", "||", "ARCHIVE_ID|档案编号|30", "TEXT_NOTE|档案备注|160"}));
    d->free();
}

TEST_P(Designer, LayoutChangedCases)
{
    insertMasterDefaults();
    Responder r;
    // The query goes to the caller by reference, so the test can close it while the designer is
    // open. Each call replaces the previous query, so the designer that points to it must be freed
    // first.
    auto openDesigner = [this](std::unique_ptr<db::Query> &q) {
        q = fieldQuery(kMaster);
        auto *d = ui::createForm<TSetArchiveFieldForm>();
        d->FieldQuery = q.get();
        d->show();
        fctest::pump();
        return d;
    };
    std::unique_ptr<db::Query> q;

    // Closed without a command.
    auto *d = openDesigner(q);
    d->Button_Close->performClick();
    EXPECT_FALSE(d->LayoutChanged);
    d->free();

    // A cancelled command still reports a change.
    d = openDesigner(q);
    r.form([](QDialog *) { return int(ui::mrCancel); });
    // Running the dialog is enough to set the flag, whatever its result. An owner that reloads on
    // this flag may therefore do so for nothing, but it misses no change.
    d->SpeedButtonClick(9);
    EXPECT_TRUE(d->LayoutChanged);
    d->free();

    // A command that fails before the dialog runs reports none, and shows no dialog.
    d = openDesigner(q);
    // The query is closed first, because an open cursor can keep the table from being dropped.
    q->close();
    fixture->exec("DROP TABLE SYS_ARCHIVE_FIELD_TABLE");
    // No answer is queued for this click, as the lookup of the slot's row must fail before a
    // dialog is opened. The exception reaches the caller, and both the flag and the caption stay
    // untouched.
    EXPECT_ANY_THROW(d->SpeedButtonClick(9));
    EXPECT_FALSE(d->LayoutChanged);
    EXPECT_EQ(d->SpeedButton(9)->caption(), QStringLiteral("未定义"));
    d->free();
    EXPECT_TRUE(r.allAnswered());
}

// Only the Designer tests run once per backend. The DesignerWindow tests are plain TEST cases and
// run a single time.
FC_BOTH_BACKENDS(Designer);
