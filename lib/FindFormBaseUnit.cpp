/*
 * Takes one search condition from the user: a field, a relation and a value. FormShow fills the
 * lists from FieldsData and ConnectNames while Reload is set. A field change passes through the
 * dialog's hook to fillChoiceList and FieldChange, which choose the editor and set FindKind and
 * the relation lock; buildCondition then reads the editors through conditionInput and gives them
 * to BuildFindCondition. TFindDialogBase owns the form, and its prepareShow has to run before
 * showForm because it installs the hooks and the SQL dialect.
 */
#include "lib/FindFormBaseUnit.h"

#include "lib/FindDatePick.h"
#include "lib/ZQRegUnit.h"
#include "platform/ui/Services.h"

#include <QResizeEvent>

namespace {

bool isOneOf(const QString &kind, std::initializer_list<const char *> kinds)
{
    for (const char *k : kinds)
        if (kind == QLatin1String(k))
            return true;
    return false;
}

// Normalises the kind so the comparisons can be exact: " ds " becomes "DS". An empty result marks
// a field that is not offered for searching.
QString kindOf(const TFieldsData &field)
{
    return field.FindKind.trimmed().toUpper();
}

} // namespace

// "D" and "DLS" are in neither list because pickDate serves them with the calendar. The single
// builder's list is shorter, as FieldChange gives it no editor for kinds such as "LBS" or "ESB".
// Expects a kind already in upper case.
bool FindKindUsesPicker(const QString &kind, TFindBuilder builder)
{
    if (builder == TFindBuilder::Simple)
        return isOneOf(kind, {"BF", "DS", "DSF", "BS", "ES", "DT"});
    return isOneOf(kind, {"ESB", "DS", "DSF", "BS", "ES", "ELS", "DT", "LDT", "LBS", "BT", "BF", "MAX"});
}

// ---- editors ------------------------------------------------------------------------------------

TFindEdit::TFindEdit(QWidget *parent) : ui::Edit(parent) {}

// Control characters below 0x20, Backspace among them, pass before the filter, so editing keys
// keep working in numeric boxes. For "-5.2", etFloat lets all four characters through, while
// etInteger keeps just the two digits.
void TFindEdit::keyPress(QChar &key)
{
    ui::Edit::keyPress(key);
    const char16_t c = key.unicode();
    if (c < 0x20 || EditType == TFindEditType::etString)
        return;
    const bool digit = c >= u'0' && c <= u'9';
    const bool numberSign = EditType == TFindEditType::etFloat && (c == u'.' || c == u'-');
    if (!digit && !numberSign)
        key = QChar(ui::RejectedKey);
}

// EditType is read at each entry, so a type that FieldChange sets on TextEdit reaches the input
// method the next time the box gets the focus.
void TFindEdit::doEnter()
{
    setColor(ColorOnFocus);
    ui::enterInputMethod(this, EditType != TFindEditType::etString);
    ui::Edit::doEnter();
}

void TFindEdit::doExit()
{
    setColor(ColorNotOnFocus);
    ui::Edit::doExit();
}

TFindDateEdit::TFindDateEdit(QWidget *parent) : TFindEdit(parent), Button(new ui::SpeedButton(this, QStringLiteral("…")))
{
    // Clicking the button must not take the focus from the box, or doExit would run and change its
    // colour.
    Button->setFocusPolicy(Qt::NoFocus);
    Button->setCursor(Qt::ArrowCursor);
    // OnButtonClick is looked up at the click, not here, so the form can assign it after
    // construction.
    Button->OnClick = [this](QObject *) { ui::fire(OnButtonClick, this); };
    setTextMargins(0, 0, 20, 0);
}

// Keeps the button inside the 20 pixels that the right text margin reserves. At 147 by 22 it sits
// at x 127, 19 wide and 20 high, which leaves a one-pixel border around it.
void TFindDateEdit::resizeEvent(QResizeEvent *e)
{
    TFindEdit::resizeEvent(e);
    Button->setGeometry(width() - 20, 1, 19, height() - 2);
}

TFindComboBox::TFindComboBox(QWidget *parent, ui::ComboStyle style) : ui::ComboBox(parent, style) {}

void TFindComboBox::doEnter()
{
    setColor(ColorOnFocus);
    ui::enterInputMethod(this, false);
    ui::ComboBox::doEnter();
}

void TFindComboBox::doExit()
{
    setColor(ColorNotOnFocus);
    ui::ComboBox::doExit();
}

