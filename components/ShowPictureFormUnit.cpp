/*
 * Decodes a BMP or JPEG file and shows it in a window where it can be dragged with the mouse.
 * ShowPicture loads the picture at its full size and should come before the window is shown,
 * because FormShow does the fitting. A transparent label lies over the whole panel and takes the
 * mouse events, which eventFilter turns into moves of the image below.
 */
#include "components/ShowPictureFormUnit.h"

#include "lib/ZQFun.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// Halves round to the even neighbour.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// mgr has to stay the first member: libjpeg only knows its address, and the error handler casts
// that back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg's default handler ends the process. This one must not return either, so it jumps back
// into DecodeJpegFile, which then gives a null image.
void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegNoMessage(j_common_ptr) {}

} // namespace

QImage DecodeJpegFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 4)
        return {};

    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.output_message = jpegNoMessage;
    // Nothing with a destructor may live between setjmp and a longjmp back to it.
    QImage *result = new QImage;
    // The pointer in result is not changed after this point, so it still has its value when a jump
    // comes back here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Goes between header and start: reading the header sets the default colour space, and
    // starting fixes it. RGB gives the 3 bytes per pixel that the image format expects.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // A header may claim up to 65535 x 65535: beyond the limit the other image formats are read
    // with (and a damaged header's size), no picture rather than gigabytes.
    const qint64 bytes = qint64(cinfo.output_width) * cinfo.output_height * 3;
    // The size is counted in 64 bits, since 65535 x 65535 x 3 is about 12.9 billion. A limit of
    // 256 admits 9000 x 9000 x 3 = 243,000,000 bytes but not 10000 x 10000 x 3 = 300,000,000.
    const int limitMb = QImageReader::allocationLimit();   // 0: none
    if ((limitMb > 0 && bytes > qint64(limitMb) * 1024 * 1024)
        || (*result = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888)).isNull()) {
        jpeg_destroy_decompress(&cinfo);
        delete result;
        return {};
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = result->scanLine(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    QImage out = *result;
    delete result;
    return out;
}

TShowPictureForm::TShowPictureForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("ShowPictureForm"));
    setCaption(QStringLiteral("图片浏览"));
    setClientSize(1000, 730);
    setWindowStateKind(ui::WindowState::Maximized);
    Panel1 = new ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setColor(ui::clWhite);
    Panel1->setBevelOuter(ui::Bevel::Lowered);
    ui::setBounds(Panel1, 0, 0, 1000, 730);
    Image1 = new ui::Image(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setCenter(true);
    Image1->setStretch(true);
    Image1->setVisible(false);
    Label1 = new ui::Label(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTransparent(true);
    Label1->setGeometry(Panel1->rect());
    Label1->setMouseTracking(true);
    Label1->installEventFilter(this);
    OnShow = [this](QObject *s) { FormShow(s); };
    // A resize adjusts only panel and label; the picture keeps its place and size until the next
    // show.
    OnResize = [this](QObject *) {
        Panel1->setGeometry(rect());
        Label1->setGeometry(Panel1->rect());
    };
}

bool TShowPictureForm::ShowPicture(const QString &fileName, const QString &typeName)
{
    // The type comes from typeName, so the file itself may have any name: scan.Jpg gives .JPG.
    const QString ext = QLatin1Char('.') + QFileInfo(typeName).suffix().toUpper();
    QImage img;
    if (ext == QLatin1String(".BMP")) {
        img.load(fileName, "BMP");
    } else if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG")) {
        img = DecodeJpegFile(fileName);
    } else {
        // A title without a known extension: the file is taken for what it decodes as.
        img.load(fileName, "BMP");
        if (img.isNull())
            img = DecodeJpegFile(fileName);
    }
    if (img.isNull()) {
        MessageWarn(QStringLiteral("图形文件装载过程发生错误"));
        return false;
    }
    Image1->setPicture(QPixmap::fromImage(img));
    Image1->resize(img.size());
    Image1->setVisible(true);
    return true;
}

// Shrinks to the panel less 30 pixels of height, never enlarges, and centres. In a 1000 x 730
// panel a 1200 x 1800 picture first becomes 1000 x 1500, still over 700 high, so the height
// decides: 467 x 700, at left 266 (266.5 rounded to even) and top 0.
QRect TShowPictureForm::FittedRect(QSize panel, QSize picture)
{
    const int pw = panel.width(), ph = panel.height(), ah = ph - 30;
    const int iw = picture.width(), ih = picture.height();
    QSize size(iw, ih);
    if (iw > pw) {
        size = QSize(pw, roundHalfEven(double(pw) / iw * ih));
        if (size.height() > ah)
            size = QSize(roundHalfEven(double(ah) / ih * iw), ah);
    } else if (ih > ah) {
        size = QSize(roundHalfEven(double(ah) / ih * iw), ah);
    }
    const int left = pw - size.width() > 0 ? roundHalfEven((pw - size.width()) / 2.0) : 0;
    const int top = ph - size.height() > 30 ? roundHalfEven((ph - 30 - size.height()) / 2.0) : 0;
    return QRect(QPoint(left, top), size);
}

void TShowPictureForm::FitPicture()
{
    const QPixmap pic = Image1->picture();
    if (pic.isNull())
        return;
    // Starts from the picture's own size, so showing again undoes a drag and never shrinks it
    // twice.
    Image1->setGeometry(FittedRect(Panel1->size(), pic.size()));
}

void TShowPictureForm::FormShow(QObject *)
{
    ForceFocus(this);
    Panel1->setGeometry(rect());
    Label1->setGeometry(Panel1->rect());
    FitPicture();
    // Keeps the label above the image, which would otherwise get the mouse itself.
    Label1->raise();
}

bool TShowPictureForm::eventFilter(QObject *o, QEvent *e)
{
    if (o != Label1)
        return ui::Form::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        const QPoint p = me->position().toPoint();
        const QRect r = Image1->geometry();
        // right() and bottom() name the last pixel, so the + 1 lets a press just past the edge
        // count; the cursor test below widens its rectangle to match.
        const bool inside = p.x() >= r.left() && p.x() <= r.right() + 1 && p.y() >= r.top() &&
                            p.y() <= r.bottom() + 1;
        if (me->button() == Qt::LeftButton && Image1->isVisible() && inside) {
            m_dragStart = p;
            m_imageAtDrag = r.topLeft();
            m_dragging = true;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(e);
        const QPoint p = me->position().toPoint();
        if (m_dragging && (me->buttons() & Qt::LeftButton)) {
            // Measured from the start of the drag, so no error adds up: with the image at 0, 100,
            // pressed at 300, 200 and now at 320, 190, it goes to 20, 90.
            Image1->move(p.x() + m_imageAtDrag.x() - m_dragStart.x(), p.y() + m_imageAtDrag.y() - m_dragStart.y());
        }
        const QRect r = Image1->geometry();
        Label1->setCursor(Image1->isVisible() && r.adjusted(0, 0, 1, 1).contains(p) ? Qt::PointingHandCursor
                                                                                       : Qt::ArrowCursor);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return ui::Form::eventFilter(o, e);
    }
}
