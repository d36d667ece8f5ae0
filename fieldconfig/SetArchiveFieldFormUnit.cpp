/*
 * Shows the field layout as a form preview and lets each slot be redefined by a click on its
 * button. On show, the rows of FieldQuery are walked and each column's editor is moved into the
 * slot its row names; without rows a fixed arrangement is labelled instead. A click opens the slot
 * dialog with the slot's present values, and after OK the new caption and editor are put in place
 * without reloading. Editors are created once, keyed by master column name for both kinds, and
 * wait out of sight until they are placed. columnOf and masterOf translate between those keys and
 * the real column names.
 */
#include "fieldconfig/SetArchiveFieldFormUnit.h"

#include "fieldconfig/SelectArchiveFieldFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/ui/TabOrder.h"

#include <QFont>
#include <cmath>

namespace {

// Caption of a slot that no column has taken; the buttons start with it and keep it until a row or
// the dialog supplies a name.
const QString kUndefined = QStringLiteral("未定义");
constexpr int kButtonLefts[4] = {0, 232, 470, 708};
constexpr int kButtonWidths[4] = {101, 106, 106, 106};
// Each editor starts two pixels before its button ends, for example 232 + 106 = 338 against 336,
// so the three arrays have to be changed together.
constexpr int kEditorLefts[4] = {99, 336, 574, 812};
constexpr int kRowHeight = 20;
// Where an editor goes when its column's other kind of editor takes the slot: out of sight
// below the slot panel.
constexpr int kAwayTop = 1000;
// Where the editors wait before their first placement (below the slot panel too).
constexpr int kWaitingTop = 350;

// Slots count from 1, four to a row: slots 1 to 4 are at 10, slot 5 at 30 and slot 28 at 10 + 20 *
// 6 = 130.
int slotTop(int slot) { return 10 + 20 * ((slot - 1) / 4); }

// The number n of a name "<prefix>n" with n in 1 ... last, else 0.
int numberedColumn(const QString &name, const QString &prefix, int last)
{
    if (!name.startsWith(prefix))
        return 0;
    bool ok = false;
    const QString digits = name.mid(prefix.size());
    const int n = digits.toInt(&ok);
    // Comparing with the number written back refuses other spellings of it: "07" converts to 7 but
    // is not "7". A bare prefix fails the conversion. A result above 0 therefore means that the
    // name is exactly one of the keys made in createEditors.
    if (!ok || n < 1 || n > last || digits != QString::number(n))
        return 0;
    return n;
}

// Reads a configuration value as text; callers that need a number convert it themselves.
QString fieldText(const db::Query &q, const char *name)
{
    return q.fieldByName(QString::fromLatin1(name)).asString();
}

} // namespace

// Builds the 28 grid buttons, the note button and the editors for either kind. Nothing is read
// here, since the opener sets FieldQuery after construction; the data comes in with FormShow.
TFieldLayoutDesigner::TFieldLayoutDesigner(TFieldKind kind, QWidget *owner) : ui::Form(owner), m_kind(kind)
{
    setCaption(QStringLiteral("字段设置窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(951, 270);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);

    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    ui::setBounds(Panel2, 0, 0, 951, 270);
    Panel3 = new ui::Panel(Panel2);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    ui::setBounds(Panel3, 0, 0, 951, 200);
    Panel1 = new ui::Panel(Panel2);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 200, 951, 70);
    Label10 = new ui::Label(Panel1, QStringLiteral("备注字段、字符字段17 和字符字段18 可以输入160英文字符,其他字符字段可以输入50个英文字符"));
    ui::setName(Label10, QStringLiteral("Label10"));
    ui::setFontColor(Label10, ui::clRed);
    Label10->move(217, 8);
    Label10->adjustSize();
    Button_Close = new ui::Button(Panel1, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 438, 31, 75, 25);
    Button_Close->setModalResult(ui::mrCancel);
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };

    for (int k = 1; k <= 29; ++k) {
        auto *b = new ui::SpeedButton(Panel3, kUndefined);
        ui::setName(b, QStringLiteral("SpeedButton%1").arg(k));
        b->setCursor(Qt::PointingHandCursor);
        // Button 29 stands alone at the left of the note row, at 150, right below slot 28, which
        // ends at 130 + 20.
        const int column = k == 29 ? 0 : (k - 1) % 4;
        ui::setBounds(b, kButtonLefts[column], k == 29 ? 150 : slotTop(k), kButtonWidths[column], kRowHeight);
        // The slot number is captured by value because k is gone by the time the button is
        // clicked.
        b->OnClick = [this, k](QObject *) { SpeedButtonClick(k); };
        // Stored under the slot number itself, so index 0 is not a slot.
        m_buttons[size_t(k)] = b;
    }
    createEditors();
    OnShow = [this](QObject *s) { FormShow(s); };
}

