/*
 * Edits the margins and paper of a report template held in a file or a byte array.
 * LoadMarginValues reads the template into a hidden report control, fills the spin boxes and
 * passes the paper to the printer mode; OkClick carries the changes into the control and writes
 * the template back to its source. The source must be set before loading, as the CreateMarginForm
 * functions do. The template is written only on OK, but the printer mode changes as soon as the
 * dialog loads.
 */
#include "reports/MarginFormUnit.h"

#include "platform/core/Exceptions.h"
#include "platform/print/Printer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "reports/ReportControl.h"

#include <QSpinBox>

TPelwinForm::TPelwinForm(QWidget *owner) : ui::Form(owner)
{
    // The ui::Form base is already built here; the language destroys it as the exception leaves,
    // so the owner keeps no half-made form.
    throw core::Error(QStringLiteral("不允许调用该方法"));
}

TPelwinForm::TPelwinForm(QWidget *owner, TPelwinCreate) : ui::Form(owner) {}

// The base constructor throws, so this body is never reached and build() does not run.
TMarginForm::TMarginForm(QWidget *owner) : TPelwinForm(owner) {}

TMarginForm::TMarginForm(QWidget *owner, TPelwinCreate tag) : TPelwinForm(owner, tag) { build(); }

void TMarginForm::build()
{
    setObjectName(QStringLiteral("MarginForm"));
    setCaption(QStringLiteral("报表属性设置"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(300, 196);
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("输入参数"));
    ui::setBounds(GroupBox1, 8, 8, 284, 140);
    auto spin = [&](const QString &caption, int left, int top) {
        auto *label = new ui::Label(GroupBox1, caption);
        ui::setBounds(label, left, top + 3, 56, 18);
        auto *edit = new QSpinBox(GroupBox1);
        // A spin box starts with a range of 0 to 99; a margin outside it would be clamped on
        // loading and saved changed.
        edit->setRange(-99999, 99999);
        ui::setBounds(edit, left + 58, top, 70, 24);
        return edit;
    };
    TopEdit = spin(QStringLiteral("上边距:"), 8, 24);
    BottomEdit = spin(QStringLiteral("下边距:"), 144, 24);
    LeftEdit = spin(QStringLiteral("左边距:"), 8, 60);
    RightEdit = spin(QStringLiteral("右边距:"), 144, 60);
    setTabOrder(TopEdit, BottomEdit);
    setTabOrder(BottomEdit, LeftEdit);
    setTabOrder(LeftEdit, RightEdit);
    auto *paper = new ui::Label(GroupBox1, QStringLiteral("打印纸:"));
    ui::setBounds(paper, 8, 102, 56, 18);
    SetupButton = new ui::SpeedButton(GroupBox1, QStringLiteral("Setup"));
    SetupButton->setFlat(true);
    ui::setBounds(SetupButton, 66, 98, 70, 24);
    SetupButton->OnClick = [this](QObject *) { SetupClick(); };
    auto *unit = new ui::Label(GroupBox1, QStringLiteral("单位:毫米"));
    ui::setBounds(unit, 160, 102, 100, 18);
    OkButton = new ui::Button(this, QStringLiteral("确定"));
    ui::setBounds(OkButton, 120, 160, 80, 26);
    OkButton->setDefault(true);
    OkButton->OnClick = [this](QObject *) { OkClick(); };
    CancelButton = new ui::Button(this, QStringLiteral("取消"));
    ui::setBounds(CancelButton, 210, 160, 80, 26);
    CancelButton->setCancel(true);
    CancelButton->OnClick = [this](QObject *) { CancelClick(); };
    ReportControl1 = new TReportControl(this);
    ReportControl1->SetVantorEdit(false);
    ReportControl1->hide();
}

void TMarginForm::LoadMarginValues()
{
    m_result = false;
    // A file takes precedence over a stream. With neither source, the boxes show the margins the
    // control has by itself.
    if (FromFile)
        ReportControl1->LoadTemplateFile(FileName);
    else if (FromStream && Stream)
        ReportControl1->ReadTemplate(*Stream, 0);
    int l, t, r, b;
    ReportControl1->GetMargins(l, t, r, b);
    LeftEdit->setValue(l);
    TopEdit->setValue(t);
    RightEdit->setValue(r);
    BottomEdit->setValue(b);
    // Hands the template's paper to the printer mode; fields is OR-ed so that flags already set
    // there survive. The lock is paired with the unlock below.
    print::DevMode *mode = print::LockPrinterDevMode();
    mode->paperSize = ReportControl1->PaperSize;
    mode->orientation = ReportControl1->PaperOrientation;
    mode->fields |= print::DmPaperSize | print::DmOrientation;
    mode->paperLength = ReportControl1->PaperLength;
    mode->paperWidth = ReportControl1->PaperWidth;
    print::UnlockPrinterDevMode();
}

void TMarginForm::SetupClick()
{
    ui::PrinterRequest request;
    request.kind = ui::PrinterRequest::PageSetup;
    request.owner = this;
    request.printer = &print::Printer::instance().qprinter();
    m_result = ui::interaction().printerDialog(request);
    if (m_result) {
        // Carries the dialog's choice into the DevMode that OkClick reads; m_paperChanged tells
        // OkClick to take it.
        print::Printer::instance().takeFromQPrinter();
        m_paperChanged = true;
    }
}

void TMarginForm::OkClick()
{
    TReportControl *rc = ReportControl1;
    // Without a confirmed set-up the control keeps the paper it loaded, whatever the printer mode
    // holds by now.
    if (m_paperChanged) {
        // The paper chosen in the set-up stays with the template.
        const print::DevMode &mode = print::Printer::instance().devMode();
        rc->PaperSize = mode.paperSize;
        rc->PaperOrientation = mode.orientation;
        rc->PaperLength = mode.paperLength;
        rc->PaperWidth = mode.paperWidth;
    }
    rc->RememberedPageWidth = 0;
    rc->UpdatePageSize();
    rc->SetMargins(LeftEdit->value(), TopEdit->value(), RightEdit->value(), BottomEdit->value());
    if (FromFile)
        rc->SaveTemplateFile(FileName);
    else if (FromStream && Stream)
        *Stream = rc->TemplateBytes();
    // Comes after the saving; emptied earlier, the table would be missing from the template
    // written.
    rc->ClearTable();
    m_result = true;
    setModalResult(ui::mrOk);
}

void TMarginForm::CancelClick()
{
    m_result = false;
    setModalResult(ui::mrCancel);
}

TMarginForm *CreateMarginForm(QWidget *owner, const QString &fileName)
{
    auto *form = ui::createForm<TMarginForm>(owner, TPelwinCreate{});
    form->FromFile = true;
    form->FileName = fileName;
    // A failed load must not leave a half-filled form with the owner: the form is deleted and the
    // caller gets the same exception.
    try {
        form->LoadMarginValues();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

TMarginForm *CreateMarginForm(QWidget *owner, QByteArray *stream)
{
    auto *form = ui::createForm<TMarginForm>(owner, TPelwinCreate{});
    form->FromStream = true;
    // Only the pointer is kept: the array must outlive the form's use, since OkClick replaces its
    // contents. A null pointer skips both reading and writing.
    form->Stream = stream;
    form->LoadMarginValues();
    return form;
}
