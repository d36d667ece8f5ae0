/*
 * Collects several conditions into one search expression. Each press of DownButton turns the panel
 * into a condition, adding its SQL to Pieces and a readable line to ListBox1; the two run in
 * parallel by index and must be changed together. SureButtonClick and AllDataButtonClick end the
 * modal show with mrOk and are told apart by AllData. TFindFormDialog wraps the form: set the
 * fields first, call Execute, then read Conditions or ConditionText.
 */
#include "lib/FindFormUnit.h"

#include "lib/FindDatePick.h"

// ---- TZQFindForm ----------------------------------------------------------------------------------

TZQFindForm::TZQFindForm(QWidget *owner) : TFindFormBase(owner, TFindBuilder::Multi, 273)
{
    setObjectName(QStringLiteral("ZQFindForm"));

    GroupBox1 = new ui::GroupBox(Panel1, QStringLiteral("查找逻辑"));
    ui::setName(GroupBox1, QStringLiteral("GroupBox1"));
    ui::setBounds(GroupBox1, 8, 54, 200, 38);
    AndButton = new ui::RadioButton(GroupBox1, QStringLiteral("并且"));
    ui::setName(AndButton, QStringLiteral("AndButton"));
    ui::setBounds(AndButton, 16, 16, 70, 18);
    OrButton = new ui::RadioButton(GroupBox1, QStringLiteral("或者"));
    ui::setName(OrButton, QStringLiteral("OrButton"));
    ui::setBounds(OrButton, 104, 16, 70, 18);

    const auto button = [this](const QString &name, const QString &caption, int left) {
        auto *b = new ui::Button(this, caption);
        ui::setName(b, name);
        ui::setBounds(b, left, 102, 80, 26);
        return b;
    };
    DownButton = button(QStringLiteral("DownButton"), QStringLiteral("增加"), 8);
    ClearButton = button(QStringLiteral("ClearButton"), QStringLiteral("清除"), 91);
    SureButton = button(QStringLiteral("SureButton"), QStringLiteral("确认[F3]"), 174);
    AllDataButton = button(QStringLiteral("AllDataButton"), QStringLiteral("全部数据"), 257);
    CloseButton = button(QStringLiteral("CloseButton"), QStringLiteral("关闭[F12]"), 340);
    ClearButton->setEnabled(false);
    SureButton->setEnabled(false);

    ListBox1 = new ui::ListBox(this);
    ui::setName(ListBox1, QStringLiteral("ListBox1"));
    ui::setBounds(ListBox1, 8, 136, 411, 129);

    DownButton->OnClick = [this](QObject *) { DownButtonClick(); };
    ClearButton->OnClick = [this](QObject *) { ClearButtonClick(); };
    SureButton->OnClick = [this](QObject *) { SureButtonClick(); };
    AllDataButton->OnClick = [this](QObject *) { AllDataButtonClick(); };
    CloseButton->OnClick = [this](QObject *) { CloseButtonClick(); };
    ListBox1->OnClick = [this](QObject *) { SelectItem(); };
    ListBox1->OnDblClick = [this](QObject *) { SelectItem(); };
    ListBox1->OnEnter = [this](QObject *) { SelectItem(); };
    // The click handlers alone would miss a row change made by the keyboard or by code.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { SelectItem(); });
}

void TZQFindForm::FormKeyDown(int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) {
        key = 0;
        SureButton->performClick();
    } else if (key == Qt::Key_F12) {
        key = 0;
        setModalResult(ui::mrCancel);
    }
}

// A list can have a current row that is not selected, so both are required before ClearButton is
// enabled.
void TZQFindForm::SelectItem()
{
    ClearButton->setEnabled(ListBox1->currentRow() >= 0 && ListBox1->currentItem() &&
                            ListBox1->currentItem()->isSelected());
}

void TZQFindForm::DownButtonClick()
{
    const TFindConditionResult r = buildCondition();
    if (!r.Ok)
        return;
    // Read after buildCondition, which may have set the relation for a "BF" field; read earlier,
    // the line could show a relation that differs from the piece.
    const QString caption = ComboBox1->currentText();
    const QString relation = ComboBox2->currentText();
    // The first condition carries no connector. Later ones store it at their front, so pieces A
    // and B joined by "并且" are kept as A and FindAndPiece + B.
    if (Pieces.isEmpty()) {
        Pieces.append(r.Piece);
        ListBox1->addItem(FindConditionLine({}, caption, relation, r.RelationLocked, r.Value));
    } else if (AndButton->isChecked()) {
        Pieces.append(FindAndPiece + r.Piece);
        ListBox1->addItem(FindConditionLine(FindAndLine, caption, relation, r.RelationLocked, r.Value));
    } else if (OrButton->isChecked()) {
        Pieces.append(FindOrPiece + r.Piece);
        ListBox1->addItem(FindConditionLine(FindOrLine, caption, relation, r.RelationLocked, r.Value));
    } else {
        MessageWarn(QStringLiteral("必须有一个查找逻辑"));
        AndButton->setFocus();
        return;
    }
    SureButton->setEnabled(ListBox1->count() > 0);
}

