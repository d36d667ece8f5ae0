/*
 * Lets the user build a single search condition in a modal window. Execute refills the lists after
 * new fields were set, preselects the default column and relation while no column is chosen, and
 * shows the form. The form's handlers leave the outcome in AllData and Condition and end the
 * showing through the modal result; the owner then reads the piece with Condition().
 */
#include "lib/FindSimpleFormUnit.h"

#include "lib/FindDatePick.h"

// ---- TZQFindSimpleForm ----------------------------------------------------------------------------

TZQFindSimpleForm::TZQFindSimpleForm(QWidget *owner) : TFindFormBase(owner, TFindBuilder::Simple, 137)
{
    setObjectName(QStringLiteral("ZQFindSimpleForm"));
    const auto button = [this](const QString &name, const QString &caption, int left) {
        auto *b = new ui::Button(this, caption);
        ui::setName(b, name);
        ui::setBounds(b, left, 80, 90, 28);
        return b;
    };
    SureButton = button(QStringLiteral("SureButton"), QStringLiteral("确认[F3]"), 60);
    AllDataButton = button(QStringLiteral("AllDataButton"), QStringLiteral("全部数据"), 168);
    CloseButton = button(QStringLiteral("CloseButton"), QStringLiteral("关闭[F12]"), 276);
    SureButton->OnClick = [this](QObject *) { SureButtonClick(); };
    AllDataButton->OnClick = [this](QObject *) { AllDataButtonClick(); };
    CloseButton->OnClick = [this](QObject *) { CloseButtonClick(); };
}

void TZQFindSimpleForm::FormKeyDown(int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) {
        key = 0;
        SureButton->performClick();
    } else if (key == Qt::Key_F12) {
        key = 0;
        setModalResult(ui::mrCancel);
    }
}

void TZQFindSimpleForm::SureButtonClick()
{
    AllData = false;
    // When no condition can be built, the form stays open and Condition keeps its former piece.
    const TFindConditionResult r = buildCondition();
    if (!r.Ok)
        return;
    Condition = r.Piece;
    setModalResult(ui::mrOk);
}

void TZQFindSimpleForm::AllDataButtonClick()
{
    // Condition is not emptied here and may still hold an earlier piece; AllData tells the two
    // outcomes apart.
    AllData = true;
    setModalResult(ui::mrOk);
}

void TZQFindSimpleForm::CloseButtonClick()
{
    setModalResult(ui::mrCancel);
}

// ---- TFindSimpleFormDialog ------------------------------------------------------------------------

TFindSimpleFormDialog::TFindSimpleFormDialog(QObject *owner)
    : TFindDialogBase(owner, new TZQFindSimpleForm(qobject_cast<QWidget *>(owner)))
{
    m_form = static_cast<TZQFindSimpleForm *>(baseForm());
}

void TFindSimpleFormDialog::SetFieldsData(const TFieldsDataArray &fields)
{
    // Marks the lists as stale; the refill itself waits for Execute, so several calls before one
    // showing cost one refill.
    m_form->Reload = true;
    m_form->FieldsData = fields;
}

bool TFindSimpleFormDialog::Execute()
{
    prepareShow();
    if (m_form->Reload)
        m_form->FormShow();
    // A field chosen at an earlier showing is kept.
    if (m_form->ComboBox1->currentIndex() < 0) {
        // -1 means no default. ComboBox3 and the value boxes are emptied so that leftovers do not
        // join the newly set column.
        if (FieldIndex != -1) {
            m_form->ComboBox1->setCurrentIndex(FieldIndex);
            m_form->ComboBox3->clear();
            m_form->clearValueBoxes();
        }
        if (ConnectionIndex != -1)
            m_form->ComboBox2->setCurrentIndex(ConnectionIndex);
    }
    m_form->setFont(FindLanguageFont(Language));
    return showForm(m_form->AllDataButton);
}

QString TFindSimpleFormDialog::Condition() const
{
    return m_form->Condition;
}

void TFindSimpleFormDialog::DateButtonClick()
{
    // A date column is finished here; other columns go on to the picker window if their kind uses
    // one.
    if (m_form->pickDate(Color, Language))
        return;
    const QString kind = m_form->FindKind;
    if (!FindKindUsesPicker(kind, TFindBuilder::Simple))
        return;
    m_form->pickWithWindow(PopupWindow);
}
