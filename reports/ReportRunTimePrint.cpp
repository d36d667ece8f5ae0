// Printing, preview and the run-time page set-up of the report run time.

#include "reports/ReportRunTimeUnit.h"

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/print/Printer.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"
#include "reports/MarginFormUnit.h"
#include "reports/PreviewFormUnit.h"
#include "reports/ReportControl.h"
#include "reports/REPmessFormUnit.h"

#include <QBuffer>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {

// The two factors turn page pixels back into millimetres, each axis with its own: a page 758
// pixels wide gives 210 mm, and one 1037 pixels high gives 297 mm.
constexpr double PxPerMmX = 3.6095238;
constexpr double PxPerMmY = 3.49158249158;

// nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives
// 4.
int roundEven(double v) { return int(std::nearbyint(v)); }

const QString GeneralError = QStringLiteral("形成报表时发生错误，请检查各项参数与模板设置等是否正确");

} // namespace

// Runs from the catch blocks of printing and preview. The notice may still be on screen there,
// because buildAll hides it only after its second pass has succeeded.
void TReportRunTime::generalError()
{
    MessageWarn(GeneralError);
    if (m_notice)
        m_notice->hide();
    FreeRegistrations();
}

TPreviewForm *TReportRunTime::PreviewFormOf() const { return m_previewForm; }

bool TReportRunTime::bindAndCheckPrinter()
{
    // With no alias registered, the data lines are run again, which also opens the queries that
    // are closed. Bindings that already exist are used as they are.
    if (m_dataSets.isEmpty())
        for (const QString &line : m_setData)
            ParseSetDataLine(line, false, true);
    if (print::PrinterAvailable())
        return true;
    ui::messageBox(OwnerWindow, QStringLiteral("未安装打印机"), QStringLiteral("警告"), ui::MessageIcon::Warning);
    FreeRegistrations();
    return false;
}

// Returns with the printer's DevMode still locked, so the caller must unlock it. It has to run
// after the pages are built, because in OnePageMode WritePage changes the page height that is read
// here.
void TReportRunTime::applyPaperToPrinter()
{
    print::DevMode *mode = print::LockPrinterDevMode();
    mode->paperSize = m_settings.paperSize;
    mode->orientation = m_settings.orientation;
    mode->fields |= print::DmPaperSize | print::DmOrientation;
    qint32 length = m_settings.paperLength, width = m_settings.paperWidth;
    if (m_settings.paperSize == print::PaperUser || OnePageMode) {
        if (m_settings.paperSize == print::PaperUser)
            mode->orientation = 1;
        // The size comes from the page pixels here, not from the stored paper size, in tenths of a
        // millimetre: 1037 pixels make 297 mm and so 2970.
        length = roundEven(m_settings.pageHeight / PxPerMmY * 10);
        width = roundEven(m_settings.pageWidth / PxPerMmX * 10);
        if (OnePageMode) {
            mode->fields |= print::DmPaperLength | print::DmDefaultSource;
            mode->defaultSource = print::SourceManual;
        }
    }
    mode->paperLength = length;
    mode->paperWidth = width;
    mode->fields |= print::DmPaperLength | print::DmPaperWidth;
    print::Printer::instance().applyDevMode();
}