TFieldLayoutDesigner::~TFieldLayoutDesigner() = default;

// Creates each editor once and files it under its master column name. A text column gets two, a
// plain one for typed and a combo for picked input; dates have only the combo, numbers, name and
// note only the plain one.
void TFieldLayoutDesigner::createEditors()
{
    int waiting = kWaitingTop;
    auto plain = [&](const QString &master, int width) {
        auto *e = new TZQDBEdit(Panel3);
        ui::setName(e, QStringLiteral("ZQDBEdit_") + master);
        e->setReadOnly(true);
        e->setColor(ui::clWhite);
        ui::setBounds(e, 99, waiting, width, kRowHeight);
        // Stacks the waiting editors 22 pixels apart: the first at 350, the next at 372. The slot
        // panel is only 200 high, so none of them shows.
        waiting += kRowHeight + 2;
        m_plain.insert(master, e);
    };
    auto combo = [&](const QString &master) {
        auto *e = new TZQDBComboEdit(Panel3);
        ui::setName(e, QStringLiteral("ZQDBComboEdit_") + master);
        e->SetReadOnly(true);
        // Disabled with its button, which stays in sight: the preview shows a picked column.
        e->SetGlyphKind(gkEllipsis);
        e->setEnabled(false);
        ui::setBounds(e, 99, waiting, 135, kRowHeight);
        waiting += kRowHeight + 2;
        m_combo.insert(master, e);
    };
    // The number editor stands in slot 1 for good.
    auto *id = new TZQDBEdit(Panel3);
    ui::setName(id, QStringLiteral("ZQDBEdit_ARCHIVE_ID"));
    id->setReadOnly(true);
    id->setColor(ui::clWhite);
    ui::setBounds(id, 99, 10, 134, kRowHeight);
    ui::setTabOrder(id, 1);
    // Bound here because slot 1 is not placed by the Place... methods; the other editors get their
    // data field when they are placed or when the fixed arrangement is shown.
    id->setDataField(columnOf(QStringLiteral("ARCHIVE_ID")));
    m_plain.insert(QStringLiteral("ARCHIVE_ID"), id);
    plain(QStringLiteral("ARCHIVE_NAME"), 135);
    for (int n = 1; n <= 18; ++n)
        plain(QStringLiteral("TEXT_FIELD%1").arg(n), n == 9 ? 738 : 135);
    for (int n = 1; n <= 6; ++n)
        plain(QStringLiteral("NUMBER_FIELD%1").arg(n), 135);
    // The note keeps this width, since it is later moved and not resized.
    plain(QStringLiteral("TEXT_NOTE"), 848);
    for (int n = 1; n <= 4; ++n)
        combo(QStringLiteral("DATE_FIELD%1").arg(n));
    for (int n = 1; n <= 18; ++n)
        combo(QStringLiteral("TEXT_FIELD%1").arg(n));
}

// The caller owns the dialog and has to free it, as SpeedButtonClick does.
TSelectFieldSlotForm *TFieldLayoutDesigner::createSlotDialog() const
{
    if (m_kind == TFieldKind::Master)
        return ui::createForm<TSelectArchiveFieldForm>();
    return ui::createForm<TSelectArchiveDetailFieldForm>();
}

