/*
 * Wraps concrete dialogs in small adapter objects, so that lower layers can open them through
 * abstract interfaces without including the form headers. RegisterComponentServices hands those
 * layers an edit-kind reader and factories, and a static object runs it while the program loads.
 * Each adapter creates its form in the constructor, exposes it as a QDialog for the caller to run,
 * then reads the result from the form's own members. These accessors dereference the form, so they
 * need it to be still alive.
 */
#include "components/ComponentServicesUnit.h"

#include "components/FindStatusFormUnit.h"
#include "components/SelectFormUnit.h"
#include "components/SelectItemQueryFormUnit.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ShowPictureFormUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

TArchiveTypePickerForm::TArchiveTypePickerForm(QWidget *owner)
    : m_form(ui::createForm<TSelectArchivesTypeForm>(owner))
{
}

// If the owner has already destroyed the form, the QPointer is null and the delete does nothing;
// otherwise the form goes with its picker.
TArchiveTypePickerForm::~TArchiveTypePickerForm() { delete m_form; }
QDialog *TArchiveTypePickerForm::PickerDialog() { return m_form; }
QString TArchiveTypePickerForm::ChosenTypeId() const { return m_form->TypeId; }
QString TArchiveTypePickerForm::ChosenTypeName() const { return m_form->TypeName; }

TLendStatusPickerForm::TLendStatusPickerForm(QWidget *owner)
    : m_form(ui::createForm<TFindStatusForm>(owner))
{
}

TLendStatusPickerForm::~TLendStatusPickerForm() { delete m_form; }
QDialog *TLendStatusPickerForm::PickerDialog() { return m_form; }
// Empty until the user picks a status, because the combo box starts with no item selected.
QString TLendStatusPickerForm::ChosenStatus() const { return m_form->ZQComboBox1->text().trimmed(); }

TPictureViewerForm::TPictureViewerForm(QWidget *owner) : m_form(ui::createForm<TShowPictureForm>(owner)) {}
TPictureViewerForm::~TPictureViewerForm() { delete m_form; }
QDialog *TPictureViewerForm::ViewerDialog() { return m_form; }
bool TPictureViewerForm::ShowPicture(const QString &filePath, const QString &title)
{
    return m_form->ShowPicture(filePath, title);
}

// Both kinds fit one pointer because the form with the second button derives from the plain one;
// any kind other than WithClose gets the plain form.
TOptionChooserForm::TOptionChooserForm(TOptionChooserKind kind, QWidget *owner)
    : m_form(kind == TOptionChooserKind::WithClose ? ui::createForm<TSelectItemQueryForm>(owner)
                                                   : ui::createForm<TSelectItemForm>(owner))
{
}

TOptionChooserForm::~TOptionChooserForm() { delete m_form; }
QDialog *TOptionChooserForm::ChooserDialog() { return m_form; }
ui::RadioGroup *TOptionChooserForm::Options() { return m_form->RadioGroup; }
int TOptionChooserForm::ChosenItem() const { return m_form->ItemNo; }

void TOptionChooserForm::SetHeights(int clientHeight, int groupHeight)
{
    // A long list gets at least the room its options need in the font on screen, so that no
    // option is drawn over the next.
    const int extra = qMax(0, m_form->RadioGroup->minimumSizeHint().height() - groupHeight);
    // Dialog and group grow by the same amount, keeping the space below the group. With heights
    // 180 and 100 and a size hint of 130, extra is 30, giving 210 and 130, with the buttons at y
    // 174.
    clientHeight += extra;
    groupHeight += extra;
    m_form->setClientSize(m_form->width(), clientHeight);
    m_form->RadioGroup->resize(m_form->RadioGroup->width(), groupHeight);
    m_form->Button1->move(m_form->Button1->x(), clientHeight - 36);
    // Only the WithClose form has Button2; for the plain form the cast yields null and the move is
    // skipped.
    if (auto *withClose = qobject_cast<TSelectItemQueryForm *>(m_form.data()))
        withClose->Button2->move(withClose->Button2->x(), clientHeight - 36);
}

TRowPickerForm::TRowPickerForm(QWidget *owner) : m_form(ui::createForm<TSelectForm>(owner)) {}
TRowPickerForm::~TRowPickerForm() { delete m_form; }
QDialog *TRowPickerForm::PickerDialog() { return m_form; }
// The query belongs to the form, so the reference must not outlive it.
db::Query &TRowPickerForm::PickerQuery() { return *m_form->Query_Select; }
void TRowPickerForm::SetGridColor(ui::Color color) { ui::setWidgetColor(m_form->DBGrid, color); }

namespace {
// Whoever links the component layer has its services from the start; the programs call
// RegisterComponentServices again first thing, which changes nothing.
struct RegisteredAtLoad {
    RegisteredAtLoad() { RegisterComponentServices(); }
} registeredAtLoad;
} // namespace

void RegisterComponentServices()
{
    // Returns 0 for a null object or one outside the edit family. The dynamic_cast can cross from
    // QObject to a base class that is not itself a QObject.
    SetEditTypeReader([](const QObject *o) {
        auto *f = dynamic_cast<const TZQEditFamily *>(o);
        return f ? int(f->EditType) : 0;
    });
    // The factories pass no owner, so the form is freed by the adapter's destructor when the
    // caller drops the unique_ptr.
    SetLendStatusPickerFactory([] { return std::make_unique<TLendStatusPickerForm>(); });
    SetPictureViewerFactory([] { return std::make_unique<TPictureViewerForm>(); });
    SetOptionChooserFactory([](TOptionChooserKind kind) { return std::make_unique<TOptionChooserForm>(kind); });
    SetRowPickerFactory([] { return std::make_unique<TRowPickerForm>(); });
}