void TReportRunTime::PrintReport(bool direct)
{
    ClearPages();
    m_rowNo = 1;
    // Unlocks on every way out, early returns included. It lives outside the try block, so after
    // an exception generalError runs first and the unlock follows.
    struct Unlock {
        bool locked = false;
        ~Unlock()
        {
            if (locked)
                print::UnlockPrinterDevMode();
        }
    } unlock;
    try {
        if (!bindAndCheckPrinter())
            return;
        // The first pass only counts the pages; the second needs that count for texts such as
        // "page 2 of 5".
        const int n = BuildPages(false, 0);
        BuildPages(true, n);
        // The preview that is open shows the pages just built (the old ones are gone).
        if (m_previewing && m_previewForm)
            m_previewForm->SetPages(m_pageStreams);

        applyPaperToPrinter();
        unlock.locked = true;
        print::Printer &printer = print::Printer::instance();
        QPrinter &qp = printer.qprinter();
        qp.setFromTo(1, std::max(1, n));
        if (printer.printsToPdf())
            qp.setOutputFileName(QString());    // every print asks where the PDF goes
        if (!direct) {
            ui::PrinterRequest request;
            request.kind = ui::PrinterRequest::Print;
            request.owner = OwnerWindow;
            request.printer = &qp;
            if (!ui::interaction().printerDialog(request)) {
                // While a preview is open the aliases stay, since PageSetupAndRebuild builds again
                // without binding. PreviewReport releases them when the preview ends.
                if (!m_previewing)
                    FreeRegistrations();
                return;
            }
        }
        if (ReportName.isEmpty())
            ReportName = QStringLiteral("未命名报表");
        // No pages: nothing to print (the PDF printer would still ask for a file).
        if (m_pageStreams.isEmpty()) {
            if (!m_previewing)
                FreeRegistrations();
            return;
        }
        if (printer.printsToPdf() && (direct || qp.outputFileName().isEmpty())
            && !print::choosePrintTarget(OwnerWindow, ReportName)) {
            if (!m_previewing)
                FreeRegistrations();
            return;
        }
        qp.setDocName(ReportName);
        // QPrinter gives 0 for a range that is not set. With five pages, 0 to 0 becomes 1 to 5,
        // and 3 to 2 becomes 3 to 5.
        int from = qp.fromPage(), to = qp.toPage();
        if (from < 1 || from > int(m_pageStreams.size()))
            from = 1;
        if (to < from || to > int(m_pageStreams.size()))
            to = int(m_pageStreams.size());
        QPainter painter;
        m_printing = true;
        if (!painter.begin(&qp)) {
            m_printing = false;
            throw core::Error(QStringLiteral("printer cannot start"));
        }
        const QSize device = qp.pageLayout().paintRectPixels(qp.resolution()).size();
        for (int p = from; p <= to; ++p) {
            // A page that cannot be read leaves its sheet empty. newPage still runs after it, so
            // the later pages keep their places.
            if (LoadPage(p))
                DrawPageToPrinter(painter, device);
            if (p < to)
                qp.newPage();
        }
        painter.end();
        m_printing = false;
        if (!m_previewing)
            FreeRegistrations();
    } catch (...) {
        m_printing = false;
        generalError();
    }
}

void TReportRunTime::DrawPageToPrinter(QPainter &painter, const QSize &device)
{
    if (m_pageLines.isEmpty())
        return;
    painter.save();
    // The template page fills the printable area with its proportions kept, from the top left.
    const double sx = m_viewWidth > 0 ? double(device.width()) / m_viewWidth : 1.0;
    const double sy = m_viewHeight > 0 ? double(device.height()) / m_viewHeight : 1.0;
    // The smaller factor keeps the whole page inside the area. A view of 758 by 1037 on a device
    // of 4960 by 7016 gives 6.54 and 6.77; 6.54 is used, and a strip at the bottom stays free.
    const double scale = std::min(sx, sy);
    painter.scale(scale, scale);
    for (TReportLine *line : m_pageLines)
        for (TReportCell *c : line->FCells) {
            if (c->FOwnerCell)
                continue;
            const QImage img = c->PictureImage();
            if (!img.isNull()) {
                const TRect &r = c->FCellRect;
                const int cw = r.right - r.left, ch = r.bottom - r.top;
                const int left = r.left + roundEven((cw - img.width()) / 2.0 + 0.5);
                // Centred vertically, but at most 3 pixels below the cell's top: a 40 pixel image
                // in a 60 pixel cell would start at 10 and starts at 3. A taller image gets a
                // negative offset and starts above the cell.
                const int top = r.top + std::min(roundEven((ch - img.height()) / 2.0), 3);
                QRect target(left, top, img.width(), img.height());
                // Only the right and bottom edges cut the image; the other two bounds are far out
                // of reach. The source rectangle shrinks with the target, so the image is cropped
                // and not squeezed.
                target = target.intersected(QRect(QPoint(INT_MIN / 4, INT_MIN / 4), QPoint(r.right - 1, r.bottom - 1)));
                if (!target.isEmpty())
                    painter.drawImage(target, img, QRect(0, 0, target.width(), target.height()));
            }
            // Painted after the picture, so whatever the cell draws lands on top of it.
            c->PaintCell(painter, true);
        }
    painter.restore();
    FreeLines(m_pageLines);
}