// Gives null for a number outside 1 to 29; the callers here stay inside that range and use the
// result unchecked.
ui::SpeedButton *TFieldLayoutDesigner::SpeedButton(int slot) const
{
    return slot >= 1 && slot <= 29 ? m_buttons[size_t(slot)] : nullptr;
}

// Gives null for a column that has no plain editor, such as DATE_FIELD1. The placing methods check
// the name first and then use the pointer directly.
TZQDBEdit *TFieldLayoutDesigner::PlainEditor(const QString &masterColumn) const
{
    return m_plain.value(masterColumn);
}

TZQDBComboEdit *TFieldLayoutDesigner::ComboEditor(const QString &masterColumn) const
{
    return m_combo.value(masterColumn);
}

QString TFieldLayoutDesigner::columnOf(const QString &masterColumn) const
{
    return FieldColumnOf(m_kind, masterColumn);
}

// Strips the prefix on the detail side: DETAIL_TEXT_FIELD3 becomes TEXT_FIELD3. A name that
// belongs to the other kind gives an empty string, which matches none of the placing methods, so
// such a row moves no editor.
QString TFieldLayoutDesigner::masterOf(const QString &column) const
{
    const QString prefix = QStringLiteral("DETAIL_");
    if (m_kind == TFieldKind::Master)
        return column.startsWith(prefix) ? QString() : column;
    return column.startsWith(prefix) ? column.mid(prefix.size()) : QString();
}

void TFieldLayoutDesigner::FormShow(QObject *)
{
    LoadLayoutPreview();
}

// Fills the preview from the opener's query and records in m_hasFieldRows whether there were rows.
// handOver depends on that flag: when it is false, the slot dialog gets default or empty values
// without a look at the table.
void TFieldLayoutDesigner::LoadLayoutPreview()
{
    // A missing, closed or empty query are all treated as no configuration.
    if (!FieldQuery || !FieldQuery->active() || FieldQuery->isEmpty()) {
        m_hasFieldRows = false;
        // Without rows the designer shows a fixed arrangement and moves no editor.
        const bool master = m_kind == TFieldKind::Master;
        const QString word = master ? QStringLiteral("档案") : QStringLiteral("资料");
        struct Fixed {
            int slot;
            QString caption;
            QWidget *editor;
            QString column;
        };
        const Fixed fixed[] = {
            {1, word + QStringLiteral("编号"), PlainEditor(QStringLiteral("ARCHIVE_ID")), QStringLiteral("ARCHIVE_ID")},
            {2, word + QStringLiteral("名称"), PlainEditor(QStringLiteral("ARCHIVE_NAME")), QStringLiteral("ARCHIVE_NAME")},
            {5, word + QStringLiteral("日期"), ComboEditor(QStringLiteral("DATE_FIELD1")), QStringLiteral("DATE_FIELD1")},
            {7, QStringLiteral("保密等级"), ComboEditor(QStringLiteral("TEXT_FIELD1")), QStringLiteral("TEXT_FIELD1")},
            {6, QStringLiteral("存放位置"), ComboEditor(QStringLiteral("TEXT_FIELD2")), QStringLiteral("TEXT_FIELD2")},
            {8, kUndefined, PlainEditor(QStringLiteral("TEXT_FIELD3")), QStringLiteral("TEXT_FIELD3")},
            {9, kUndefined, PlainEditor(QStringLiteral("TEXT_FIELD4")), QStringLiteral("TEXT_FIELD4")},
            {10, kUndefined, PlainEditor(QStringLiteral("TEXT_FIELD5")), QStringLiteral("TEXT_FIELD5")},
            {11, kUndefined, PlainEditor(QStringLiteral("TEXT_FIELD6")), QStringLiteral("TEXT_FIELD6")},
            {12, QStringLiteral("备注"), PlainEditor(QStringLiteral("TEXT_FIELD9")), QStringLiteral("TEXT_NOTE")}};
        for (const Fixed &f : fixed) {
            SpeedButton(f.slot)->setCaption(f.caption);
            // The two editor classes spell the setter differently, setDataField and SetDataField,
            // so the concrete class has to be found first.
            if (auto *plainEditor = qobject_cast<TZQDBEdit *>(f.editor))
                plainEditor->setDataField(columnOf(f.column));
            else if (auto *comboEditor = qobject_cast<TZQDBComboEdit *>(f.editor))
                comboEditor->SetDataField(columnOf(f.column));
        }
        return;
    }
    // The query belongs to the opener and may stand on any row, so the walk starts by rewinding.
    // It is left at its end.
    FieldQuery->first();
    m_hasFieldRows = true;
    const int count = FieldQuery->recordCount();
    const QString idColumn = columnOf(QStringLiteral("ARCHIVE_ID"));
    for (int i = 0; i < count; ++i) {
        const QString column = fieldText(*FieldQuery, "FIELD_NAME");
        const QString displayName = fieldText(*FieldQuery, "FIELD_DISPLAY_NAME");
        // The number editor never moves, so only its caption is taken. The call below then finds
        // no placing method for ARCHIVE_ID and changes nothing.
        if (column == idColumn)
            SpeedButton(1)->setCaption(displayName);
        PlaceFieldEditor(column, fieldText(*FieldQuery, "FIELD_FIND_TYPE"), displayName,
                         StrToMoney(fieldText(*FieldQuery, "FIELD_ORDER")));
        FieldQuery->next();
    }
}