// ---- the form -----------------------------------------------------------------------------------

TFindFormBase::TFindFormBase(QWidget *owner, TFindBuilder builder, int clientHeight)
    : ui::Form(owner), m_builder(builder)
{
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(427, clientHeight);
    setKeyPreview(true);
    setCaption(QStringLiteral("查找窗口"));

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    // The extra height for Multi makes room for the and/or group, which that form places at 54 to
    // 92 inside this panel.
    ui::setBounds(Panel1, 0, 0, 427, builder == TFindBuilder::Multi ? 96 : 60);

    const auto label = [this](const QString &name, const QString &caption, int left) {
        auto *l = new ui::Label(Panel1, caption);
        ui::setName(l, name);
        ui::setBounds(l, left, 8, 100, 16);
        return l;
    };
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("查找字段"), 8);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("查找关系"), 160);
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("查找值"), 272);
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("查找年份"), 272);
    Label5 = label(QStringLiteral("Label5"), QStringLiteral("查找月份"), 350);

    ComboBox1 = new TFindComboBox(Panel1, ui::ComboStyle::DropDownList);
    ui::setName(ComboBox1, QStringLiteral("ComboBox1"));
    ui::setBounds(ComboBox1, 8, 28, 145, 22);
    ComboBox2 = new TFindComboBox(Panel1, ui::ComboStyle::DropDownList);
    ui::setName(ComboBox2, QStringLiteral("ComboBox2"));
    ui::setBounds(ComboBox2, 160, 28, 105, 22);
    // TextEdit, ComboBox3 and DateEdit share one rectangle, and YearEdit and MonthEdit split the
    // same strip (272 to 342 and 350 to 419). They are therefore shown by showEditor, one kind at
    // a time.
    TextEdit = new TFindEdit(Panel1);
    ui::setName(TextEdit, QStringLiteral("TextEdit"));
    ui::setBounds(TextEdit, 272, 28, 147, 22);
    ComboBox3 = new TFindComboBox(Panel1, ui::ComboStyle::DropDown);
    ui::setName(ComboBox3, QStringLiteral("ComboBox3"));
    ui::setBounds(ComboBox3, 272, 28, 147, 22);
    DateEdit = new TFindDateEdit(Panel1);
    ui::setName(DateEdit, QStringLiteral("DateEdit"));
    ui::setBounds(DateEdit, 272, 28, 147, 22);
    YearEdit = new TFindEdit(Panel1);
    ui::setName(YearEdit, QStringLiteral("YearEdit"));
    ui::setBounds(YearEdit, 272, 28, 70, 22);
    YearEdit->EditType = TFindEditType::etInteger;
    YearEdit->setMaxLength(4);
    MonthEdit = new TFindEdit(Panel1);
    ui::setName(MonthEdit, QStringLiteral("MonthEdit"));
    ui::setBounds(MonthEdit, 350, 28, 69, 22);
    MonthEdit->EditType = TFindEditType::etInteger;
    MonthEdit->setMaxLength(2);
    showEditor(Editor::Text);

    ConnectNames = DefaultConnectNames();

    // The lambdas call virtual methods when the event comes, so a derived form's FormKeyDown is
    // reached although the hook is set in this base constructor.
    OnShow = [this](QObject *) { FormShow(); };
    OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    ComboBox1->OnSelect = [this](QObject *) { ui::fire(OnFieldComboChange, this); };
    TextEdit->OnChange = [this](QObject *) { TextEditChange(); };
    DateEdit->OnButtonClick = [this](QObject *) { ui::fire(OnDateButtonClick, this); };
    // The date box gets its own key handler in place of moveKeys: Enter there opens the picker and
    // does not move on.
    DateEdit->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers shift) { DateEditKeyDown(key, shift); };

    const bool simple = builder == TFindBuilder::Simple;
    // Enter moves on; the choice list (and every editor of the single builder) also takes the
    // arrows.
    const auto moveKeys = [this](bool arrows) {
        // Setting key to 0 marks it as used, so the control does not act on it as well. Without
        // `arrows`, Left and Right stay with the control, for instance to move the caret in a text
        // box.
        return [this, arrows](QObject *, int &key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter || (arrows && key == Qt::Key_Right)) {
                key = 0;
                moveFocus(true);
            } else if (arrows && key == Qt::Key_Left) {
                key = 0;
                moveFocus(false);
            }
        };
    };
    ComboBox1->OnKeyDown = moveKeys(simple);
    ComboBox2->OnKeyDown = moveKeys(simple);
    YearEdit->OnKeyDown = moveKeys(simple);
    MonthEdit->OnKeyDown = moveKeys(simple);
    TextEdit->OnKeyDown = moveKeys(simple);
    ComboBox3->OnKeyDown = moveKeys(true);
}