void TZQFindForm::ClearButtonClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= ListBox1->count())
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete ListBox1->takeItem(row);
    if (row < Pieces.size())
        Pieces.removeAt(row);
    // Taking the item can move the current row and run SelectItem. Disabling the button afterwards
    // makes the user select a line again before the next removal.
    ClearButton->setEnabled(false);
    if (ListBox1->count() == 0) {
        SureButton->setEnabled(false);
        return;
    }
    // If the first line was removed, the next one moves up with its connector still in front, and
    // the text is adjusted at once. The matching piece keeps its connector until SureButtonClick.
    ListBox1->item(0)->setText(FindLineAsFirst(ListBox1->item(0)->text()));
    SureButton->setEnabled(true);
}

void TZQFindForm::SureButtonClick()
{
    // An earlier show may have ended with all data chosen, and that flag must not survive into
    // this result.
    AllData = false;
    if (Pieces.isEmpty()) {
        MessageWarn(QStringLiteral("没有查找表达式"));
        ComboBox1->setFocus();
        return;
    }
    // After a removal the leading piece can still begin with its connector, which would have
    // nothing before it to join.
    Pieces[0] = FindPieceAsFirst(Pieces[0]);
    setModalResult(ui::mrOk);
}

void TZQFindForm::AllDataButtonClick()
{
    Pieces.clear();
    ListBox1->clear();
    AllData = true;
    setModalResult(ui::mrOk);
}

void TZQFindForm::CloseButtonClick()
{
    setModalResult(ui::mrCancel);
}

// Reload has to be set along with emptying the lists, or the next FormShow would leave them empty.
void TZQFindForm::ClearAll()
{
    Reload = true;
    ComboBox1->clear();
    ComboBox2->clear();
    ComboBox3->clear();
    clearValueBoxes();
    ListBox1->clear();
    Pieces.clear();
    SureButton->setEnabled(false);
    ClearButton->setEnabled(false);
}

// ---- TFindFormDialog ------------------------------------------------------------------------------

TFindFormDialog::TFindFormDialog(QObject *owner)
    : TFindDialogBase(owner, new TZQFindForm(qobject_cast<QWidget *>(owner)))
{
    m_form = static_cast<TZQFindForm *>(baseForm());
}

// Also drops the conditions collected so far, since they were built from the previous fields.
void TFindFormDialog::SetFieldsData(const TFieldsDataArray &fields)
{
    m_form->Reload = true;
    Clear();
    m_form->FieldsData = fields;
}

// Filling the lists here clears Reload, so the FormShow that comes with the modal show does not
// wipe the preset choices. FieldIndex counts entries of the field list, where fields without a
// name or kind are missing, and -1 leaves the choice as it is.
bool TFindFormDialog::Execute()
{
    prepareShow();
    if (FieldIndex != -1) {
        // Before the first show the lists are still to be filled.
        if (m_form->Reload)
            m_form->FormShow();
        m_form->ComboBox1->setCurrentIndex(FieldIndex);
        m_form->ComboBox3->clear();
        m_form->clearValueBoxes();
    }
    if (ConnectionIndex != -1) {
        if (m_form->Reload)
            m_form->FormShow();
        m_form->ComboBox2->setCurrentIndex(ConnectionIndex);
    }
    return showForm(m_form->AllDataButton);
}

// Refers to the form's own list, so later edits show through it and it must not be used after the
// dialog is gone.
const QStringList &TFindFormDialog::Conditions() const
{
    return m_form->Pieces;
}

QString TFindFormDialog::ConditionText() const
{
    QString text;
    for (const QString &line : m_form->ListBox1->items())
        text += line;
    return text;
}

void TFindFormDialog::Clear()
{
    m_form->ClearAll();
}

// The calendar is tried first and ends the step for its kinds. A "BF" field is unlocked before the
// picker opens, because the lock belonged to the earlier pick and buildCondition sets it anew.
void TFindFormDialog::DateButtonClick()
{
    if (m_form->pickDate(Color, TLanguage::GB))
        return;
    const QString kind = m_form->FindKind;
    if (!FindKindUsesPicker(kind, TFindBuilder::Multi))
        return;
    if (kind == QLatin1String("BF"))
        m_form->setRelationLocked(false);
    m_form->pickWithWindow(PopupWindow);
}
