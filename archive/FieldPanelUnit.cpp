/*
 * Builds the captions and editors of an archive form and arranges them in a grid of four columns,
 * following rows of field settings. The constructor creates the whole set at once and parks what
 * has no place yet; LoadFieldLayout then binds and moves the configured editors, closes up empty
 * slots and chains the Tab order. That sequence matters, because the later steps read the
 * captions, focus policies and tab positions left by the earlier ones. Slot 1 holds the
 * identifier, slots 2 to 28 the grid and slot 29 the note. Pick-list and date editors write the
 * chosen value into the data source's query while it is being edited.
 */
#include "archive/FieldPanelUnit.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/DateFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

// This caption is also the mark of an empty slot: SlotEmpty compares with it, and compaction rests
// on that. A field configured with this very text as its display name is therefore treated as
// absent.
const QString kUndefined = QStringLiteral("未定义");
const char *const kTabPosition = "fieldPanelTabPosition";
constexpr int kLabelGap = 2;          // between a caption's right edge and its editor
constexpr int kLabelDrop = 4;         // a caption stands this much lower than its editor
constexpr int kLabelMinWidth = 36;
constexpr int kLabelHeight = 14;

// The number at the end of a column name after its stem ("TEXT_FIELD12" -> 12), 0 otherwise.
int columnNumber(const QString &column, const QString &stem, int max)
{
    if (!column.startsWith(stem))
        return 0;
    bool ok = false;
    const int n = column.mid(stem.size()).toInt(&ok);
    // Turning the number back into text rejects other spellings of it: TEXT_FIELD05 parses as 5,
    // but differs from TEXT_FIELD5 and gives 0. Numbers above max give 0 as well, which keeps the
    // callers' array indexes in range.
    if (!ok || n < 1 || n > max || column != stem + QString::number(n))
        return 0;
    return n;
}

} // namespace

// The form becomes the parent and so deletes this object. No data source is known yet: the editors
// get theirs from bind, once LoadFieldLayout has stored it.
TFieldPanel::TFieldPanel(ui::Form *form, QWidget *panel, TFieldKind kind, TNoteMove noteMove)
    : QObject(form), m_kind(kind), m_noteMove(noteMove), m_panel(panel)
{
    Q_UNUSED(form);   // the editors join the form that holds the panel by themselves
    makeEditors();
}