QList<QWidget *> TFindFormBase::editors() const
{
    return {ComboBox1, ComboBox2, ComboBox3, MonthEdit, YearEdit, TextEdit, DateEdit};
}

void TFindFormBase::moveFocus(bool forward)
{
    selectNext(forward);
}

// Refills the lists only while Reload is set, so showing the form again keeps the user's last
// choices. Whoever changes FieldsData or ConnectNames has to set Reload, or the old entries stay.
void TFindFormBase::FormShow()
{
    if (Reload) {
        ComboBox1->clear();
        ComboBox2->clear();
        clearValueBoxes();
        for (const TFieldsData &f : FieldsData) {
            const QString kind = kindOf(f);
            // Skipped fields make list positions differ from FieldsData positions: with the second
            // of three fields skipped, the third stands at index 1. That is why the chosen field
            // is looked up by its text.
            if (f.DisplayName.isEmpty() || kind.isEmpty())
                continue;
            // A "Y" field is listed under its ValueList, so FieldChange and chosenField have to
            // compare that text too.
            ComboBox1->addItem(kind == QLatin1String("Y") ? f.ValueList : f.DisplayName);
        }
        // Qt selects the first item added to an empty combo box. Going back to -1 makes the user
        // choose, and buildCondition refuses a missing choice.
        ComboBox1->setCurrentIndex(-1);
        for (const TFindConnectTypeName &c : ConnectNames)
            ComboBox2->addItem(c.DisplayText);
        ComboBox2->setCurrentIndex(-1);
        Reload = false;
    }
    ComboBox1->setFocus();
}

void TFindFormBase::FormKeyDown(int &, Qt::KeyboardModifiers) {}

// Clears what was entered but keeps the items of ComboBox3; callers that want the list gone clear
// it themselves. PickedId and PickedValue are left as they are.
void TFindFormBase::clearValueBoxes()
{
    ComboBox3->setEditText(QString());
    ComboBox3->setCurrentIndex(-1);
    YearEdit->clear();
    MonthEdit->clear();
    TextEdit->setTextSilently(QString());
    DateEdit->setTextSilently(QString());
}

void TFindFormBase::showEditor(Editor editor)
{
    TextEdit->setVisible(editor == Editor::Text);
    ComboBox3->setVisible(editor == Editor::Choice);
    DateEdit->setVisible(editor == Editor::Date);
    YearEdit->setVisible(editor == Editor::YearMonth);
    MonthEdit->setVisible(editor == Editor::YearMonth);
    Label4->setVisible(editor == Editor::YearMonth);
    Label5->setVisible(editor == Editor::YearMonth);
    // Label3 and Label4 start at the same place, so just one of them may be visible.
    Label3->setVisible(editor != Editor::YearMonth);
}

// The flag is kept apart from the enabled state because conditionInput passes it on to
// BuildFindCondition.
void TFindFormBase::setRelationLocked(bool locked)
{
    m_relationLocked = locked;
    ComboBox2->setEnabled(!locked);
}

void TFindFormBase::setDateBoxLook(bool readOnly, ui::Color color)
{
    DateEdit->setReadOnly(readOnly);
    ui::setFontColor(DateEdit, color);
    ui::setFontColor(Label3, color);
}

