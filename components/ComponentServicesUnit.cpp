#include "components/ComponentServicesUnit.h"

#include "components/FindStatusFormUnit.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ShowPictureFormUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/ui/Form.h"

TArchiveTypePickerForm::TArchiveTypePickerForm(QWidget *owner)
    : m_form(ui::createForm<TSelectArchivesTypeForm>(owner))
{
}

TArchiveTypePickerForm::~TArchiveTypePickerForm() { delete m_form; }
QDialog *TArchiveTypePickerForm::PickerDialog() { return m_form; }
QString TArchiveTypePickerForm::ChosenTypeId() const { return m_form->TypeId; }
QString TArchiveTypePickerForm::ChosenTypeName() const { return m_form->TypeName; }
TSelectArchivesTypeForm *TArchiveTypePickerForm::Form() const { return m_form.data(); }

TLendStatusPickerForm::TLendStatusPickerForm(QWidget *owner)
    : m_form(ui::createForm<TFindStatusForm>(owner))
{
}

TLendStatusPickerForm::~TLendStatusPickerForm() { delete m_form; }
QDialog *TLendStatusPickerForm::PickerDialog() { return m_form; }
QString TLendStatusPickerForm::ChosenStatus() const { return m_form->ZQComboBox1->text().trimmed(); }

TPictureViewerForm::TPictureViewerForm(QWidget *owner) : m_form(ui::createForm<TShowPictureForm>(owner)) {}
TPictureViewerForm::~TPictureViewerForm() { delete m_form; }
QDialog *TPictureViewerForm::ViewerDialog() { return m_form; }
bool TPictureViewerForm::ShowPicture(const QString &filePath, const QString &title)
{
    return m_form->ShowPicture(filePath, title);
}

void RegisterComponentServices()
{
    SetEditTypeReader([](const QObject *o) {
        auto *f = dynamic_cast<const TZQEditFamily *>(o);
        return f ? int(f->EditType) : 0;
    });
    SetLendStatusPickerFactory([] { return std::make_unique<TLendStatusPickerForm>(); });
    SetPictureViewerFactory([] { return std::make_unique<TPictureViewerForm>(); });
}
