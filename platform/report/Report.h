#pragma once
// Band reports for the fixed list printouts: a title band on the first page, a column-header
// band and a page-footer band on every page, and one detail band per record of a dataset.
// Bands hold labels, database texts (a field of the current record), system data (page number,
// page count, print date, the detail line's running number), lines and frames.
//
// Lengths are tenths of a millimetre on an A4 page (2100 x 2970), measured from the paper's
// top left corner; element positions are relative to their band and the page's margins.
// prepare() lays out every page from the dataset (reading each record's texts once, so the
// pages stay as they were made while the dataset moves on); the pages are then painted, printed
// or written as PDF as often as needed.
//
//   report::Report r;
//   r.DataSet = &query;
//   r.RowsPerPage = 38; r.FillLastPage = true;
//   report::Band &detail = r.addBand(report::Band::Detail, 60);
//   detail.text(0, 0, 300, 60, "USE_ID");
//   r.prepare();  r.exportPdf(path);

#include <QDate>
#include <deque>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;
namespace db { class Query; }

namespace report {

enum class Align { Left, Center, Right };
enum class SystemValue { PageNumber, PageCount, PrintDate, DetailNumber };

struct TextStyle {
    QString family;         // empty: the report's font
    double pointSize = 0;   // 0: the report's size
    bool bold = false;
};

struct Element {
    enum Kind { Label, DataText, SystemData, Line, Frame };
    Kind kind = Label;
    QRect rect;             // within the band, tenths of a millimetre
    QString text;           // the label's text, or the field name of a database text
    SystemValue system = SystemValue::PageNumber;
    TextStyle style;
    Align align = Align::Left;
    int lineWidth = 3;      // lines and frames
};

struct Band {
    enum Kind { Title, ColumnHeader, Detail, PageFooter };
    Kind kind = Detail;
    int height = 0;
    QList<Element> elements;

    Element &label(int left, int top, int width, int height, const QString &text, Align align = Align::Left);
    Element &text(int left, int top, int width, int height, const QString &fieldName, Align align = Align::Left);
    Element &system(int left, int top, int width, int height, SystemValue value, Align align = Align::Left);
    // A horizontal or vertical line from (left, top) over width x height (one of them 0).
    Element &line(int left, int top, int width, int height);
    Element &frame(int left, int top, int width, int height);
};

// The font families a text is drawn with: the named family where this machine has it, else a
// serif font for Latin letters and digits followed by a serif CJK font (the printouts name
// fonts of other desktops). Latin text drawn with the CJK font's own Latin glyphs would not
// read back from a PDF.
QStringList ResolveFontFamilies(const QString &family);

class Report {
public:
    Report();
    ~Report();

    QString Title;                      // the print job's name
    TextStyle Font{QStringLiteral("宋体"), 10, false};
    QSize PaperSize{2100, 2970};
    int LeftMargin = 150, TopMargin = 150, RightMargin = 150, BottomMargin = 150;
    QPointer<db::Query> DataSet;
    int RowsPerPage = 0;                // detail rows per page; 0 = as many as fit
    bool FillLastPage = false;          // blank detail rows fill up the last page
    QDate PrintDate = QDate::currentDate();

    // Before each page is laid out (1-based page number); may change RowsPerPage.
    std::function<void(Report &, int page)> OnStartPage;
    // What preview() does: the window that shows the pages.
    std::function<void(Report &)> OnPreview;

    Band &addBand(Band::Kind kind, int height);
    const std::deque<Band> &bands() const { return m_bands; }

    // Lays out the pages; returns the page count (at least 1). Leaves the dataset after its
    // last record.
    int prepare();
    int pageCount() const { return int(m_pages.size()); }
    bool prepared() const { return !m_pages.isEmpty(); }

    // Paints one page (1-based) on a painter whose coordinates are tenths of a millimetre.
    void paintPage(QPainter &painter, int page) const;
    // Prints the pages on the printer (A4, full page); false when the printer could not start.
    bool print(QPrinter &printer) const;
    bool exportPdf(const QString &path) const;
    // Runs OnPreview.
    void preview();

    // The texts of one page as laid out, band by band, element by element (for checks).
    QStringList pageTexts(int page) const;

private:
    struct Placed {
        const Band *band = nullptr;
        int top = 0;
        QStringList values;     // one per DataText element, in order; empty for a fill row
        int detailNumber = 0;   // 0 for a fill row
    };
    struct Page {
        QList<Placed> bands;
    };
    QString elementText(const Element &e, const Placed &placed, int page) const;
    const Band *band(Band::Kind kind) const;

    std::deque<Band> m_bands;   // stable references for the callers that fill them
    QList<Page> m_pages;
};

} // namespace report