// First puts the editors, relation list and lock back to a neutral state, so nothing carries over
// from the previous field, then applies the rules of the chosen kind. The blocks are not
// exclusive: a kind such as "ES" passes through several of them, and the dateBox step near the end
// decides its editor. With no field chosen only the reset takes place.
QString TFindFormBase::FieldChange()
{
    ComboBox3->clear();
    clearValueBoxes();
    TextEdit->EditType = TFindEditType::etString;
    setRelationLocked(false);
    setDateBoxLook(false, ui::clWindowText);
    // An earlier field may have removed this entry. The test on the first item keeps it from being
    // added twice.
    if (ComboBox2->count() == 0 || ComboBox2->itemText(0) != FindLikeText)
        ComboBox2->insertItem(0, FindLikeText);

    // If the like relation was the chosen one, the selection is emptied as well. Otherwise Qt
    // could move it to a neighbouring relation the user never picked.
    const auto removeLike = [this] {
        if (ComboBox2->count() > 0 && ComboBox2->itemText(0) == FindLikeText) {
            const bool chosen = ComboBox2->currentIndex() == 0;
            ComboBox2->removeItem(0);
            if (chosen)
                ComboBox2->setCurrentIndex(-1);
        }
    };

    const QString chosen = ComboBox1->currentText();
    const bool simple = m_builder == TFindBuilder::Simple;
    QString result;
    if (chosen.isEmpty())
        return result;
    for (const TFieldsData &f : FieldsData) {
        const QString kind = kindOf(f);
        // Matches by the text shown in the list, which for "Y" is ValueList and for the other
        // kinds DisplayName.
        if (kind.isEmpty() || !(f.DisplayName == chosen || (kind == QLatin1String("Y") && f.ValueList == chosen)))
            continue;
        // The single builder has no editor for these.
        if (simple && isOneOf(kind, {"LT", "LDT", "LBS", "ESB", "BT"}))
            continue;
        const bool number = f.TypeCode.toUpper() == QLatin1String("N");
        bool dateBox = false;
        if (isOneOf(kind, {"T", "LS", "LT"})) {
            if (number) {
                // A number column takes only digits, "." and "-", and a like search is not offered
                // for it.
                TextEdit->EditType = TFindEditType::etFloat;
                removeLike();
            }
            showEditor(Editor::Text);
            // "LT" is recorded as "T", so later tests on FindKind see one kind for both; "LS"
            // keeps its own name.
            FindKind = kind == QLatin1String("LS") ? QStringLiteral("LS") : QStringLiteral("T");
        }
        if (isOneOf(kind, {"DT", "LDT"})) {
            if (number) {
                TextEdit->EditType = TFindEditType::etFloat;
                removeLike();
            }
            dateBox = true;
        }
        if (kind == QLatin1String("Y")) {
            showEditor(Editor::YearMonth);
            FindKind = kind;
        }
        if (isOneOf(kind, {"D", "DS", "DSF", "BS", "LBS", "ES", "ESB", "ELS", "DLS", "BT", "BF"}))
            dateBox = true;
        if (isOneOf(kind, {"B", "BLS", "S"}))
            showEditor(Editor::Choice);
        if (isOneOf(kind, {"B", "BLS"})) {
            // Empty parts are dropped: "A;;B;" gives the two choices A and B.
            for (const QString &part : f.ValueList.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                ComboBox3->addItem(part);
            // Adding to the empty list made its first item current; undo that so no value is
            // entered before the user picks one.
            ComboBox3->setCurrentIndex(-1);
            ComboBox3->setEditText(QString());
            FindKind = kind;
            FindFieldName = f.FieldName;
        }
        // Returning the column name tells fillChoiceList to load this list through SelectSQL. The
        // other kinds return an empty string.
        if (kind == QLatin1String("S"))
            result = f.FieldName;
        if (isOneOf(kind, {"Y", "D", "B", "BLS", "ES", "ESB", "ELS", "DLS"}))
            removeLike();
        if (isOneOf(kind, {"BS", "LBS"})) {
            // These kinds keep the like entry at index 0, so index 1 is the relation right after
            // it. Calling removeLike for them would shift the list and select the wrong one.
            ComboBox2->setCurrentIndex(1);
            setRelationLocked(true);
            setDateBoxLook(true, ui::clBlue);
        }
        if (kind == QLatin1String("BF")) {
            // Unlike "BS", the relation stays open here. Whether it is locked is decided in
            // buildCondition, once the condition built from the picker's answer is known.
            ComboBox2->setCurrentIndex(1);
            setDateBoxLook(true, ui::clBlue);
        }
        if (kind == QLatin1String("BT")) {
            ComboBox2->setCurrentIndex(1);
            setRelationLocked(true);
            setDateBoxLook(false, ui::clWindowText);
        }
        if (isOneOf(kind, {"ES", "ELS"}))
            setDateBoxLook(false, ui::clRed);
        if (kind == QLatin1String("ESB"))
            setDateBoxLook(true, ui::clBlue);
        if (dateBox) {
            showEditor(Editor::Date);
            FindKind = kind;
            FindFieldName = f.FieldName;
            // An id picked for the previous column must not end up in a condition on this one.
            PickedId.clear();
        }
        if (kind == QLatin1String("S"))
            FindKind = kind;
    }
    return result;
}

// Writes back only when the clean-up changed something, so typing in the middle of acceptable text
// does not throw the caret to the end.
void TFindFormBase::TextEditChange()
{
    const QString cleaned = FindCleanTypedText(TextEdit->text(), m_builder);
    if (cleaned != TextEdit->text()) {
        TextEdit->setTextSilently(cleaned);
        TextEdit->setCursorPosition(int(cleaned.size()));
    }
}

void TFindFormBase::DateEditKeyDown(int &key, Qt::KeyboardModifiers)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && DateEdit->isVisible()) {
        key = 0;
        ui::fire(OnDateButtonClick, this);
    }
}

