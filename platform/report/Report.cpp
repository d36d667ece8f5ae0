/*
 * Lays a banded report out into pages and paints them to screen, printer or PDF. Bands and their
 * elements are described first; prepare() then reads the data set once and records, for each page,
 * which band stands at which height with which values. Painting, printing and pageTexts() work
 * from those stored pages and do not touch the data set again, so new data or bands need another
 * prepare(). Positions are in tenths of a millimetre throughout, and the caller of paintPage()
 * scales the painter to its device.
 */
#include "platform/report/Report.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace report {

namespace {

Element make(Element::Kind kind, int left, int top, int width, int height, const QString &text, Align align)
{
    Element e;
    e.kind = kind;
    e.rect = QRect(left, top, width, height);
    e.text = text;
    e.align = align;
    return e;
}

Qt::Alignment qtAlign(Align a)
{
    switch (a) {
    case Align::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// The returned reference points into the element list, so finish styling the element before adding
// another, which may move them all.
Element &Band::label(int left, int top, int width, int height, const QString &text, Align align)
{
    elements.append(make(Element::Label, left, top, width, height, text, align));
    return elements.last();
}

Element &Band::text(int left, int top, int width, int height, const QString &fieldName, Align align)
{
    elements.append(make(Element::DataText, left, top, width, height, fieldName, align));
    return elements.last();
}

Element &Band::system(int left, int top, int width, int height, SystemValue value, Align align)
{
    elements.append(make(Element::SystemData, left, top, width, height, {}, align));
    elements.last().system = value;
    return elements.last();
}

Element &Band::line(int left, int top, int width, int height)
{
    elements.append(make(Element::Line, left, top, width, height, {}, Align::Left));
    return elements.last();
}

Element &Band::frame(int left, int top, int width, int height)
{
    elements.append(make(Element::Frame, left, top, width, height, {}, Align::Left));
    return elements.last();
}

// An installed family is used alone. Otherwise the installed fallbacks are listed with the Latin
// face first, and characters it lacks come from the Chinese one. With neither installed the
// requested name goes back, so the list is never empty.
QStringList ResolveFontFamilies(const QString &family)
{
    if (!family.isEmpty() && QFontDatabase::hasFamily(family))
        return {family};
    QStringList out;
    for (const char *f : {"DejaVu Serif", "Noto Serif CJK SC"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(f)))
            out << QString::fromLatin1(f);
    if (out.isEmpty())
        out << family;
    return out;
}

Report::Report() = default;
Report::~Report() = default;

Band &Report::addBand(Band::Kind kind, int height)
{
    Band b;
    b.kind = kind;
    b.height = height;
    m_bands.push_back(b);
    return m_bands.back();
}

// The first band of a kind wins; prepare() does not see a second one.
const Band *Report::band(Band::Kind kind) const
{
    for (const Band &b : m_bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

int Report::prepare()
{
    m_pages.clear();
    const Band *title = band(Band::Title);
    const Band *header = band(Band::ColumnHeader);
    const Band *detail = band(Band::Detail);
    const Band *footer = band(Band::PageFooter);

    // Every record's texts, read once.
    QList<QStringList> records;
    if (detail && DataSet && DataSet->active()) {
        QList<db::Field *> fields;
        for (const Element &e : detail->elements)
            if (e.kind == Element::DataText)
                fields << DataSet->findField(e.text);
        // An unknown field stays in the list as null and yields an empty text, because
        // elementText() finds a value by its position among the DataText elements. The walk leaves
        // the data set at its end.
        DataSet->disableControls();
        for (DataSet->first(); !DataSet->eof(); DataSet->next()) {
            QStringList values;
            for (db::Field *f : fields)
                values << (f ? f->asString() : QString());
            records << values;
        }
        DataSet->enableControls();
    }

    // This is both the limit for detail rows and the top of the footer: with paper 2970 high, a
    // bottom margin of 100 and a footer of 80 it is 2790.
    const int bottom = PaperSize.height() - BottomMargin - (footer ? footer->height : 0);
    qsizetype next = 0;
    int pageNo = 0;
    // The body runs at least once, so a report without records still has one page with its title,
    // header and footer.
    do {
        ++pageNo;
        // Called before the page is laid out, so a change to TopMargin, RowsPerPage or
        // FillLastPage counts for this page already; PaperSize and BottomMargin were read before
        // the loop.
        if (OnStartPage)
            OnStartPage(*this, pageNo);
        Page page;
        int y = TopMargin;
        if (pageNo == 1 && title) {
            page.bands.append({title, y, {}, 0});
            y += title->height;
        }
        if (header) {
            page.bands.append({header, y, {}, 0});
            y += header->height;
        }
        if (detail && detail->height > 0) {
            // At least one row, even if the bands above leave no room, so that each page takes a
            // record and the loop moves on. With bottom 2790, y 300 and rows 60 high, 2490 / 60
            // gives 41 rows. A RowsPerPage of 0 sets no cap.
            int room = qMax(1, (bottom - y) / detail->height);
            if (RowsPerPage > 0)
                room = qMin(room, RowsPerPage);
            int rows = 0;
            for (; rows < room && next < records.size(); ++rows, ++next) {
                page.bands.append({detail, y, records[next], int(next) + 1});
                y += detail->height;
            }
            // Blank rows carry no values and the number 0, which prints as nothing. With no
            // records at all the whole page is filled with them.
            if (next >= records.size() && FillLastPage)
                for (; rows < room; ++rows) {
                    page.bands.append({detail, y, {}, 0});
                    y += detail->height;
                }
        }
        if (footer)
            page.bands.append({footer, bottom, {}, 0});
        m_pages.append(page);
    } while (next < records.size());
    return pageCount();
}

QString Report::elementText(const Element &e, const Placed &placed, int page) const
{
    switch (e.kind) {
    case Element::Label:
        return e.text;
    case Element::DataText: {
        int index = 0;
        // The element is found by address, so `e` must belong to placed.band itself and not be a
        // copy. Bands placed without values, such as the title, show empty text for their data
        // elements.
        for (const Element &other : placed.band->elements) {
            if (&other == &e)
                break;
            if (other.kind == Element::DataText)
                ++index;
        }
        return placed.values.value(index);
    }
    case Element::SystemData:
        switch (e.system) {
        case SystemValue::PageNumber: return QString::number(page);
        // Resolved when painting, as the total is not known while prepare() is still adding pages.
        case SystemValue::PageCount: return QString::number(pageCount());
        case SystemValue::PrintDate: return PrintDate.toString(QStringLiteral("yyyy-MM-dd"));
        case SystemValue::DetailNumber: return placed.detailNumber > 0 ? QString::number(placed.detailNumber) : QString();
        }
        break;
    case Element::Line:
    case Element::Frame:
        break;
    }
    return {};
}

void Report::paintPage(QPainter &painter, int page) const
{
    if (page < 1 || page > pageCount())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Placed &placed : m_pages[page - 1].bands) {
        for (const Element &e : placed.band->elements) {
            const QRect r = e.rect.translated(LeftMargin, placed.top);
            // A line runs to left + width and top + height, not to QRect's right() and bottom(),
            // which lie one unit short; height 0 makes it horizontal.
            if (e.kind == Element::Line || e.kind == Element::Frame) {
                painter.setPen(QPen(Qt::black, e.lineWidth));
                painter.setBrush(Qt::NoBrush);
                if (e.kind == Element::Frame)
                    painter.drawRect(r);
                else
                    painter.drawLine(r.topLeft(), QPoint(r.left() + r.width(), r.top() + r.height()));
                continue;
            }
            const QString text = elementText(e, placed, page);
            if (text.isEmpty())
                continue;
            QFont f;
            f.setFamilies(ResolveFontFamilies(e.style.family.isEmpty() ? Font.family : e.style.family));
            const double pt = e.style.pointSize > 0 ? e.style.pointSize : Font.pointSize;
            // The size is set in pixels because one painter unit is a tenth of a millimetre: 12 pt
            // becomes 12 * 254 / 72 = 42 units. A point size would depend on the device's
            // resolution and then be scaled as well.
            f.setPixelSize(qMax(1, qRound(pt * 254.0 / 72.0)));
            // An element can add bold but not switch off the report's own.
            f.setBold(e.style.bold || Font.bold);
            painter.setFont(f);
            painter.setPen(Qt::black);
            painter.drawText(r.adjusted(8, 0, -8, 0), int(qtAlign(e.align)) | Qt::TextSingleLine, text);
        }
    }
    painter.restore();
}

bool Report::print(QPrinter &printer) const
{
    if (!prepared())
        return false;
    printer.setDocName(Title);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Full page puts the origin at the corner of the paper; the margins come from the report's own
    // offsets. The page set-up has to precede begin() to hold for the first page.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Device dots per tenth of a millimetre: at 1200 dpi about 4.72, so 2100 units span 9921 dots.
    const double scale = printer.resolution() / 254.0;
    for (int page = 1; page <= pageCount(); ++page) {
        // Pages are started only between two pages, so no blank sheet follows the last.
        if (page > 1 && !printer.newPage())
            return false;
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

bool Report::exportPdf(const QString &path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return print(printer) && QFile::exists(path);
}

// Without a handler nothing happens; the pages are not prepared here.
void Report::preview()
{
    if (OnPreview)
        OnPreview(*this);
}

QStringList Report::pageTexts(int page) const
{
    QStringList out;
    if (page < 1 || page > pageCount())
        return out;
    for (const Placed &placed : m_pages[page - 1].bands)
        for (const Element &e : placed.band->elements) {
            // Goes through the same elementText() as paintPage(), so the list holds the painted
            // texts in painting order, without the empty ones.
            const QString t = elementText(e, placed, page);
            if (!t.isEmpty())
                out << t;
        }
    return out;
}

} // namespace report
