/*
 * Shows one report page in a scroll area by letting the report paint itself, scaled, onto an inner
 * widget. The zoom sets both the widget's size, in relayout(), and the painter's scale, through
 * the same PageView::scale(), so the sheet and its contents stay in step. After zoomToFit() each
 * resize fits the page again until setZoom() is called.
 */
#include "platform/report/Preview.h"

#include "platform/report/Report.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

namespace report {

class Preview::PageView : public QWidget {
public:
    explicit PageView(Preview *owner) : QWidget(nullptr), m_owner(owner) {}
    // Screen pixels per tenth of a millimetre at the zoom.
    double scale() const { return logicalDpiX() / 254.0 * m_owner->zoom() / 100.0; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!m_owner->report())
            return;
        p.setRenderHint(QPainter::TextAntialiasing, true);
        const double s = scale();
        p.scale(s, s);
        m_owner->report()->paintPage(p, m_owner->pageNumber());
    }

private:
    Preview *m_owner;
};

Preview::Preview(QWidget *parent) : QScrollArea(parent), m_view(new PageView(this))
{
    setWidget(m_view);
    // The widget keeps the size relayout() gives it; a resizable one would be stretched to the
    // viewport.
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    relayout();
}

Preview::~Preview() = default;

void Preview::setReport(std::shared_ptr<Report> r)
{
    m_report = std::move(r);
    m_page = 1;
    relayout();
    emit pagesAvailable(pageCount());
}

int Preview::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

void Preview::setPageNumber(int page)
{
    if (page < 1 || page > pageCount())
        return;
    m_page = page;
    verticalScrollBar()->setValue(0);
    // No relayout is needed, since all pages share the report's paper size.
    m_view->update();
}

void Preview::setZoom(int percent)
{
    if (percent < 2 || percent > 2000)
        return;
    m_fit = false;
    m_zoom = percent;
    relayout();
}

void Preview::zoomToFit()
{
    if (!m_report)
        return;
    const QSize paper = m_report->PaperSize;
    const double dpmm = m_view->logicalDpiX() / 254.0;   // pixels per tenth of a millimetre at 100
    const QSize room = viewport()->size() - QSize(8, 8);
    const double zx = room.width() / (paper.width() * dpmm);
    const double zy = room.height() / (paper.height() * dpmm);
    // Rounded down so the page does not outgrow the room: at 96 dpi, A4 in 400 x 600 pixels gives
    // 50.4 and 53.4 percent, so 50.
    const int z = int(std::min(zx, zy) * 100);
    setZoom(qBound(2, z, 2000));
    // Set last, because setZoom() clears it.
    m_fit = true;
}

void Preview::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    if (m_fit)
        zoomToFit();
}

void Preview::relayout()
{
    const QSize paper = m_report ? m_report->PaperSize : QSize(2100, 2970);
    const double s = m_view->scale();
    m_view->resize(qMax(1, int(paper.width() * s)), qMax(1, int(paper.height() * s)));
    m_view->update();
}

} // namespace report
