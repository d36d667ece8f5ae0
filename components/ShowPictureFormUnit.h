#pragma once
// The picture viewer "图片浏览": shows a BMP or JPEG file fitted into the window, centred, and
// lets the user pan it with the left mouse button.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QImage>

// Decodes a JPEG file with libjpeg. A null image when the file is no JPEG.
QImage DecodeJpegFile(const QString &path);

class TShowPictureForm : public ui::Form {
    Q_OBJECT
public:
    explicit TShowPictureForm(QWidget *owner = nullptr);

    ui::Panel *Panel1;
    ui::Image *Image1;
    ui::Label *Label1;       // transparent, over the whole panel; takes the mouse

    // Loads the picture: the extension of typeName decides how (".BMP" through Qt, ".JPG" and
    // ".JPEG" through libjpeg); another extension is tried as BMP and then as JPEG. A file that
    // decodes as neither: "图形文件装载过程发生错误" and false.
    bool ShowPicture(const QString &fileName, const QString &typeName);

    void FormShow(QObject *sender);
    // Fits and centres the picture in the panel (the show step).
    void FitPicture();

    // Fitting as a plain computation: the picture's size and place in a panel of that size.
    static QRect FittedRect(QSize panel, QSize picture);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QPoint m_dragStart;
    QPoint m_imageAtDrag;
    bool m_dragging = false;
};
