#pragma once
// What the component layer lends the layers below it: how an edit tells its kind to the
// input-method setting, and the pick and viewer dialogs the category conditions open. Each
// program calls RegisterComponentServices once at start-up.

#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/PickListUnit.h"

#include <QPointer>
#include <memory>

class TSelectArchivesTypeForm;
class TFindStatusForm;
class TShowPictureForm;
class TSelectItemForm;
class TSelectForm;
class QWidget;

// The archive-category picker dialog behind the condition unit's interface. The dialog lives
// as long as the picker (callers keep one per window).
class TArchiveTypePickerForm : public TArchiveTypePicker {
public:
    explicit TArchiveTypePickerForm(QWidget *owner = nullptr);
    ~TArchiveTypePickerForm() override;
    QDialog *PickerDialog() override;
    QString ChosenTypeId() const override;
    QString ChosenTypeName() const override;
private:
    QPointer<TSelectArchivesTypeForm> m_form;   // the owner may free it first
};

class TLendStatusPickerForm : public TLendStatusPicker {
public:
    explicit TLendStatusPickerForm(QWidget *owner = nullptr);
    ~TLendStatusPickerForm() override;
    QDialog *PickerDialog() override;
    QString ChosenStatus() const override;
private:
    QPointer<TFindStatusForm> m_form;   // the owner may free it first
};

class TPictureViewerForm : public TPictureViewer {
public:
    explicit TPictureViewerForm(QWidget *owner = nullptr);
    ~TPictureViewerForm() override;
    QDialog *ViewerDialog() override;
    bool ShowPicture(const QString &filePath, const QString &title) override;
private:
    QPointer<TShowPictureForm> m_form;   // the owner may free it first
};

// The option dialogs behind the chooser interface of the function library: TSelectItemForm
// (only "确定") or TSelectItemQueryForm (with "关闭").
class TOptionChooserForm : public TOptionChooser {
public:
    explicit TOptionChooserForm(TOptionChooserKind kind, QWidget *owner = nullptr);
    ~TOptionChooserForm() override;
    QDialog *ChooserDialog() override;
    ui::RadioGroup *Options() override;
    int ChosenItem() const override;
    void SetHeights(int clientHeight, int groupHeight) override;
private:
    QPointer<TSelectItemForm> m_form;   // the owner may free it first
};

// The row picker of the pick lists: TSelectForm.
class TRowPickerForm : public TRowPicker {
public:
    explicit TRowPickerForm(QWidget *owner = nullptr);
    ~TRowPickerForm() override;
    QDialog *PickerDialog() override;
    db::Query &PickerQuery() override;
    void SetGridColor(ui::Color color) override;
private:
    QPointer<TSelectForm> m_form;   // the owner may free it first
};

// Registers the edit-kind reader of SetControlsImeName and the factories of the lending-status
// picker, the picture viewer, the option choosers and the row picker of the pick lists.
void RegisterComponentServices();