// Moves an editor into a grid slot and names the slot's button. Slot 7 gives column (7 - 1) % 4 =
// 2, so left is 574, and top is 10 + 20 * 1 = 30. The slot is a double because it comes from
// FIELD_ORDER: 7.5 or 0 leaves position and caption as they are, though the caller has already
// bound the editor to its column.
void TFieldLayoutDesigner::putIntoSlot(QWidget *editor, double slot, const QString &displayName)
{
    // Only the whole slots of the grid; slot 1 holds the number editor, 29 is the note row.
    if (slot < 2 || slot > 28 || std::floor(slot) != slot)
        return;
    const int k = int(slot);
    ui::setTabOrder(editor, k);
    ui::setBounds(editor, kEditorLefts[(k - 1) % 4], slotTop(k), 135, editor->height());
    // An editor placed in this slot earlier is not moved away, so the new one has to lie on top of
    // it.
    editor->raise();
    SpeedButton(k)->setCaption(displayName);
}

// Asks the four methods in turn and returns the editor of the one that accepts the column, or
// null. At most one can accept: D needs a date column, DT a text column, and the two T methods
// cover different names. TEXT_FIELD3 with DT therefore gets its combo, with T its plain edit.
QWidget *TFieldLayoutDesigner::PlaceFieldEditor(const QString &column, const QString &findType,
                                                const QString &displayName, double slot)
{
    if (QWidget *e = PlaceDateFieldEditor(column, findType, displayName, slot))
        return e;
    if (QWidget *e = PlaceChoiceFieldEditor(column, findType, displayName, slot))
        return e;
    if (QWidget *e = PlaceTextFieldEditor(column, findType, displayName, slot))
        return e;
    return PlaceNumberFieldEditor(column, findType, displayName, slot);
}

QWidget *TFieldLayoutDesigner::PlaceDateFieldEditor(const QString &column, const QString &findType,
                                                    const QString &displayName, double slot)
{
    if (findType != QLatin1String("D"))
        return nullptr;
    const QString master = masterOf(column);
    // Passing this test guarantees that ComboEditor finds an entry, since createEditors made
    // combos for exactly these four names.
    if (!numberedColumn(master, QStringLiteral("DATE_FIELD"), 4))
        return nullptr;
    TZQDBComboEdit *combo = ComboEditor(master);
    combo->SetDataField(column);
    putIntoSlot(combo, slot, displayName);
    return combo;
}

