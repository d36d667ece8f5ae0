/*
 * Shows a prepared report page by page and lets the user zoom, print or export it. The constructor
 * builds the bars, menu and preview and points their events at the handlers; Attach then hands
 * over the report, the preview announces its pages, and the status bar is filled from that. Page
 * number, page count and zoom live in the preview, so the handlers read them from it each time.
 * The export settings are public fields which the opener fills and the export button reads.
 */
#include "components/OwnPrintForm.h"

#include "components/ZQExcelUnit.h"
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/Interaction.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPrinterInfo>
#include <QResizeEvent>

QPointer<TPrevForm> PrevForm;

namespace {

// The tool pictures, 32 x 32, drawn here.
QPixmap toolPicture(const QString &kind)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 80, 160), paper(250, 250, 245);
    // Leaves its own pen and brush set, so each caller picks its pen again before drawing on. The
    // text lines lie 3 pixels apart: for a rectangle at 9, 4 of 14 x 20 the bottom row is 23,
    // which gives lines at 8, 11, 14, 17 and 20.
    auto page = [&](const QRect &r) {
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(paper);
        p.drawRect(r);
        p.setPen(QPen(QColor(150, 150, 150), 1));
        for (int y = r.top() + 4; y < r.bottom() - 2; y += 3)
            p.drawLine(r.left() + 3, y, r.right() - 3, y);
    };
    // x is the left edge of the triangle, which is 12 wide; the bar stands beyond the tip, outside
    // that width. With x = 14 the left arrow covers 14 to 26 and its bar 10 to 12; with x = 6 the
    // right one covers 6 to 18 and its bar 19 to 21.
    auto arrow = [&](bool left, int x, bool bar) {
        QPainterPath path;
        if (left) {
            path.moveTo(x + 12, 6);
            path.lineTo(x, 16);
            path.lineTo(x + 12, 26);
        } else {
            path.moveTo(x, 6);
            path.lineTo(x + 12, 16);
            path.lineTo(x, 26);
        }
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPath(path);
        if (bar)
            p.fillRect(left ? QRect(x - 4, 6, 3, 20) : QRect(x + 13, 6, 3, 20), blue);
    };
    if (kind == QLatin1String("100")) {
        page(QRect(4, 2, 24, 28));
        p.setPen(blue);
        QFont f;
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(4, 2, 24, 28), Qt::AlignCenter, QStringLiteral("1:1"));
    } else if (kind == QLatin1String("all")) {
        page(QRect(9, 4, 14, 20));
        p.setPen(QPen(blue, 2));
        p.drawRect(5, 1, 22, 26);
        p.drawLine(8, 30, 24, 30);
    } else if (kind == QLatin1String("first")) {
        arrow(true, 14, true);
    } else if (kind == QLatin1String("prior")) {
        arrow(true, 10, false);
    } else if (kind == QLatin1String("next")) {
        arrow(false, 10, false);
    } else if (kind == QLatin1String("last")) {
        arrow(false, 6, true);
    } else if (kind == QLatin1String("print")) {
        page(QRect(9, 2, 14, 12));
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(QColor(200, 200, 205));
        p.drawRoundedRect(3, 13, 26, 12, 2, 2);
        p.setBrush(paper);
        p.drawRect(8, 22, 16, 8);
        p.setBrush(QColor(60, 170, 60));
        p.drawEllipse(24, 16, 3, 3);
    } else if (kind == QLatin1String("excel")) {
        p.setPen(QPen(QColor(20, 110, 50), 1));
        p.setBrush(Qt::white);
        p.drawRect(3, 3, 26, 26);
        // Multiplying before dividing puts off the rounding: rows fall at 9, 16 and 22, columns at
        // 11, 20 and 29, the last on the frame itself.
        for (int i = 1; i < 4; ++i) {
            p.drawLine(3, 3 + i * 26 / 4, 29, 3 + i * 26 / 4);
            p.drawLine(3 + i * 26 / 3, 3, 3 + i * 26 / 3, 29);
        }
        p.fillRect(QRect(4, 4, 25, 6), QColor(20, 110, 50));
    } else if (kind == QLatin1String("close")) {
        p.setPen(QPen(QColor(170, 40, 40), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(8, 8, 24, 24);
        p.drawLine(24, 8, 8, 24);
    }
    return pm;
}

} // namespace

