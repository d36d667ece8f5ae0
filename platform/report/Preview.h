#pragma once
// The preview of a prepared band report: one page at a time, at a zoom in percent of its real
// size on the screen (100 = 1:1), or zoomed so that the whole page fits. Requests outside the
// limits (page 1 to the page count, zoom 2 to 2000) are ignored.

#include <QScrollArea>
#include <memory>

namespace report {

class Report;

class Preview : public QScrollArea {
    Q_OBJECT
public:
    explicit Preview(QWidget *parent = nullptr);
    ~Preview() override;

    // Shows page 1 of the report's pages and raises pagesAvailable.
    void setReport(std::shared_ptr<Report> report);
    Report *report() const { return m_report.get(); }

    int pageNumber() const { return m_page; }
    void setPageNumber(int page);
    int pageCount() const;
    int zoom() const { return m_zoom; }
    void setZoom(int percent);
    void zoomToFit();

signals:
    // The report's pages are there to be shown (after setReport).
    void pagesAvailable(int pageCount);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    class PageView;
    void relayout();
    PageView *m_view;
    std::shared_ptr<Report> m_report;
    int m_page = 1;
    int m_zoom = 100;
    bool m_fit = false;
};

} // namespace report