// Shows a text column with picked input as a combo.
QWidget *TFieldLayoutDesigner::PlaceChoiceFieldEditor(const QString &column, const QString &findType,
                                                      const QString &displayName, double slot)
{
    if (findType != QLatin1String("DT"))
        return nullptr;
    const QString master = masterOf(column);
    if (!numberedColumn(master, QStringLiteral("TEXT_FIELD"), 18))
        return nullptr;
    TZQDBComboEdit *combo = ComboEditor(master);
    combo->SetDataField(column);
    TZQDBEdit *plain = PlainEditor(master);
    // The column's plain edit may still be in a slot from its time as typed input; without this
    // step both editors could show.
    plain->move(plain->x(), kAwayTop);
    putIntoSlot(combo, slot, displayName);
    return combo;
}

// Handles typed input for text columns, the name and the note. Number columns carry the type T
// too; they match nothing here, and the null sends PlaceFieldEditor on to PlaceNumberFieldEditor.
QWidget *TFieldLayoutDesigner::PlaceTextFieldEditor(const QString &column, const QString &findType,
                                                    const QString &displayName, double slot)
{
    if (findType != QLatin1String("T"))
        return nullptr;
    const QString master = masterOf(column);
    if (numberedColumn(master, QStringLiteral("TEXT_FIELD"), 18)) {
        TZQDBEdit *plain = PlainEditor(master);
        plain->setDataField(column);
        TZQDBComboEdit *combo = ComboEditor(master);
        // The reverse of PlaceChoiceFieldEditor: the combo leaves when the column changes to typed
        // input.
        combo->move(combo->x(), kAwayTop);
        putIntoSlot(plain, slot, displayName);
        return plain;
    }
    if (master == QLatin1String("ARCHIVE_NAME")) {
        TZQDBEdit *plain = PlainEditor(master);
        plain->setDataField(column);
        putIntoSlot(plain, slot, displayName);
        return plain;
    }
    if (master == QLatin1String("TEXT_NOTE")) {
        // The note always goes to the note row, whatever its slot.
        TZQDBEdit *note = PlainEditor(master);
        note->setDataField(column);
        ui::setTabOrder(note, 29);
        // Uses move instead of putIntoSlot, which would cut the editor to 135 pixels and refuses
        // slot 29.
        note->move(99, 150);
        note->raise();
        SpeedButton(29)->setCaption(displayName);
        return note;
    }
    return nullptr;
}

QWidget *TFieldLayoutDesigner::PlaceNumberFieldEditor(const QString &column, const QString &findType,
                                                      const QString &displayName, double slot)
{
    if (findType != QLatin1String("T"))
        return nullptr;
    const QString master = masterOf(column);
    if (!numberedColumn(master, QStringLiteral("NUMBER_FIELD"), 6))
        return nullptr;
    TZQDBEdit *number = PlainEditor(master);
    number->setDataField(column);
    putIntoSlot(number, slot, displayName);
    return number;
}

