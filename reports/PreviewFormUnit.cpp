/*
 * Shows one page stream at a time in a single report control that lies on a scrollable sheet. The
 * navigation handlers move m_current and call ShowPage, which limits it to the page list, loads
 * that stream and centres the sheet. The zoom handlers change m_zoom and call rezoom, which takes
 * back the value the control settled on. Printing and page set-up are left to the run time.
 * ShowPages has to store the pages before it calls ShowPage, because the page count is taken from
 * m_pages.
 */
#include "reports/PreviewFormUnit.h"

#include "platform/ui/Controls.h"
#include "reports/ReportControl.h"
#include "reports/ReportRunTimeUnit.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

TPreviewForm::TPreviewForm(QWidget *owner, TReportRunTime *runTime) : ui::Form(owner), m_runTime(runTime)
{
    setObjectName(QStringLiteral("PreviewForm"));
    setCaption(QStringLiteral("打印预览"));
    setBorderStyle(ui::BorderStyle::Sizeable);
    setPosition(ui::Position::ScreenCenter);
    const QColor back(64, 128, 128);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setShowCaptions(true);
    ToolBar1->setAutoFillBackground(true);
    // Child widgets inherit the form's palette, so without its own Window colour the bar would be
    // filled with the form's background.
    QPalette barPal = ToolBar1->palette();
    barPal.setColor(QPalette::Window, palette().color(QPalette::Button));
    ToolBar1->setPalette(barPal);
    auto add = [&](const QString &caption, const QString &hint, void (TPreviewForm::*handler)()) {
        ui::ToolButton *b = ToolBar1->addButton(caption);
        b->setToolTip(hint);
        b->OnClick = [this, handler](QObject *) { (this->*handler)(); };
        return b;
    };
    PrintButton = add(QStringLiteral("打印"), QString(), &TPreviewForm::PrintClick);
    SetupButton = add(QStringLiteral("设置"), QStringLiteral("打印设置"), &TPreviewForm::SetupClick);
    AbortButton = add(QStringLiteral("中止"), QStringLiteral("中止打印"), &TPreviewForm::AbortClick);
    AbortButton->setEnabled(false);
    ToolBar1->addSeparator();
    FitButton = add(QStringLiteral("适合"), QStringLiteral("最适合的宿放比例"), &TPreviewForm::FitClick);
    ZoomInButton = add(QStringLiteral("放大"), QStringLiteral("放大"), &TPreviewForm::ZoomInClick);
    ZoomOutButton = add(QStringLiteral("缩小"), QStringLiteral("缩小"), &TPreviewForm::ZoomOutClick);
    PriorButton = add(QStringLiteral("上一页"), QStringLiteral("上一页"), &TPreviewForm::PriorClick);
    PriorButton->setEnabled(false);
    NextButton = add(QStringLiteral("下一页"), QStringLiteral("下一页"), &TPreviewForm::NextClick);
    FirstButton = add(QStringLiteral("第一页"), QStringLiteral("第一页"), &TPreviewForm::FirstClick);
    FirstButton->setEnabled(false);
    LastButton = add(QStringLiteral("最后一页"), QStringLiteral("最后一页"), &TPreviewForm::LastClick);
    ToolBar1->addSeparator();
    // The null handler is never called: the next statement replaces OnClick before the button can
    // be clicked.
    CloseButton = add(QStringLiteral("关闭"), QStringLiteral("关闭"), nullptr);
    CloseButton->OnClick = [this](QObject *) { close(); };
    layout->addWidget(ToolBar1);

    auto *middle = new QWidget(this);
    auto *row = new QHBoxLayout(middle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *leftPanel = new QWidget(middle);
    leftPanel->setFixedWidth(4);
    auto *rightPanel = new QWidget(middle);
    rightPanel->setFixedWidth(4);
    ScrollBox1 = new QScrollArea(middle);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setPalette(pal);
    ScrollBox1->setAutoFillBackground(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The sheet is created without a parent because QScrollArea::setWidget takes ownership of it
    // below; the page control is its child and is freed with it.
    m_sheetArea = new QWidget;
    m_sheetArea->setPalette(pal);
    m_sheetArea->setAutoFillBackground(true);
    m_page = new TReportControl(m_sheetArea);
    m_page->setObjectName(QStringLiteral("ReportControl1"));
    m_page->SetVantorEdit(false);
    m_page->OnMouseUp = [this](QMouseEvent *) { m_zoom = 100; };
    ScrollBox1->setWidget(m_sheetArea);
    ScrollBox1->setWidgetResizable(false);
    row->addWidget(leftPanel);
    row->addWidget(ScrollBox1, 1);
    row->addWidget(rightPanel);
    layout->addWidget(middle, 1);

    StatusBar1 = new ui::StatusBar(this);
    StatusBar1->setPanelCount(1, 150);
    layout->addWidget(StatusBar1);

    resize(715, 550);
    m_count = 1;
    m_current = 1;
    m_zoom = 75;
    // The fit works on the size set just above and replaces the 75; later size changes repeat it
    // through resizeEvent.
    FitClick();
    setWindowStateKind(ui::WindowState::Maximized);
}

// n counts from 1. The pointer leads into m_pages, so it holds only until the list changes, and
// outside the modal run of ShowPages the answer is null.
const QByteArray *TPreviewForm::PageStream(int n) const
{
    if (!m_pagesAreStreams || n < 1 || n > m_pages.size())
        return nullptr;
    return &m_pages[n - 1];
}

void TPreviewForm::SetPrintLook(bool on) { m_page->SetPrintLook(on); }

void TPreviewForm::centre()
{
    const int cw = ScrollBox1->viewport()->width();
    // A viewport 700 wide and a page 400 wide give (700 - 400 - 20) / 2 = 140; a page that leaves
    // 20 or less starts at 23 and is reached by scrolling.
    const int left = cw > m_page->width() + 20 ? (cw - m_page->width() - 20) / 2 : 23;
    const int byHeight = (height() - m_page->height() - 110) / 2 + 10;
    const int top = byHeight > 10 ? byHeight : 10;
    m_page->move(left, top);
    // The sheet is at least as wide as the viewport, so its background fills it, and it extends
    // past the page on the right and below.
    m_sheetArea->resize(std::max(cw, left + m_page->width() + 23), top + m_page->height() + 10);
}

// The page is hidden while its size and place change, so the steps between are not seen. Reading
// the zoom back keeps m_zoom equal to the control's own value, from which the next zoom step
// counts.
void TPreviewForm::rezoom()
{
    m_page->CloseCellEditor();
    m_page->hide();
    m_page->SetZoom(m_zoom);
    m_zoom = m_page->Zoom();
    centre();
    m_page->show();
}

// Takes the smaller of the two ratios and never enlarges beyond 100. With a window 660 high and a
// page 1100 high the height gives 550 / 1100 * 100 = 50, which wins over a width that fits at 100.
// The lower bound of 1 on the page size keeps the division valid.
void TPreviewForm::FitClick()
{
    const int pageHeight = std::max(1, m_page->PageHeight());
    const int pageWidth = std::max(1, m_page->PageWidth());
    const int zoomH = pageHeight > height() - 110 ? int(double(height() - 110) / pageHeight * 100) : 100;
    const int zoomW = pageWidth > width() - 170 ? int(double(width() - 170) / pageWidth * 100) : 100;
    m_zoom = std::min(zoomH, zoomW);
    rezoom();
}

void TPreviewForm::ZoomInClick()
{
    m_zoom += 10;
    rezoom();
}

void TPreviewForm::ZoomOutClick()
{
    m_zoom -= 10;
    rezoom();
}

void TPreviewForm::FirstClick()
{
    m_current = 1;
    ShowPage();
}

void TPreviewForm::PriorClick()
{
    if (m_current > 1)
        --m_current;
    ShowPage();
}

void TPreviewForm::NextClick()
{
    if (m_current < m_count)
        ++m_current;
    ShowPage();
}

void TPreviewForm::LastClick()
{
    m_current = m_count;
    ShowPage();
}

void TPreviewForm::ShowPage()
{
    m_count = int(m_pages.size());
    // A rebuild may leave fewer pages: page 7 of what are now 4 becomes page 4. With no pages
    // m_current drops to 0, and the return below keeps it from indexing the list; the next test
    // lifts it to 1 once there are pages again.
    if (m_current > m_count)
        m_current = m_count;
    if (m_current < 1 && m_count > 0)
        m_current = 1;
    PriorButton->setEnabled(m_current > 1);
    FirstButton->setEnabled(m_current > 1);
    NextButton->setEnabled(m_current < m_count);
    LastButton->setEnabled(m_current < m_count);
    StatusBar1->setPanelText(0, QStringLiteral("第%1／%2页").arg(m_current).arg(m_count));
    if (m_current < 1)
        return;
    setUpdatesEnabled(false);
    const int zoom = m_zoom;
    m_page->ReadTemplate(m_pages[m_current - 1], 0);
    // The zoom is applied after the stream is read, so that the new page appears at the window's
    // zoom.
    m_page->SetZoom(zoom);
    m_page->setEnabled(false);
    centre();
    setUpdatesEnabled(true);
}

// m_current is not reset, so a second showing opens at the page last viewed, as far as it still
// exists. The flag is set only around the modal run, which is when PageStream gives out streams.
int TPreviewForm::ShowPages(const QList<QByteArray> &pages)
{
    if (pages.isEmpty())
        return ui::mrNone;
    m_pagesAreStreams = true;
    SetPages(pages);
    ShowPage();
    const int r = showModal();
    m_pagesAreStreams = false;
    return r;
}

void TPreviewForm::PrintClick()
{
    AbortButton->setEnabled(true);
    m_runTime->PrintReport(false);
    AbortButton->setEnabled(false);
    ShowPage();
}

// The button is greyed once the run time accepts the abort; otherwise it stays enabled for another
// try.
void TPreviewForm::AbortClick() { AbortButton->setEnabled(!m_runTime->AbortPrinting()); }

void TPreviewForm::SetupClick()
{
    if (m_runTime->PageSetupAndRebuild()) {
        m_current = 1;
        ShowPage();
    }
    // Runs whether or not the pages were rebuilt, so a zoom chosen by hand is given up here.
    FitClick();
}

void TPreviewForm::resizeEvent(QResizeEvent *e)
{
    ui::Form::resizeEvent(e);
    // A resize that arrives before the page control exists must not reach FitClick, which uses it
    // unchecked.
    if (m_page)
        FitClick();
}