// Returns the first field whose list text matches, under the same rule FormShow used to fill the
// list. The pointer refers into FieldsData and is valid only until that array changes.
const TFieldsData *TFindFormBase::chosenField() const
{
    const QString chosen = ComboBox1->currentText();
    if (chosen.isEmpty())
        return nullptr;
    for (const TFieldsData &f : FieldsData) {
        const QString kind = kindOf(f);
        if (kind.isEmpty() || f.DisplayName.isEmpty())
            continue;
        if (f.DisplayName == chosen || (kind == QLatin1String("Y") && f.ValueList == chosen))
            return &f;
    }
    return nullptr;
}

// Only the box belonging to the field's kind supplies Text, so leftovers in hidden boxes do not
// count. Year, month and the picked values are copied for every kind, and BuildFindCondition has
// to use those that apply.
TFindConditionInput TFindFormBase::conditionInput(const TFieldsData &field) const
{
    TFindConditionInput in;
    in.Relation = ComboBox2->currentText();
    // Translates the displayed relation into its operator. When no name matches, SqlOperator keeps
    // its default.
    for (const TFindConnectTypeName &c : ConnectNames)
        if (c.DisplayText == in.Relation) {
            in.SqlOperator = c.SqlOperator;
            break;
        }
    in.RelationLocked = m_relationLocked;
    const QString kind = kindOf(field);
    if (isOneOf(kind, {"T", "LS", "LT"}))
        in.Text = TextEdit->text();
    else if (isOneOf(kind, {"B", "BLS", "S"}))
        in.Text = ComboBox3->currentText();
    else
        in.Text = DateEdit->text();
    in.Year = YearEdit->text();
    in.Month = MonthEdit->text();
    in.PickedId = PickedId;
    in.PickedValue = PickedValue;
    return in;
}

void TFindFormBase::focusEditor(TFindFocus focus)
{
    QWidget *target = nullptr;
    switch (focus) {
    case TFindFocus::None:
        return;
    case TFindFocus::FieldList: target = ComboBox1; break;
    case TFindFocus::RelationList: target = ComboBox2; break;
    case TFindFocus::TextEdit: target = TextEdit; break;
    case TFindFocus::ChoiceList: target = ComboBox3; break;
    case TFindFocus::DateEdit: target = DateEdit; break;
    case TFindFocus::YearEdit: target = YearEdit; break;
    case TFindFocus::MonthEdit: target = MonthEdit; break;
    }
    // A locked relation list is disabled and an unused editor is hidden; the focus then stays
    // where it is.
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus();
}

// Checks go from left to right across the panel: field, then relation, then value. The first
// failure shows its message, moves the focus there and returns, so the user sees one message at a
// time. The early returns hand back an untouched result, which callers must read as not Ok.
TFindConditionResult TFindFormBase::buildCondition()
{
    TFindConditionResult r;
    if (ComboBox1->currentIndex() < 0) {
        MessageWarn(QStringLiteral("必须有一个查找字段"));
        focusEditor(TFindFocus::FieldList);
        return r;
    }
    if (ComboBox2->currentIndex() < 0) {
        MessageWarn(QStringLiteral("必须有一个查找关系"));
        focusEditor(TFindFocus::RelationList);
        return r;
    }
    const TFieldsData *field = chosenField();
    if (!field) {
        MessageWarn(QStringLiteral("必须有一个查找字段"));
        focusEditor(TFindFocus::FieldList);
        return r;
    }
    r = BuildFindCondition(*field, conditionInput(*field), SqlType, m_builder);
    if (!r.Ok) {
        MessageWarn(r.Message);
        focusEditor(r.Focus);
        return r;
    }
    if (kindOf(*field) == QLatin1String("BF")) {
        // A complete condition from the picker fixes the relation at "等于".
        if (r.RelationLocked)
            ComboBox2->setCurrentIndex(ComboBox2->findText(FindEqualText));
        setRelationLocked(r.RelationLocked);
    }
    return r;
}

