/*
 * Edits the margins, paper and page size of a report control that it does not create itself.
 * LoadFromControl must run after ReportControl is set and before the buttons are used: it fills
 * the boxes, takes the snapshot that CancelClick puts back and passes the paper to the printer
 * mode. SetupClick changes the control at once, while the margins wait in the boxes until OkClick.
 * Cancelling therefore has paper and page size to undo, but no margins.
 */
#include "reports/MarginkFormUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/ZQFun.h"
#include "platform/print/Printer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "reports/ReportControl.h"
#include "reports/SetPrintPaperFormUnit.h"

#include <QSpinBox>
#include <cmath>

namespace {

// Template pixels per millimetre across and down.
constexpr double PxPerMmX = 3.6095238;
// A sheet of 210 by 297 mm comes to 758 by 1037 pixels; the two scales differ, so across and down
// must not be swapped.
constexpr double PxPerMmY = 3.49158249158;

// Rounds to the nearest whole: 210 * 3.6095238 is 757.999998, which a plain cast would cut to 757.
int roundOf(double v) { return int(std::lround(v)); }

} // namespace

// The base constructor throws, so constructing without the tag never yields a dialog.
TMarginkForm::TMarginkForm(QWidget *owner) : TPelwinForm(owner) {}

TMarginkForm::TMarginkForm(QWidget *owner, TPelwinCreate tag) : TPelwinForm(owner, tag) { build(); }