bool TReportRunTime::AbortPrinting()
{
    // With no print job running there is nothing to stop, which counts as success.
    if (!m_printing)
        return true;
    try {
        return print::Printer::instance().qprinter().abort();
    } catch (...) {
        return false;
    }
}

bool TReportRunTime::buildAll(bool notice)
{
    const int n = BuildPages(false, 0);
    if (notice && m_notice)
        m_notice->show();
    BuildPages(true, n);
    if (notice && m_notice)
        m_notice->hide();
    return true;
}

void TReportRunTime::PreviewReport(bool paperLook)
{
    ClearPages();
    m_rowNo = 1;
    bool locked = false;
    try {
        if (!bindAndCheckPrinter())
            return;
        if (!m_notice)
            m_notice = ui::createForm<TREPmessform>(OwnerWindow.data());
        buildAll(true);
        auto *form = ui::createForm<TPreviewForm>(OwnerWindow.data(), this);
        m_previewForm = form;
        applyPaperToPrinter();
        locked = true;
        form->PageControl()->setEnabled(false);
        form->SetPrintLook(paperLook);
        // While this is set, a print started from the preview hands its rebuilt pages to the form
        // and leaves the aliases registered.
        m_previewing = true;
        form->ShowPages(m_pageStreams);
        ClearPages();
        m_previewing = false;
        // Cleared before free(), so that the catch block cannot free the same form a second time.
        m_previewForm = nullptr;
        form->free();
        print::UnlockPrinterDevMode();
        locked = false;
        FreeRegistrations();
    } catch (...) {
        m_previewing = false;
        if (m_previewForm) {
            m_previewForm->free();
            m_previewForm = nullptr;
        }
        if (locked)
            print::UnlockPrinterDevMode();
        generalError();
    }
}

bool TReportRunTime::ShowMarginDialog(const QString &fileName)
{
    // Without a file name the dialog gets a pointer to m_templateBytes and so works on the loaded
    // template itself.
    TMarginForm *form = fileName.isEmpty() ? CreateMarginForm(OwnerWindow, &m_templateBytes)
                                           : CreateMarginForm(OwnerWindow, fileName);
    form->showModal();
    const bool changed = form->ResultFlag();
    form->free();
    return changed;
}

bool TReportRunTime::PageSetupAndRebuild()
{
    // A template from the database has no file: the dialog edits the loaded stream.
    if (!ShowMarginDialog(m_reportFile))
        return false;
    bool loaded;
    if (m_reportFile.isEmpty()) {
        // loadTemplate assigns to m_templateBytes, so it is given a separate copy to read from.
        const QByteArray bytes = m_templateBytes;
        loaded = LoadTemplateStream(bytes, 0);
    } else {
        loaded = LoadReportFile();
    }
    if (!loaded)
        return false;
    if (!m_notice)
        m_notice = ui::createForm<TREPmessform>(OwnerWindow.data());
    // Nothing is bound here: the aliases must still be registered from the run that opened the
    // preview, or references fall back to DefaultDataSet.
    buildAll(true);
    if (m_previewForm) {
        m_previewForm->SetPages(m_pageStreams);
        m_previewForm->ShowPage();
    }
    return true;
}
