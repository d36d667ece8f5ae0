/*
 * Keeps one process-wide printer whose paper follows a DevMode. The Qt printer is built on first
 * use by qprinter(); setCurrent() throws it away so that the next use builds one for the new name,
 * while the device mode lives on. Settings travel both ways: applyDevMode() pushes the mode into
 * the Qt printer, takeFromQPrinter() reads it back after a dialog changed it. LockPrinterDevMode()
 * hands out the mode for editing, and the edits reach an existing Qt printer only with
 * UnlockPrinterDevMode().
 */
#include "platform/print/Printer.h"

#include "platform/core/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace print {

namespace {

const QString PdfPrinterName = QStringLiteral("PDF");

struct PaperEntry {
    int code;
    QPageSize::PageSizeId id;
};
// The B codes stand for the JIS sheets; an ISO B4 or B5 is not in the table and comes back from
// paperCodeOf() as PaperUser.
const PaperEntry Papers[] = {
    {PaperLetter, QPageSize::Letter}, {PaperLegal, QPageSize::Legal}, {PaperA3, QPageSize::A3},
    {PaperA4, QPageSize::A4},         {PaperA5, QPageSize::A5},       {PaperB4, QPageSize::JisB4},
    {PaperB5, QPageSize::JisB5},
};

int lockCount = 0;

} // namespace

QPageSize pageSizeOf(const DevMode &mode)
{
    if (mode.paperSize == PaperUser) {
        // Lengths outside what a sheet can be are damaged values; A4 stands in.
        const double w = mode.paperWidth / 10.0, h = mode.paperLength / 10.0;
        // Limits are in millimetres: a stored width of 2100 gives 210.0 and passes, a width of 0
        // falls to A4. ExactMatch keeps a nearly standard size as given instead of snapping it to
        // the standard sheet.
        if (w >= 10 && h >= 10 && w <= 5000 && h <= 50000)
            return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        return QPageSize(QPageSize::A4);
    }
    for (const PaperEntry &p : Papers)
        if (p.code == mode.paperSize)
            return QPageSize(p.id);
    return QPageSize(QPageSize::A4);
}

int paperCodeOf(const QPageSize &size)
{
    for (const PaperEntry &p : Papers)
        if (p.id == size.id())
            return p.code;
    return PaperUser;
}

Printer &Printer::instance()
{
    static Printer printer;
    return printer;
}

Printer::Printer()
{
    const QStringList names = printerNames();
    const QString def = QPrinterInfo::defaultPrinterName();
    // Without a system default the first listed printer is taken.
    m_current = names.contains(def) ? def : names.value(0, PdfPrinterName);
}

QStringList Printer::printerNames() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty())
        names << PdfPrinterName;
    return names;
}

bool Printer::printsToPdf() const { return m_current == PdfPrinterName; }
QString Printer::currentName() const { return m_current; }

// An unlisted name is ignored. Otherwise any reference obtained earlier from qprinter() is dead
// after this call.
void Printer::setCurrent(const QString &name)
{
    if (printerNames().contains(name)) {
        m_current = name;
        m_printer.reset();
    }
}

QPrinter &Printer::qprinter()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (printsToPdf()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setFullPage(true);
        } else {
            m_printer->setPrinterName(m_current);
        }
        // m_printer must be set by now: applyDevMode() calls back into qprinter() when it finds
        // none.
        applyDevMode();
    }
    return *m_printer;
}

void Printer::applyDevMode()
{
    if (!m_printer) {
        qprinter();
        return;
    }
    QPageLayout layout = m_printer->pageLayout();
    // For PDF the minimum margins drop to zero along with the margins themselves, so the whole
    // sheet is printable.
    layout.setPageSize(pageSizeOf(m_mode), printsToPdf() ? QMarginsF() : layout.margins());
    if (printsToPdf())
        layout.setMargins(QMarginsF());
    // Any value but 2 counts as portrait.
    layout.setOrientation(m_mode.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer->setPageLayout(layout);
}

void Printer::takeFromQPrinter()
{
    if (!m_printer)
        return;
    const QPageLayout layout = m_printer->pageLayout();
    m_mode.paperSize = paperCodeOf(layout.pageSize());
    m_mode.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    // The page size is measured upright even for landscape, which is what pageSizeOf() expects
    // back.
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    m_mode.paperWidth = int(mm.width() * 10 + 0.5);
    m_mode.paperLength = int(mm.height() * 10 + 0.5);
    m_mode.fields |= DmPaperSize | DmOrientation | DmPaperLength | DmPaperWidth;
}

QSize Printer::printablePixels()
{
    return qprinter().pageLayout().paintRectPixels(resolution()).size();
}

int Printer::resolution() { return qprinter().resolution(); }

QSize Printer::printableScreenPixels()
{
    // From millimetres: the printer's own pixel grid would round the sheet before it is scaled.
    const QRectF mm = qprinter().pageLayout().paintRect(QPageLayout::Millimeter);
    // A full A4 sheet gives 210 / 25.4 * 96 = 793.7, so 794 pixels, by 1123.
    return QSize(int(mm.width() / 25.4 * 96 + 0.5), int(mm.height() / 25.4 * 96 + 0.5));
}

bool PrinterAvailable() { return !Printer::instance().printerNames().isEmpty(); }

// The pointer is to the printer's own mode, not a copy: the caller must not delete it, and nested
// locks edit the same data.
DevMode *LockPrinterDevMode()
{
    Printer &p = Printer::instance();
    if (p.printerNames().isEmpty())
        throw core::InvalidOperation(QStringLiteral("Could Not Initialize TdeviceMode Structure"));
    ++lockCount;
    return &p.devMode();
}

void UnlockPrinterDevMode()
{
    // An unlock without a lock leaves the count at 0 but still applies the mode.
    if (lockCount > 0)
        --lockCount;
    Printer::instance().applyDevMode();
}

bool choosePrintTarget(QWidget *owner, const QString &title)
{
    Printer &p = Printer::instance();
    QPrinter &q = p.qprinter();
    q.setDocName(title);
    if (!p.printsToPdf())
        return true;
    ui::FileRequest r;
    r.kind = ui::FileRequest::Save;
    r.owner = owner;
    r.caption = QStringLiteral("打印到PDF文件");
    r.fileName = title + QStringLiteral(".pdf");
    r.filter = QStringLiteral("PDF文件 (*.pdf);;所有文件 (*)");
    r.defaultSuffix = QStringLiteral("pdf");
    const ui::FileAnswer a = ui::interaction().fileDialog(r);
    // An accepted dialog without a file name counts as cancelled.
    if (!a.accepted || a.file().isEmpty())
        return false;
    q.setOutputFileName(a.file());
    return true;
}

} // namespace print