void TFindFormBase::applyColors(ui::Color onFocus, ui::Color notOnFocus, ui::Color color)
{
    for (TFindComboBox *c : {ComboBox1, ComboBox2, ComboBox3}) {
        c->ColorOnFocus = onFocus;
        c->ColorNotOnFocus = notOnFocus;
        c->setColor(color);
    }
    // The cast gives the braced list a single element type; with both pointer types in it the loop
    // would not compile.
    for (TFindEdit *e : {MonthEdit, YearEdit, TextEdit, static_cast<TFindEdit *>(DateEdit)}) {
        e->ColorOnFocus = onFocus;
        e->ColorNotOnFocus = notOnFocus;
        e->setColor(color);
    }
}

// FieldChange runs for every kind, since it also sets up the editors. The callback gets a local
// copy of the name, so changing it does not touch FieldsData.
void TFindFormBase::fillChoiceList(const TNoSElectSQLEvent &selectSQL)
{
    QString fieldName = FieldChange();
    if (!fieldName.isEmpty() && selectSQL) {
        ComboBox3->clear();
        selectSQL(fieldName, ComboBox3);
    }
}

// The answer tells whether the kind was a calendar kind, not whether a date was chosen. It is true
// after a cancel too, and the caller must not go on to the picker then.
bool TFindFormBase::pickDate(ui::Color color, TLanguage language)
{
    if (FindKind != QLatin1String("D") && FindKind != QLatin1String("DLS"))
        return false;
    QString date;
    if (FindPickDate(this, DateEdit->text(), color, language, date))
        DateEdit->setText(date);
    return true;
}

// The picker works on local copies. An empty id leaves the visible text alone, yet PickedValue and
// PickedId are overwritten either way, so an earlier id does not outlive a call that picked
// nothing.
void TFindFormBase::pickWithWindow(const TPopupWindowEvent &popupWindow)
{
    if (!popupWindow)
        return;
    QString value = DateEdit->text();
    QString id;
    QString fieldName = FindFieldName;
    popupWindow(value, id, fieldName);
    if (!id.isEmpty())
        DateEdit->setText(value);
    PickedValue = value;
    PickedId = id;
}

// ---- TFindDialogBase ------------------------------------------------------------------------------

TFindDialogBase::TFindDialogBase(QObject *owner, TFindFormBase *form) : QObject(owner), m_base(form)
{
    m_base->Reload = true;
    m_base->ConnectNames = DefaultConnectNames();
}

// The form may also have a parent widget that deletes it first. QPointer is null by then, and
// deleting null does nothing.
TFindDialogBase::~TFindDialogBase() { delete m_base; }

void TFindDialogBase::SetConnectNames(const TFindConnectNamearray &names)
{
    m_base->ConnectNames = names;
    // The relation list is not rebuilt here but at the next FormShow, which also resets the field
    // and the values.
    m_base->Reload = true;
}

bool TFindDialogBase::IsAllData() const { return m_base->AllData; }

void TFindDialogBase::ApplyColors() { m_base->applyColors(ColorOnFocus, ColorNotOnFocus, Color); }

void TFindDialogBase::FieldComboChange() { m_base->fillChoiceList(SelectSQL); }

// Copies the dialog's settings into the form just before a show, so changes made between two calls
// take effect. The hooks capture this dialog; DateButtonClick is virtual and reaches the derived
// dialog's version.
void TFindDialogBase::prepareShow()
{
    m_base->OnDateButtonClick = [this](QObject *) { DateButtonClick(); };
    m_base->OnFieldComboChange = [this](QObject *) { FieldComboChange(); };
    m_base->SqlType = SqlType;
    ApplyColors();
    SetFormImeName(m_base, ImeName);
}

bool TFindDialogBase::showForm(ui::Button *allDataButton)
{
    // Caption is a prefix: "客户" gives the title "客户查找窗口".
    m_base->setCaption(Caption + QStringLiteral("查找窗口"));
    allDataButton->setVisible(!AllDataSql.isEmpty());
    ForceFocus(m_base);
    return m_base->showModal() == ui::mrOk;
}