// Gives the dialog the slot's present state from one of three sources: the slot's row in the
// configuration table, built-in values for slots 1 and 29, or empty texts for a free slot. The
// table is queried anew instead of using FieldQuery, so a row written by an earlier slot command
// in the same run is found.
void TFieldLayoutDesigner::handOver(TSelectFieldSlotForm *dialog, int slot)
{
    QString fieldName, displayName, fieldType, findType, width, displayWidth;
    int iteration = 0;
    bool sortKey = false;
    bool found = false;
    if (m_hasFieldRows) {
        const QString table = FieldConfigTable(m_kind);
        // Slots 1 and 29 belong to their columns; the others are looked up by their number.
        std::unique_ptr<db::Query> row;
        if (slot == 1 || slot == 29)
            row = OpenSql(DossaroSQLDataBase,
                          QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE FIELD_NAME = :FIELD_NAME"),
                          {{QStringLiteral("FIELD_NAME"), columnOf(slot == 1 ? QStringLiteral("ARCHIVE_ID")
                                                                              : QStringLiteral("TEXT_NOTE"))}});
        else
            row = OpenSql(DossaroSQLDataBase,
                          QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE FIELD_ORDER = :SLOT"),
                          {{QStringLiteral("SLOT"), slot}});
        if (!row->isEmpty()) {
            found = true;
            fieldName = fieldText(*row, "FIELD_NAME");
            displayName = fieldText(*row, "FIELD_DISPLAY_NAME");
            fieldType = fieldText(*row, "FIELD_TYPE");
            findType = fieldText(*row, "FIELD_FIND_TYPE");
            width = fieldText(*row, "FIELD_WIDTH");
            displayWidth = fieldText(*row, "FIELD_DISPLAY_WIDTH");
            // The number is read as a double and rounded, because a plain cast would turn 2.9999
            // into 2.
            iteration = int(std::lround(StrToMoney(fieldText(*row, "FIELD_ITERATION"))));
            sortKey = fieldText(*row, "FIELD_ORDER_TYPE") == QStringLiteral("是");
        }
    }
    // These two slots have a fixed column, so the dialog needs a column even without a row. Slot
    // 29 on the detail side gets 资料备注, type T, width 160 and display width 80.
    if (!found && (slot == 1 || slot == 29)) {
        const bool master = m_kind == TFieldKind::Master;
        fieldName = columnOf(slot == 1 ? QStringLiteral("ARCHIVE_ID") : QStringLiteral("TEXT_NOTE"));
        displayName = (master ? QStringLiteral("档案") : QStringLiteral("资料"))
                      + (slot == 1 ? QStringLiteral("编号") : QStringLiteral("备注"));
        fieldType = QStringLiteral("String");
        findType = QStringLiteral("T");
        width = slot == 1 ? QStringLiteral("30") : QStringLiteral("160");
        displayWidth = slot == 1 ? QStringLiteral("20") : QStringLiteral("80");
    }
    dialog->SlotFieldName = fieldName;
    dialog->SlotDisplayName = displayName;
    dialog->SlotFieldType = fieldType;
    dialog->SlotFieldWidth = width;
    dialog->SlotDisplayWidth = displayWidth;
    dialog->SlotFindType = findType;
    // The clicked slot is passed on, not the row's FIELD_ORDER; for slots 1 and 29 the row was
    // found by name and its order was never compared.
    dialog->SlotNumber = QString::number(slot);
    dialog->CheckBox1->setChecked(sortKey);
    dialog->SlotIteration = iteration;
}

// Fills, shows and evaluates the slot dialog. The dialog writes the configuration row itself, so
// only the preview has to follow here.
void TFieldLayoutDesigner::SpeedButtonClick(int slot)
{
    TSelectFieldSlotForm *dialog = createSlotDialog();
    // Frees the dialog at the end of the method, after its Slot... fields have been read, and also
    // when an exception leaves early.
    struct Free {
        TSelectFieldSlotForm *f;
        ~Free() { f->free(); }
    } freeDialog{dialog};
    handOver(dialog, slot);
    ForceFocus(dialog);
    if (dialog->showModal() == ui::mrOk) {
        SpeedButton(slot)->setCaption(dialog->SlotDisplayName);
        // Slots 1 and 29 keep their editors where they are, so their caption is all that changes.
        // After a slot was cleared the find type is empty, no placing method accepts it, and again
        // only the caption changes.
        if (slot >= 2 && slot <= 28)
            PlaceFieldEditor(dialog->SlotFieldName, dialog->SlotFindType, dialog->SlotDisplayName, slot);
    }
    // Set after every run of the dialog, whatever its result.
    LayoutChanged = true;
}

// In a modal run the button's own modal result ends the window; close() is needed only when the
// designer was shown without one.
void TFieldLayoutDesigner::Button_CloseClick(QObject *)
{
    if (!inModalRun())
        close();
}

TSetArchiveFieldForm::TSetArchiveFieldForm(QWidget *owner) : TFieldLayoutDesigner(TFieldKind::Master, owner)
{
    setObjectName(QStringLiteral("SetArchiveFieldForm"));
}