void TMarginkForm::build()
{
    setObjectName(QStringLiteral("MarginkForm"));
    setCaption(QStringLiteral("报表属性设置"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(300, 196);
    GroupBox1 = new ui::GroupBox(this, QStringLiteral("报表属性设置"));
    ui::setName(GroupBox1, QStringLiteral("GroupBox1"));
    ui::setBounds(GroupBox1, 8, 8, 284, 140);
    auto spin = [&](const QString &caption, const QString &name, int left, int top) {
        auto *label = new ui::Label(GroupBox1, caption);
        ui::setBounds(label, left, top + 3, 56, 18);
        auto *edit = new QSpinBox(GroupBox1);
        edit->setObjectName(name);
        // Whole millimetres; the dialog sets no limits of its own.
        edit->setRange(-99999, 99999);
        ui::setBounds(edit, left + 58, top, 70, 24);
        return edit;
    };
    LeftEdit = spin(QStringLiteral("左边距:"), QStringLiteral("LeftEdit"), 8, 24);
    TopEdit = spin(QStringLiteral("上边距:"), QStringLiteral("TopEdit"), 144, 24);
    RightEdit = spin(QStringLiteral("右边距:"), QStringLiteral("RightEdit"), 8, 60);
    BottomEdit = spin(QStringLiteral("下边距:"), QStringLiteral("BottomEdit"), 144, 60);
    setTabOrder(LeftEdit, TopEdit);
    setTabOrder(TopEdit, RightEdit);
    setTabOrder(RightEdit, BottomEdit);
    auto *paper = new ui::Label(GroupBox1, QStringLiteral("打印纸:"));
    ui::setBounds(paper, 8, 102, 56, 18);
    SetupButton = new ui::SpeedButton(GroupBox1, QStringLiteral("Setup"));
    ui::setName(SetupButton, QStringLiteral("SetupButton"));
    ui::setBounds(SetupButton, 66, 98, 70, 24);
    SetupButton->OnClick = [this](QObject *) { SetupClick(); };
    auto *unit = new ui::Label(GroupBox1, QStringLiteral("单位:毫米"));
    ui::setBounds(unit, 160, 102, 100, 18);
    OkButton = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(OkButton, QStringLiteral("OkButton"));
    ui::setBounds(OkButton, 120, 160, 80, 26);
    OkButton->setDefault(true);
    OkButton->OnClick = [this](QObject *) { OkClick(); };
    CancelButton = new ui::Button(this, QStringLiteral("取消"));
    ui::setName(CancelButton, QStringLiteral("CancelButton"));
    ui::setBounds(CancelButton, 210, 160, 80, 26);
    CancelButton->setCancel(true);
    CancelButton->OnClick = [this](QObject *) { CancelClick(); };
}

void TMarginkForm::zoomToWindow()
{
    // The callback is optional; testing it here spares the callers a test of their own.
    if (ZoomToWindow)
        ZoomToWindow();
}

void TMarginkForm::LoadFromControl()
{
    TReportControl *rc = ReportControl;
    int l, t, r, b;
    rc->GetMargins(l, t, r, b);
    LeftEdit->setValue(l);
    TopEdit->setValue(t);
    RightEdit->setValue(r);
    BottomEdit->setValue(b);
    // What CancelClick puts back. It is taken here and not in SetupClick, so several set-ups in a
    // row still return to the state before the first.
    m_paperSize = rc->PaperSize;
    m_orientation = rc->PaperOrientation;
    m_paperLength = rc->PaperLength;
    m_paperWidth = rc->PaperWidth;
    m_pageWidth = rc->PageWidth();
    m_pageHeight = rc->PageHeight();
    print::DevMode *mode = print::LockPrinterDevMode();
    mode->paperSize = rc->PaperSize;
    mode->orientation = rc->PaperOrientation;
    mode->fields |= print::DmPaperSize | print::DmOrientation;
    mode->paperLength = rc->PaperLength;
    mode->paperWidth = rc->PaperWidth;
    print::UnlockPrinterDevMode();
    // The custom-size dialog proposes these; they start from the current page and follow each
    // confirmed custom size.
    m_customWidth = m_pageWidth;
    m_customHeight = m_pageHeight;
}

void TMarginkForm::SetupClick()
{
    TReportControl *rc = ReportControl;
    // 1 is a custom size and 2 a standard one; another answer matches neither branch and changes
    // nothing.
    const int choice = ChooseQueryOption2(QStringLiteral("设置自定义纸张大小"), QStringLiteral("设置标准纸张大小"),
                                          QStringLiteral("设置选择窗口"));
    if (choice == 1) {
        auto *paper = ui::createForm<TSetPrintPaperForm>(this);
        // Frees the paper dialog on every way out of this branch: the early return, the normal end
        // and an exception.
        struct Free {
            TSetPrintPaperForm *f;
            ~Free() { f->free(); }
        } freeForm{paper};
        paper->WidthEdit->setText(QString::number(roundOf(m_customWidth / PxPerMmX)));
        paper->HeightEdit->setText(QString::number(roundOf(m_customHeight / PxPerMmY)));
        if (paper->showModal() != ui::mrOk)
            return;
        // Sizes pass through the dialog as whole millimetres: a page 760 pixels wide shows as 211
        // and, confirmed unchanged, becomes 762.
        m_customWidth = roundOf(StrToMoney(paper->WidthEdit->text()) * PxPerMmX);
        m_customHeight = roundOf(StrToMoney(paper->HeightEdit->text()) * PxPerMmY);
        rc->SetPageSizePx(m_customWidth, m_customHeight);
        zoomToWindow();
        rc->PaperSize = print::PaperUser;
        rc->PaperOrientation = 1;
        const print::DevMode &mode = print::Printer::instance().devMode();
        rc->PaperLength = mode.paperLength;
        rc->PaperWidth = mode.paperWidth;
    } else if (choice == 2) {
        ui::PrinterRequest request;
        request.kind = ui::PrinterRequest::PageSetup;
        request.owner = this;
        request.printer = &print::Printer::instance().qprinter();
        // Leaves before anything is copied, so a dismissed dialog changes neither the control nor
        // the page size.
        if (!ui::interaction().printerDialog(request))
            return;
        // Must precede the reading of devMode() below, which is to give the paper just chosen.
        print::Printer::instance().takeFromQPrinter();
        const print::DevMode &mode = print::Printer::instance().devMode();
        rc->PaperSize = mode.paperSize;
        rc->PaperOrientation = mode.orientation;
        rc->PaperLength = mode.paperLength;
        rc->PaperWidth = mode.paperWidth;
        rc->RememberedPageWidth = 0;
        rc->UpdatePageSize();
        zoomToWindow();
    }
}

void TMarginkForm::OkClick()
{
    // Only the margins are left to write; paper and page size went into the control in SetupClick.
    ReportControl->SetMargins(LeftEdit->value(), TopEdit->value(), RightEdit->value(), BottomEdit->value());
    setModalResult(ui::mrOk);
}

void TMarginkForm::CancelClick()
{
    // The paper and page size the table had come back, whatever the set-up changed.
    TReportControl *rc = ReportControl;
    rc->PaperSize = m_paperSize;
    rc->PaperOrientation = m_orientation;
    rc->PaperLength = m_paperLength;
    rc->PaperWidth = m_paperWidth;
    // With a saved length of 0 the printer mode is left alone; the control's own fields are
    // restored either way.
    if (m_paperLength != 0) {
        print::DevMode *mode = print::LockPrinterDevMode();
        mode->paperSize = m_paperSize;
        mode->orientation = m_orientation;
        mode->paperLength = m_paperLength;
        mode->paperWidth = m_paperWidth;
        print::UnlockPrinterDevMode();
    }
    // Sets the saved pixels directly instead of deriving the page from the paper, so a custom page
    // gets its own numbers back.
    rc->SetPageSizePx(m_pageWidth, m_pageHeight);
    zoomToWindow();
    setModalResult(ui::mrCancel);
}