TPrevForm::TPrevForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("PrevForm"));
    setCaption(QStringLiteral("打印预览窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setStayOnTop(true);
    setKeyPreview(true);
    setClientSize(1016, 713);

    CoolBar1 = new ui::Panel(this);
    ui::setName(CoolBar1, QStringLiteral("CoolBar1"));
    CoolBar1->setBevelOuter(ui::Bevel::Raised);
    ToolBar1 = new ui::ToolBar(CoolBar1);
    ui::setName(ToolBar1, QStringLiteral("ToolBar1"));
    auto button = [this](const QString &caption, const QString &name, const QString &picture) {
        ui::ToolButton *b = ToolBar1->addButton(caption, name);
        b->setGlyph(toolPicture(picture));
        b->setIconSize(QSize(32, 32));
        b->setFlat(true);
        b->setFixedSize(61, 51);
        // Without focus on the tool buttons, a click on one does not take the keyboard from the
        // preview.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    sbtn100 = button(QStringLiteral("按1:1显示"), QStringLiteral("sbtn100"), QStringLiteral("100"));
    sbtnAll = button(QStringLiteral("整页显示"), QStringLiteral("sbtnAll"), QStringLiteral("all"));
    sbtnFirst = button(QStringLiteral("第一页"), QStringLiteral("sbtnFirst"), QStringLiteral("first"));
    sbtnPre = button(QStringLiteral("前一页"), QStringLiteral("sbtnPre"), QStringLiteral("prior"));
    sbtnNext = button(QStringLiteral("下一页"), QStringLiteral("sbtnNext"), QStringLiteral("next"));
    sbtnEnd = button(QStringLiteral("末一页"), QStringLiteral("sbtnEnd"), QStringLiteral("last"));
    PrintSB = button(QStringLiteral("F11 打印"), QStringLiteral("PrintSB"), QStringLiteral("print"));
    Button_Excel = button(QStringLiteral("导到Excel"), QStringLiteral("Button_Excel"), QStringLiteral("excel"));
    Button_Excel->setVisible(false);
    CloseSB = button(QStringLiteral("F4 关闭"), QStringLiteral("CloseSB"), QStringLiteral("close"));

    OwnQRPre = new report::Preview(this);
    OwnQRPre->setObjectName(QStringLiteral("OwnQRPre"));
    sbarPrint = new ui::StatusBar(this);
    sbarPrint->setObjectName(QStringLiteral("sbarPrint"));

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->add(QStringLiteral("打印机设定"), QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    N5 = PopupMenu1->add(QStringLiteral("放大"), QStringLiteral("N5"));
    N5->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    N6 = PopupMenu1->add(QStringLiteral("缩小"), QStringLiteral("N6"));
    N6->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    // The keys are the window's (keyDown); the menu only names them.
    for (ui::MenuItem *item : {N1, N5, N6})
        item->setShortcutContext(Qt::WidgetShortcut);
    OwnQRPre->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in the preview's own coordinates, while a popup wants screen
    // coordinates.
    connect(OwnQRPre, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(OwnQRPre->mapToGlobal(at)); });

    ZQExcel = new TZQExcel(this);
    ZQExcel->setObjectName(QStringLiteral("ZQExcel"));

    sbtn100->OnClick = [this](QObject *s) { sbtnWidClick(s); };
    sbtnAll->OnClick = [this](QObject *s) { sbtnWidClick(s); };
    sbtnFirst->OnClick = [this](QObject *s) { sbtnFirstClick(s); };
    sbtnPre->OnClick = [this](QObject *s) { sbtnPreClick(s); };
    sbtnNext->OnClick = [this](QObject *s) { sbtnFirstClick(s); };
    sbtnEnd->OnClick = [this](QObject *s) { sbtnFirstClick(s); };
    PrintSB->OnClick = [this](QObject *s) { PrintSBClick(s); };
    Button_Excel->OnClick = [this](QObject *s) { Button_ExcelClick(s); };
    CloseSB->OnClick = [this](QObject *s) { CloseSBClick(s); };
    N1->OnClick = [this](QObject *s) { sbtnPrinterClick(s); };
    N5->OnClick = [this](QObject *s) { N5Click(s); };
    N6->OnClick = [this](QObject *s) { N6Click(s); };
    connect(OwnQRPre, &report::Preview::pagesAvailable, this, [this](int n) { OwnQRPrePageAvailable(n); });

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnActivate = [this](QObject *s) { FormActivate(s); };
    OnClose = [this](QObject *s, ui::CloseAction &a) { FormClose(s, a); };
    // A later preview takes this pointer over; when that one is destroyed it becomes null and does
    // not go back to an earlier window still open.
    PrevForm = this;
}

TPrevForm::~TPrevForm() = default;

// Lays the three bands out by hand. At 575 high with a status bar of 22, the preview gets 575 - 57
// - 22 = 496; in a window lower than both bars it gets 0, not a negative height. The bars must
// exist by now: Qt holds a hidden widget's resize event back until it is shown, after the
// constructor has run.
void TPrevForm::resizeEvent(QResizeEvent *e)
{
    ui::Form::resizeEvent(e);
    const int w = width(), h = height();
    CoolBar1->setGeometry(0, 0, w, 57);
    ToolBar1->setGeometry(2, 2, w - 4, 53);
    const int status = sbarPrint->sizeHint().height();
    sbarPrint->setGeometry(0, h - status, w, status);
    OwnQRPre->setGeometry(0, 57, w, qMax(0, h - 57 - status));
}

void TPrevForm::FormCreate(QObject *)
{
    // A single border, but the window opens maximised; restored it is 575 high.
    setMinimumSize(0, 0);
    // Qt clamps resize to the minimum and maximum size, so both limits are opened before the new
    // height is set.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(width(), 575);
    ExcelRowNumbers = false;
    setWindowStateKind(ui::WindowState::Maximized);
}

void TPrevForm::FormActivate(QObject *)
{
    if (windowStateKind() == ui::WindowState::Normal)
        move(0, 0);
}

void TPrevForm::FormClose(QObject *, ui::CloseAction &action)
{
    action = ui::caFree;
}

void TPrevForm::Attach(std::shared_ptr<report::Report> r)
{
    OwnQRPre->setReport(std::move(r));
}

QString TPrevForm::StatusText() const
{
    return sbarPrint->currentMessage();
}

void TPrevForm::OwnQRPrePageAvailable(int pageCount)
{
    // Goes to page 1 before pageNumber is read for the text, so a report of 12 pages starts with
    // 总共12页,第1页.
    OwnQRPre->setPageNumber(1);
    sbarPrint->setSimpleText(QStringLiteral("总共") + QString::number(pageCount) + QStringLiteral("页,第")
                             + QString::number(OwnQRPre->pageNumber()) + QStringLiteral("页"));
}

void TPrevForm::sbtnWidClick(QObject *sender)
{
    if (sender == sbtn100)
        OwnQRPre->setZoom(100);
    else
        OwnQRPre->zoomToFit();
}

// Serves all four page buttons and tells them apart by sender. The limits are left to the preview:
// on page 1 the previous button asks for page 0. The status text is therefore built from the page
// number read back afterwards, not from the one asked for.
void TPrevForm::pageButton(QObject *sender)
{
    if (sender == sbtnFirst)
        OwnQRPre->setPageNumber(1);
    else if (sender == sbtnPre)
        OwnQRPre->setPageNumber(OwnQRPre->pageNumber() - 1);
    else if (sender == sbtnNext)
        OwnQRPre->setPageNumber(OwnQRPre->pageNumber() + 1);
    else if (sender == sbtnEnd)
        OwnQRPre->setPageNumber(OwnQRPre->pageCount());
    sbarPrint->setSimpleText(QStringLiteral("总共") + QString::number(OwnQRPre->pageCount()) + QStringLiteral("页, 第")
                             + QString::number(OwnQRPre->pageNumber()) + QStringLiteral("页"));
}

void TPrevForm::sbtnFirstClick(QObject *sender)
{
    pageButton(sender);
}

void TPrevForm::sbtnPreClick(QObject *sender)
{
    pageButton(sender);
}

// Does nothing without a prepared report. The printers are looked up at each press, which decides
// between the two ways out: a PDF file when there are none, else the print dialog. Cancelling
// either dialog ends it silently; a PDF that cannot be written gives a warning.
void TPrevForm::PrintSBClick(QObject *)
{
    report::Report *r = OwnQRPre->report();
    if (!r || !r->prepared())
        return;
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer here: the pages go into a PDF file the user names.
        ui::FileRequest request;
        request.kind = ui::FileRequest::Save;
        request.owner = this;
        request.caption = QStringLiteral("打印到PDF文件");
        request.directory = QDir::homePath();
        request.fileName = (r->Title.isEmpty() ? QStringLiteral("打印") : r->Title) + QStringLiteral(".pdf");
        request.filter = QStringLiteral("PDF文件 (*.pdf)");
        request.defaultSuffix = QStringLiteral("pdf");
        const ui::FileAnswer answer = ui::interaction().fileDialog(request);
        if (!answer.accepted || answer.file().isEmpty())
            return;
        if (!r->exportPdf(answer.file()))
            MessageWarn(QStringLiteral("不能写入文件\"") + answer.file() + QStringLiteral("\""));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    ui::PrinterRequest request;
    request.kind = ui::PrinterRequest::Print;
    request.owner = this;
    // The dialog works on this very printer object, so what the user sets there applies to the
    // print below.
    request.printer = &printer;
    if (ui::interaction().printerDialog(request))
        r->print(printer);
}

void TPrevForm::Button_ExcelClick(QObject *)
{
    // Taken over at the click, so the opener may still change the settings while the window is
    // open. Headings and summary stay empty unless it fills them.
    ZQExcel->ID = ExcelRowNumbers;
    ZQExcel->ExportToExcel(ExcelColumns, ExcelHeadings, ExcelSummary);
}

void TPrevForm::CloseSBClick(QObject *)
{
    close();
}

void TPrevForm::N5Click(QObject *)
{
    OwnQRPre->setZoom(OwnQRPre->zoom() + 1);
}

void TPrevForm::N6Click(QObject *)
{
    OwnQRPre->setZoom(OwnQRPre->zoom() - 1);
}

void TPrevForm::sbtnPrinterClick(QObject *)
{
    update();
    OwnQRPre->viewport()->update();
}

// The base class goes first and may use the key up by setting it to 0, after which nothing here
// matches. Keys handled here are set to 0 in the same way.
void TPrevForm::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    ui::Form::keyDown(key, shift);
    // Arrow keys can carry the keypad flag on some platforms; with it left in, the comparison with
    // Ctrl alone would fail. Shift, Ctrl and Alt are kept, so Alt+F4 does not match the plain F4
    // below.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A disabled button blocks its key as well, and the key then stays unused.
    auto fire = [&key](ui::ToolButton *b, const std::function<void()> &run) {
        if (b->isEnabled()) {
            run();
            key = 0;
        }
    };
    if (key == Qt::Key_F11 && mods == Qt::NoModifier)
        fire(PrintSB, [this] { PrintSBClick(PrintSB); });
    else if ((key == Qt::Key_F4 || key == Qt::Key_Escape) && mods == Qt::NoModifier)
        fire(CloseSB, [this] { CloseSBClick(CloseSB); });
    else if (mods == Qt::ControlModifier && key == Qt::Key_Up) {
        N5Click(N5);
        key = 0;
    } else if (mods == Qt::ControlModifier && key == Qt::Key_Down) {
        N6Click(N6);
        key = 0;
    } else if (mods == Qt::ControlModifier && key == Qt::Key_P) {
        sbtnPrinterClick(N1);
        key = 0;
    }
}

// The export fields are filled before Attach and show, so the window is complete when it appears.
// The call returns with the window still open, so exportData has to outlive the window, and the
// returned pointer is good only until the user closes it.
TPrevForm *OpenGridPreview(QWidget *owner, std::shared_ptr<report::Report> r, db::Query *exportData,
                           const TExcelFieldArray &columns, bool rowNumbers)
{
    auto *form = ui::createForm<TPrevForm>(owner);
    form->ExcelRowNumbers = rowNumbers;
    form->Button_Excel->setVisible(true);
    form->ZQExcel->DataSet = exportData;
    // Reads the title before r is moved away below; a null report gives an empty name.
    form->ZQExcel->ReportName = r ? r->Title : QString();
    form->ExcelColumns = columns;
    form->Attach(std::move(r));
    form->show();
    return form;
}
