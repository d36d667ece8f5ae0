#pragma once
// The printer the reports print on. Every machine has at least one: when the system lists no
// printer, the PDF printer stands in, and printing writes a PDF file that the user chooses
// through the file dialog seam (ui::interaction()).
//
// The printer keeps a device mode: the paper settings a report template carries (paper-size
// code, orientation, paper length and width in tenths of a millimetre, the default paper
// source) with a flag per field that says it was set. Reports lock it, change it and unlock
// it; printing and the printable page follow it.

#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;
class QWidget;

namespace print {

// Paper-size codes of the device mode.
enum PaperCode : int {
    PaperLetter = 1, PaperLegal = 5, PaperA3 = 8, PaperA4 = 9, PaperA5 = 11, PaperB4 = 12,
    PaperB5 = 13, PaperUser = 256
};

// Field flags of the device mode.
enum DevModeField : unsigned {
    DmOrientation = 0x1, DmPaperSize = 0x2, DmPaperLength = 0x4, DmPaperWidth = 0x8,
    DmDefaultSource = 0x200
};

constexpr int SourceManual = 4;

struct DevMode {
    int paperSize = PaperA4;
    int orientation = 1;        // 1 portrait, 2 landscape
    int paperLength = 2970;     // tenths of a millimetre
    int paperWidth = 2100;
    int defaultSource = 0;
    unsigned fields = DmOrientation | DmPaperSize;
};

// The page size of a device mode (a custom size from length and width, portrait measures).
QPageSize pageSizeOf(const DevMode &mode);
// The device mode's paper code for a page size (PaperUser when it has none).
int paperCodeOf(const QPageSize &size);

// The process's printer.
class Printer {
public:
    static Printer &instance();

    // The printers the system lists, and the PDF printer when it lists none.
    QStringList printerNames() const;
    bool printsToPdf() const;           // the current printer is the PDF printer
    QString currentName() const;
    void setCurrent(const QString &name);

    DevMode &devMode() { return m_mode; }

    // The Qt printer (made from the device mode when first asked for); for the PDF printer the
    // whole page is printable. Dialogs change it directly.
    QPrinter &qprinter();
    // Sets the Qt printer's paper and orientation from the device mode.
    void applyDevMode();
    // Copies the paper the Qt printer holds back into the device mode (after a set-up dialog).
    void takeFromQPrinter();

    // The printable area, in printer pixels, and the printer's resolution.
    QSize printablePixels();
    int resolution();

    // The printable area in template pixels (96 dots per inch), rounded.
    QSize printableScreenPixels();

private:
    Printer();
    DevMode m_mode;
    std::unique_ptr<QPrinter> m_printer;
    QString m_current;
};

// True when at least one printer is listed (always, with the PDF printer).
bool PrinterAvailable();

// The device mode of the current printer, locked until UnlockPrinterDevMode, which sets the Qt
// printer from it. Never null here;
// the failure of the lock raises core::InvalidOperation "Could Not Initialize TdeviceMode
// Structure".
DevMode *LockPrinterDevMode();
void UnlockPrinterDevMode();

// Begins printing on the current printer: for the PDF printer asks through the dialog seam for
// the file to write (false when the user cancels); the job title is `title`.
bool choosePrintTarget(QWidget *owner, const QString &title);

} // namespace print
