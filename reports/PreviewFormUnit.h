#pragma once
// The preview window "打印预览": the pages of a report in a report control, with page
// navigation, zoom, printing and the page set-up. It shows the run time's page streams and never
// edits them.

#include "platform/ui/Form.h"

#include <QByteArray>
#include <QList>

class QScrollArea;
class TReportControl;
class TReportRunTime;

namespace ui {
class Panel;
class StatusBar;
class ToolBar;
class ToolButton;
}

class TPreviewForm : public ui::Form {
    Q_OBJECT
public:
    TPreviewForm(QWidget *owner, TReportRunTime *runTime);

    ui::ToolBar *ToolBar1 = nullptr;
    ui::ToolButton *PrintButton = nullptr, *SetupButton = nullptr, *AbortButton = nullptr, *FitButton = nullptr,
                   *ZoomInButton = nullptr, *ZoomOutButton = nullptr, *PriorButton = nullptr,
                   *NextButton = nullptr, *FirstButton = nullptr, *LastButton = nullptr, *CloseButton = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    ui::StatusBar *StatusBar1 = nullptr;
    TReportControl *PageControl() const { return m_page; }

    // Shows the pages modally (nothing happens for none).
    int ShowPages(const QList<QByteArray> &pages);
    void SetPages(const QList<QByteArray> &pages) { m_pages = pages; }
    void ShowPage();
    const QByteArray *PageStream(int n) const;
    void SetPrintLook(bool on);
    int CurrentPage() const { return m_current; }
    int PageCount() const { return m_count; }
    int ZoomValue() const { return m_zoom; }

    void FitClick();
    void ZoomInClick();
    void ZoomOutClick();
    void FirstClick();
    void PriorClick();
    void NextClick();
    void LastClick();
    void PrintClick();
    void AbortClick();
    void SetupClick();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void centre();
    void rezoom();

    TReportRunTime *m_runTime;
    TReportControl *m_page = nullptr;
    QWidget *m_sheetArea = nullptr;
    int m_zoom = 75;
    bool m_pagesAreStreams = false;
    QList<QByteArray> m_pages;
    int m_current = 1;
    int m_count = 1;
};
