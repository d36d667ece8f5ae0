/*
 * Paints a shadow, a face, a frame and a caption in that order and turns mouse presses into click
 * events. The shadow and face are rectangles of equal size, moved apart by the shadow width.
 * Children given to AlignClient are placed over the face again whenever the panel's size or the
 * shadow width changes.
 */
#include "components/ZQPanelUnit.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>



TZQPanel::TZQPanel(QWidget *parent) : QWidget(parent), ui::Control(this)
{
    resize(185, 41);
    setFocusPolicy(Qt::NoFocus);
    // The panel's own Color is not painted: what lies under it shows outside shadow and face.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TZQPanel::SetBorderLine(TBorderLine v) { if (v != m_borderLine) { m_borderLine = v; update(); } }
void TZQPanel::SetTextStyle(TTextStyle v) { if (v != m_textStyle) { m_textStyle = v; update(); } }
void TZQPanel::SetColor_High(ui::Color c) { if (c != m_high) { m_high = c; update(); } }
void TZQPanel::SetColor_Low(ui::Color c) { if (c != m_low) { m_low = c; update(); } }
void TZQPanel::SetFaceColor(ui::Color c) { if (c != m_face) { m_face = c; update(); } }
void TZQPanel::SetShadowColor(ui::Color c) { if (c != m_shadow) { m_shadow = c; update(); } }
void TZQPanel::SetAlignment(Qt::Alignment a) { m_alignment = a; update(); }
void TZQPanel::SetCaption(const QString &c) { m_caption = c; update(); }

void TZQPanel::SetShadowWidth(int w)
{
    // Out of range values are clamped, not refused: 15 becomes 10. The children are then realigned
    // because the face changes with the shadow.
    m_shadowWidth = qBound(0, w, 10);
    realign();
    update();
}

// Rectangles as (left, top)-(right, bottom) with the right and bottom edges excluded.
QRect TZQPanel::ShadowRect() const
{
    const int s = m_shadowWidth / 2;
    // These QRect corners are inclusive, hence the extra -1. At 185 by 41 with shadow width 2, s
    // is 1 and the shadow runs from (2, 2) to (184, 40). FaceRect moves it back by 2, to (0,
    // 0)-(182, 38).
    return QRect(QPoint(s, s), QPoint(width() - s - 1, height() - s - 1)).translated(s, s);
}

QRect TZQPanel::FaceRect() const
{
    return ShadowRect().translated(-m_shadowWidth, -m_shadowWidth);
}

void TZQPanel::AlignClient(QWidget *child)
{
    // Held through a QPointer: a child deleted elsewhere turns into null and realign skips it.
    m_clientChildren.append(child);
    realign();
}

void TZQPanel::realign()
{
    const int s = m_shadowWidth / 2;
    const QRect r = QRect(QPoint(s, s), QPoint(width() - s - 1, height() - s - 1)).translated(-s, -s);
    for (const QPointer<QWidget> &c : m_clientChildren)
        if (c)
            c->setGeometry(r);
}

void TZQPanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    realign();
}

void TZQPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(ShadowRect(), ui::toQColor(m_shadow));
    const QRect face = FaceRect();
    p.fillRect(face, ui::toQColor(m_face));

    if (m_borderLine != blNone) {
        const int h = height(), w = width(), sw = m_shadowWidth;
        // A raised frame has m_high on the left and top and m_low on the right and bottom. A
        // lowered frame swaps the two.
        const QColor first = ui::toQColor(m_borderLine == blRaised ? m_high : m_low);
        const QColor second = ui::toQColor(m_borderLine == blRaised ? m_low : m_high);
        const QPoint bottomLeft(0, h - sw - 1), topLeft(0, 0), topRight(w - sw - 1, 0),
            bottomRight(w - sw - 1, h - sw - 1);
        p.setPen(first);
        p.drawLine(bottomLeft, topLeft);
        p.drawLine(topLeft, topRight);
        p.setPen(second);
        p.drawLine(topRight, bottomRight);
        p.drawLine(bottomRight, bottomLeft);
    }

    if (!m_caption.isEmpty()) {
        p.setFont(font());
        const int th = QFontMetrics(font()).height();
        QRect line = face;
        // Centres one text line in the face: with edges 0 and 38 and a text height of 15, top is
        // (0 + 38 + 1 - 15) / 2 = 12.
        const int top = (face.top() + face.bottom() + 1 - th) / 2;
        line.setTop(top);
        line.setHeight(th);
        const int flags = int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextExpandTabs |
                          Qt::TextSingleLine;
        // The relief is a second copy in m_high, one pixel up and left for raised or down and
        // right for lowered. It is drawn first so that the real text covers it.
        if (m_textStyle == txRaised) {
            p.setPen(ui::toQColor(m_high));
            p.drawText(line.translated(-1, -1), flags, m_caption);
        } else if (m_textStyle == txLowered) {
            p.setPen(ui::toQColor(m_high));
            p.drawText(line.translated(1, 1), flags, m_caption);
        }
        p.setPen(ui::toQColor(ui::fontColor(this)));
        p.drawText(line, flags, m_caption);
    }
}

void TZQPanel::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    // OnClick fires on the press, without waiting for the release.
    if (e->button() == Qt::LeftButton)
        ui::fire(OnClick, this);
}

void TZQPanel::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base implementation hands the event to mousePressEvent, so a left double click fires
    // OnClick once more before OnDblClick.
    QWidget::mouseDoubleClickEvent(e);
    ui::fire(OnDblClick, this);
}