void TFieldPanel::makeEditors()
{
    for (int slot = 1; slot <= 29; ++slot) {
        auto *label = new ui::Label(m_panel, kUndefined);
        ui::setName(label, QStringLiteral("Label%1").arg(slot));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[size_t(slot - 1)] = label;
        // An anchor is the top left corner of the editor a caption belongs to, not of the caption.
        // placeLabel works from it, so moving an editor without its anchor would leave the caption
        // behind.
        m_anchors[size_t(slot - 1)] = slot <= 28 ? QPoint(SlotLeft(slot), SlotTop(slot)) : QPoint(FirstLeft, NoteTop);
        placeLabel(slot);
    }

    int designPlace = 0;
    // The editors no slot uses wait below the visible part of the panel, four to a row.
    auto park = [this, &designPlace](QWidget *editor, int width) {
        // Place 5, for example, lands in the second column (5 % 4 + 1) of the second parking row
        // (5 / 4).
        editor->setGeometry(SlotLeft(designPlace % 4 + 1), DesignTop + RowStep * (designPlace / 4), width,
                            EditorHeight);
        ++designPlace;
    };
    auto plainEditor = [&](const QString &name, const QString &column) {
        auto *e = new TZQDBEdit(m_panel);
        ui::setName(e, name);
        e->setDataField(column);
        e->ColorOnFocus = ui::clAqua;
        // Editors start out reachable by click only. bind raises this to strong focus, and
        // chainTabOrder uses the difference to leave out the editors that no field was bound to.
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    auto buttonEditor = [&](const QString &name, const QString &column, TEditTypes type) {
        auto *e = new TZQDBComboEdit(m_panel);
        ui::setName(e, name);
        e->SetDataField(column);
        e->EditType = type;
        e->ColorOnFocus = ui::clAqua;
        e->SetGlyphKind(gkEllipsis);
        e->SetButtonWidth(19);
        e->SetButtonEnabled(true);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    // The identifier gets its final place at once, because slot 1 belongs to it in every layout.
    m_id = plainEditor(QStringLiteral("ZQDBEdit41"), Column(QStringLiteral("ARCHIVE_ID")));
    m_id->setGeometry(FirstLeft, FirstTop, EditorWidth, EditorHeight);
    m_name = plainEditor(QStringLiteral("ZQDBEdit_") + Column(QStringLiteral("ARCHIVE_NAME")),
                         Column(QStringLiteral("ARCHIVE_NAME")));
    park(m_name, EditorWidth);
    m_note = plainEditor(QStringLiteral("ZQDBEdit_") + Column(QStringLiteral("TEXT_NOTE")),
                         Column(QStringLiteral("TEXT_NOTE")));
    park(m_note, NoteWidth);
    // The name and the note took places 0 and 1, so the counter stands at 2 and is rounded up to
    // 4: the text editors begin on a fresh row and do not lie over the wide note.
    designPlace = (designPlace + 3) / 4 * 4;   // the note takes a design row of its own
    for (int n = 1; n <= 18; ++n) {
        const QString column = Column(QStringLiteral("TEXT_FIELD%1").arg(n));
        m_text[size_t(n - 1)] = plainEditor(QStringLiteral("ZQDBEdit_") + column, column);
        park(m_text[size_t(n - 1)], EditorWidth);
    }
    for (int n = 1; n <= 18; ++n) {
        const QString column = Column(QStringLiteral("TEXT_FIELD%1").arg(n));
        TZQDBComboEdit *e = buttonEditor(QStringLiteral("ZQDBComboEdit_") + column, column, etString);
        // The button and the select event share one method. Its result matters only to the select
        // event, where true keeps the focus in the editor.
        e->OnButtonClick = [this, n](QObject *) { PickTextField(n); };
        e->OnSelect = [this, n](bool &stay) { stay = PickTextField(n); };
        m_pick[size_t(n - 1)] = e;
        park(e, EditorWidth);
    }
    for (int n = 1; n <= 4; ++n) {
        const QString column = Column(QStringLiteral("DATE_FIELD%1").arg(n));
        TZQDBComboEdit *e = buttonEditor(QStringLiteral("ZQDBComboEdit_") + column, column, etDate);
        // Dates need two handlers: the button always offers the calendar, while the select event
        // does so only for a blank field.
        e->OnButtonClick = [this, n](QObject *) { DateButtonClick(n); };
        e->OnSelect = [this, n](bool &stay) { DateSelect(n, stay); };
        m_date[size_t(n - 1)] = e;
        park(e, EditorWidth);
    }
    for (int n = 1; n <= 6; ++n) {
        const QString column = Column(QStringLiteral("NUMBER_FIELD%1").arg(n));
        TZQDBEdit *e = plainEditor(QStringLiteral("ZQDBEdit_") + column, column);
        e->EditType = etFloat;
        e->setMaxLength(12);
        m_number[size_t(n - 1)] = e;
        park(e, EditorWidth);
    }
}

ui::Label *TFieldPanel::Label(int slot) const
{
    // A slot outside the range gives null and not an error. SlotEmpty counts on this when a search
    // runs past the last caption.
    return slot >= 1 && slot <= 29 ? m_labels[size_t(slot - 1)] : nullptr;
}

TZQDBEdit *TFieldPanel::TextEditor(int n) const
{
    return n >= 1 && n <= 18 ? m_text[size_t(n - 1)] : nullptr;
}

TZQDBComboEdit *TFieldPanel::PickEditor(int n) const
{
    return n >= 1 && n <= 18 ? m_pick[size_t(n - 1)] : nullptr;
}

TZQDBComboEdit *TFieldPanel::DateEditor(int n) const
{
    return n >= 1 && n <= 4 ? m_date[size_t(n - 1)] : nullptr;
}

TZQDBEdit *TFieldPanel::NumberEditor(int n) const
{
    return n >= 1 && n <= 6 ? m_number[size_t(n - 1)] : nullptr;
}

QWidget *TFieldPanel::SlotControl(int slot) const
{
    // Gives null for a slot that holds a date or number editor too, since those are placed without
    // being recorded here.
    return slot >= 2 && slot <= 28 ? m_slotControls[size_t(slot - 2)] : nullptr;
}

// ---- placing --------------------------------------------------------------------------------

void TFieldPanel::placeLabel(int slot)
{
    // A caption keeps its right edge next to its editor whatever its length.
    ui::Label *label = Label(slot);
    const QPoint anchor = m_anchors[size_t(slot - 1)];
    // With an anchor at x = 100 the caption ends at 98. A text 50 pixels wide gets a width of 52
    // and starts at 46; one of 20 pixels is raised to the minimum of 36 and starts at 62.
    const int width = std::max(kLabelMinWidth, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2);
    const int right = anchor.x() - kLabelGap;
    label->setGeometry(right - width, anchor.y() + kLabelDrop, width, kLabelHeight);
}

void TFieldPanel::setCaption(int slot, const QString &caption)
{
    // The slot must lie within 1 to 29, as the label is used without a null test. The caption is
    // set before placing, because its new length decides the width.
    Label(slot)->setCaption(caption);
    placeLabel(slot);
}

void TFieldPanel::bind(QWidget *editor, const QString &column)
{
    // The two editor classes name their data methods differently and are handled apart. An editor
    // of another class would only have its focus policy changed.
    if (auto *e = dynamic_cast<TZQDBEdit *>(editor)) {
        e->setDataField(column);
        e->setDataSource(m_ds);
    } else if (auto *c = dynamic_cast<TZQDBComboEdit *>(editor)) {
        c->SetDataField(column);
        c->SetDataSource(m_ds);
    }
    editor->setFocusPolicy(Qt::StrongFocus);
}

void TFieldPanel::setTabPosition(QWidget *editor, int position)
{
    // Kept as a dynamic property on the editor. One that was never given a position reads as 0,
    // which chainTabOrder takes as "not a stop".
    editor->setProperty(kTabPosition, position);
}

void TFieldPanel::putAtSlot(QWidget *editor, int slot, const QString &caption, bool record)
{
    // A slot outside the grid leaves the editor bound but still parked, without a tab position or
    // a caption. This is what happens to a field whose order is not a whole number.
    if (slot < 2 || slot > 28)
        return;
    setTabPosition(editor, slot);
    editor->move(SlotLeft(slot), SlotTop(slot));
    setCaption(slot, caption);
    // Recorded editors may later widen over empty slots to their right. Date and number editors
    // are passed in unrecorded and so keep their width.
    if (record)
        m_slotControls[size_t(slot - 2)] = editor;
}

QWidget *TFieldPanel::PlaceField(const QString &column, const QString &findType, int slot, const QString &caption)
{
    // The find types D and DT settle the first two cases. Text and number fields share the type T
    // and are told apart by the column name, so a column that fits none of the four gives null and
    // is not placed.
    if (QWidget *w = PlaceDateField(column, findType, slot, caption))
        return w;
    if (QWidget *w = PlacePickField(column, findType, slot, caption))
        return w;
    if (QWidget *w = PlaceTextField(column, findType, slot, caption))
        return w;
    return PlaceNumberField(column, findType, slot, caption);
}

QWidget *TFieldPanel::PlaceDateField(const QString &column, const QString &findType, int slot, const QString &caption)
{
    if (findType != QLatin1String("D"))
        return nullptr;
    const int n = columnNumber(column, Column(QStringLiteral("DATE_FIELD")), 4);
    if (n == 0)
        return nullptr;
    QWidget *editor = DateEditor(n);
    bind(editor, column);
    putAtSlot(editor, slot, caption, false);
    return editor;
}

QWidget *TFieldPanel::PlacePickField(const QString &column, const QString &findType, int slot, const QString &caption)
{
    if (findType != QLatin1String("DT"))
        return nullptr;
    const int n = columnNumber(column, Column(QStringLiteral("TEXT_FIELD")), 18);
    if (n == 0)
        return nullptr;
    QWidget *editor = PickEditor(n);
    // Each text column has both a plain and a pick-list editor. The one not wanted is moved out of
    // view, so that the two never show for the same column.
    TextEditor(n)->move(TextEditor(n)->x(), OutOfViewTop);
    bind(editor, column);
    putAtSlot(editor, slot, caption, true);
    return editor;
}

QWidget *TFieldPanel::PlaceTextField(const QString &column, const QString &findType, int slot, const QString &caption)
{
    if (findType != QLatin1String("T"))
        return nullptr;
    QWidget *editor = nullptr;
    if (column == Column(QStringLiteral("ARCHIVE_NAME"))) {
        editor = m_name;
    } else if (const int n = columnNumber(column, Column(QStringLiteral("TEXT_FIELD")), 18)) {
        editor = TextEditor(n);
        // The reverse of the pick-list case: here the plain editor stays and its pick-list twin
        // goes out of view.
        PickEditor(n)->move(PickEditor(n)->x(), OutOfViewTop);
    } else {
        return nullptr;
    }
    bind(editor, column);
    putAtSlot(editor, slot, caption, true);
    return editor;
}

QWidget *TFieldPanel::PlaceNumberField(const QString &column, const QString &findType, int slot,
                                       const QString &caption)
{
    if (findType != QLatin1String("T"))
        return nullptr;
    const int n = columnNumber(column, Column(QStringLiteral("NUMBER_FIELD")), 6);
    if (n == 0)
        return nullptr;
    QWidget *editor = NumberEditor(n);
    bind(editor, column);
    putAtSlot(editor, slot, caption, false);
    return editor;
}

void TFieldPanel::LoadFieldLayout(db::Query &fieldQuery, TZQDataSource *dataSource)
{
    // Must be stored before the first bind, which hands it on to the editors.
    m_ds = dataSource;
    const QString idColumn = Column(QStringLiteral("ARCHIVE_ID"));
    const QString noteColumn = Column(QStringLiteral("TEXT_NOTE"));
    if (fieldQuery.active() && !fieldQuery.isEmpty()) {
        // Walks the caller's query from first to last row and leaves it at its end, so a caller
        // that needs a certain row must move back to it.
        for (fieldQuery.first(); !fieldQuery.eof(); fieldQuery.next()) {
            const QString column = fieldQuery.fieldByName(QStringLiteral("FIELD_NAME")).asString();
            const QString caption = fieldQuery.fieldByName(QStringLiteral("FIELD_DISPLAY_NAME")).asString();
            const QString findType = fieldQuery.fieldByName(QStringLiteral("FIELD_FIND_TYPE")).asString();
            // A slot matches only when the number is exactly the slot's (2.5 places nothing).
            const double order = StrToMoney(fieldQuery.fieldByName(QStringLiteral("FIELD_ORDER")).asString());
            const int slot = order == double(int(order)) ? int(order) : 0;
            if (column == idColumn) {
                setCaption(1, caption);
                bind(m_id, idColumn);
                setTabPosition(m_id, 1);
            }
            if (column == noteColumn) {
                setCaption(29, caption);
                bind(m_note, noteColumn);
                setTabPosition(m_note, 29);
                // This is the lowest place the note can take; compaction may lift it from here
                // later.
                m_note->move(FirstLeft, NoteTop);
            }
            PlaceField(column, findType, slot, caption);
        }
    } else {
        // Without any settings a small fixed layout is used, so the dialog still offers a number,
        // a name and a note.
        fallbackLayout();
    }
    // Compaction judges slots by their captions, so it has to wait until the last row has been
    // read.
    CompactFieldLayout();
    chainTabOrder();
    UpdatePickButtons();
}

void TFieldPanel::fallbackLayout()
{
    const bool detail = m_kind == TFieldKind::Detail;
    setCaption(1, detail ? QStringLiteral("资料编号") : QStringLiteral("档案编号"));
    bind(m_id, Column(QStringLiteral("ARCHIVE_ID")));
    setTabPosition(m_id, 1);
    // The name goes into slot 2 beside its caption, the note under the grid's third row with
    // its caption beside it.
    setCaption(2, detail ? QStringLiteral("资料名称") : QStringLiteral("档案名称"));
    bind(m_name, Column(QStringLiteral("ARCHIVE_NAME")));
    setTabPosition(m_name, 2);
    m_name->move(SlotLeft(2), SlotTop(2));
    // These slots keep the empty mark, so their captions get hidden. Text editors 3 to 6 are bound
    // but neither moved nor given a tab position: they stay parked and outside the Tab chain.
    for (int slot = 8; slot <= 11; ++slot) {
        setCaption(slot, kUndefined);
        const int n = slot - 5;   // text columns 3 to 6
        bind(TextEditor(n), Column(QStringLiteral("TEXT_FIELD%1").arg(n)));
    }
    setCaption(12, QStringLiteral("备注"));
    bind(m_note, Column(QStringLiteral("TEXT_NOTE")));
    setTabPosition(m_note, 29);
    m_note->move(FirstLeft, 110);
    // Slot 12 lends its caption to the note, so its anchor moves to the note's corner. Slot 29
    // keeps the empty mark in this layout, which makes compaction leave the note where it is.
    m_anchors[11] = QPoint(FirstLeft, 110);
    placeLabel(12);
}

void TFieldPanel::chainTabOrder()
{
    QList<QWidget *> editors;
    editors << m_id << m_name << m_note;
    for (auto *e : m_text) editors << e;
    for (auto *e : m_pick) editors << e;
    for (auto *e : m_date) editors << e;
    for (auto *e : m_number) editors << e;
    QList<QWidget *> stops;
    for (QWidget *e : editors)
        if ((e->focusPolicy() & Qt::TabFocus) && e->property(kTabPosition).toInt() > 0)
            stops << e;
    // The sort is stable, so two editors configured for the same slot keep the order in which they
    // were listed above.
    std::stable_sort(stops.begin(), stops.end(), [](QWidget *a, QWidget *b) {
        return a->property(kTabPosition).toInt() < b->property(kTabPosition).toInt();
    });
    // Pairs are linked from front to back, as Qt expects: first to second, then second to third.
    // Another sequence could break links already made.
    for (int i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

// ---- compaction -----------------------------------------------------------------------------

bool TFieldPanel::SlotEmpty(int slot) const
{
    const ui::Label *label = Label(slot);
    return label && label->caption() == kUndefined;
}

int TFieldPanel::emptyRunRight(int slot, int limit) const
{
    int run = 0;
    // Counts empty slots to the right until one is used or the limit is reached. The limit has to
    // keep the search within the row, since slot numbers run on into the next one.
    while (run < limit && SlotEmpty(slot + run + 1))
        ++run;
    return run;
}

bool TFieldPanel::rowEmpty(int row) const
{
    // Row 2, for example, covers slots 5 to 8.
    for (int slot = 4 * (row - 1) + 1; slot <= 4 * row; ++slot)
        if (!SlotEmpty(slot))
            return false;
    return true;
}

void TFieldPanel::moveNote(int labelTop)
{
    // The argument is where the caption should stand. The anchor and the editor lie kLabelDrop
    // higher, and placeLabel adds that amount again, so caption and editor keep their offset.
    m_anchors[28].setY(labelTop - kLabelDrop);
    placeLabel(29);
    m_note->move(m_note->x(), labelTop - kLabelDrop);
}

void TFieldPanel::CompactFieldLayout()
{
    // Captions of empty slots are hidden (the caption itself stays "未定义").
    for (int slot = 2; slot <= 28; ++slot)
        if (SlotEmpty(slot))
            Label(slot)->setVisible(false);

    // The identifier widens over the empty slots of the first row: the master dialogs only over
    // an empty slot 2, to 336.
    if (m_kind == TFieldKind::Master) {
        if (SlotEmpty(2))
            m_id->resize(336, m_id->height());
    } else {
        // Slots 2 to 4 are counted here. If 2 and 3 are empty and 4 is used, the identifier grows
        // by two column steps and stops before slot 4.
        m_id->resize(EditorWidth + ColumnStep * emptyRunRight(1, 3), m_id->height());
    }

    // Text, pick-list and name editors widen over the empty slots right of them in their row.
    for (int slot = 2; slot <= 28; ++slot) {
        QWidget *editor = SlotControl(slot);
        if (!editor)
            continue;
        const int column = (slot - 1) % 4;
        // Slot 6 is in column index 1, so at most two slots, 7 and 8, are looked at. If 7 is empty
        // and 8 is used, the editor widens by one step; in the last column the limit is 0.
        const int run = emptyRunRight(slot, 3 - column);
        if (run > 0)
            editor->resize(EditorWidth + ColumnStep * run, editor->height());
    }

    // The note row moves up over empty rows; only when a note column is configured.
    if (SlotEmpty(29))
        return;
    auto rowLabelTop = [](int row) { return FirstTop + kLabelDrop + RowStep * (row - 1); };
    auto lift = [this](int labelTop) {
        // The note only ever moves up, so a row below its present place cannot pull it down again.
        if (Label(29)->y() > labelTop)
            moveNote(labelTop);
    };
    // This mode stops at the first used row from the bottom. With rows 7 and 6 empty, 5 used and 4
    // empty, the note ends at row 6.
    if (m_noteMove == TNoteMove::BottomRun) {
        bool runEmpty = true;
        for (int row = 7; row >= 2 && runEmpty; --row) {
            runEmpty = rowEmpty(row);
            if (runEmpty)
                lift(rowLabelTop(row));
        }
    } else {
        // Here a used row does not end the search: in the same example the note rises to row 4,
        // above the used row 5. Row 2 is taken only if row 3 is empty as well.
        for (int row = 7; row >= 3; --row)
            if (rowEmpty(row))
                lift(rowLabelTop(row));
        if (rowEmpty(2) && rowEmpty(3))
            lift(rowLabelTop(2));
    }
}

// ---- editors with a button ------------------------------------------------------------------

db::Query *TFieldPanel::dataSet() const
{
    // Null until a data source is set; editing turns that into false, so the button handlers do
    // nothing before the layout is loaded.
    return m_ds ? m_ds->dataSet() : nullptr;
}

bool TFieldPanel::editing() const
{
    db::Query *q = dataSet();
    return q && (q->state() == db::dsInsert || q->state() == db::dsEdit);
}

bool TFieldPanel::PickTextField(int n)
{
    const auto &openSelectEdit = ArchiveHooks().OpenSelectEdit;
    if (!editing() || !openSelectEdit || n < 1 || n > 18)
        return false;
    const QString column = Column(QStringLiteral("TEXT_FIELD%1").arg(n));
    const QString *caption = FieldCaptionGlobal(m_kind, column);
    // The list's table is named after the column: TEXT_FIELD3 would give ZQ_TEXT_FIELD3_TABLE,
    // followed by a space that is part of the text passed on.
    const QString table = QStringLiteral("ZQ_") + column + QStringLiteral("_TABLE ");
    QString value;
    // A cancelled list returns true, which holds the focus in the editor. The early exit above
    // returns false, so a form that is not being edited can be left freely.
    if (!openSelectEdit(column, caption ? *caption : QString(), table, value))
        return true;
    // The state is tested again because it may have changed while the list was open; writing a
    // field outside an insert or edit must not happen.
    if (editing())
        dataSet()->fieldByName(column).setAsString(value);
    return false;
}

void TFieldPanel::DateButtonClick(int n)
{
    TZQDBComboEdit *editor = DateEditor(n);
    if (!editor || !editing())
        return;
    const QString date = SelectDate(editor->text(), CurrentDate);
    if (!date.isEmpty() && editing())
        dataSet()->fieldByName(editor->DataField()).setAsString(date);
}

void TFieldPanel::DateSelect(int n, bool &stay)
{
    TZQDBComboEdit *editor = DateEditor(n);
    // A field that already has a date is passed over, so moving through a filled form does not
    // open the calendar. On this path stay is left as the caller set it.
    if (!editor || !editing() || !editor->text().trimmed().isEmpty())
        return;
    const QString date = SelectDate(editor->text(), CurrentDate);
    // No date chosen leaves the field blank and keeps the user in it, unlike DateButtonClick,
    // where cancelling has no effect.
    if (date.isEmpty()) {
        stay = true;
        return;
    }
    stay = false;
    if (editing())
        dataSet()->fieldByName(editor->DataField()).setAsString(date);
}

void TFieldPanel::UpdatePickButtons()
{
    // Without the hook a pick-list button could open nothing, so all of them are switched off;
    // date buttons do not depend on it and stay as they are. Nothing is switched back on here,
    // since makeEditors created the buttons enabled.
    if (ArchiveHooks().OpenSelectEdit)
        return;
    for (TZQDBComboEdit *e : m_pick)
        e->SetButtonEnabled(false);
}
