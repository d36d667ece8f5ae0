/*
 * Measures and paints a caption with an optional raised, inset or shadow effect. The setters here
 * store a value and then remeasure, repaint or do both. Measuring and painting share
 * DrawLabelText(): AdjustLabelBounds() calls it without a painter to get the text size, and
 * paintEvent() calls it to draw. The caption also feeds updateAccelerator(), which ties its
 * mnemonic key to the focus control.
 */
#include "components/ZQ3DLABELUnit.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>



TCustomExtLabel::TCustomExtLabel(QWidget *parent) : QWidget(parent), ui::Control(this)
{
    resize(66, 18);
    setAutoFillBackground(false);
}

void TCustomExtLabel::SetCaption(const QString &c)
{
    m_caption = c.left(255);
    updateAccelerator();
    AdjustLabelBounds();
    update();
}

void TCustomExtLabel::SetDrawType(TDrawType t)
{
    m_drawType = t;
    AdjustLabelBounds();
    update();
}

void TCustomExtLabel::SetLightColor(ui::Color c) { m_light = c; update(); }
void TCustomExtLabel::SetDarkColor(ui::Color c) { m_dark = c; update(); }

void TCustomExtLabel::SetShadowIndent(int v)
{
    // A value outside -50 to 50 is ignored, not clamped, so the previous indent stays in force.
    if (v < -50 || v > 50 || v == m_shadowIndent)
        return;
    m_shadowIndent = v;
    if (m_drawType == dtShadow)
        AdjustLabelBounds();
    update();
}

void TCustomExtLabel::SetAlignment(Qt::Alignment a) { m_alignment = a; update(); }

void TCustomExtLabel::SetAutoSize(bool on)
{
    m_autoSize = on;
    AdjustLabelBounds();
}

void TCustomExtLabel::SetShowAccelChar(bool on)
{
    m_showAccelChar = on;
    updateAccelerator();
    update();
}

void TCustomExtLabel::SetTransparent(bool on) { m_transparent = on; update(); }

void TCustomExtLabel::SetWordWrap(bool on)
{
    m_wordWrap = on;
    AdjustLabelBounds();
    update();
}

void TCustomExtLabel::setColor(ui::Color c)
{
    ui::Control::setColor(c);
    update();
}

int TCustomExtLabel::textFlags() const
{
    // Word wrap is left out on purpose of these shared flags: measuring adds it when m_wordWrap is
    // set, painting adds it each time.
    return int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextExpandTabs |
           (m_showAccelChar ? Qt::TextShowMnemonic : 0);
}

QRect TCustomExtLabel::DrawLabelText(QPainter *p, QRect rect, int flags, bool measure) const
{
    QString text = m_caption;
    // An empty caption, or a lone "&", is measured as one space, so the label keeps the height of
    // a text line.
    if (measure && (text.isEmpty() || (m_showAccelChar && text == QLatin1String("&"))))
        text = QStringLiteral(" ");
    if (measure) {
        const QFontMetrics fm(font());
        // Without wrapping, the huge box keeps the width from limiting the text. Only the size of
        // the result is used, placed at the corner of rect.
        const QRect bound = (flags & Qt::TextWordWrap)
                                ? fm.boundingRect(rect, flags, text)
                                : fm.boundingRect(QRect(rect.topLeft(), QSize(100000, 100000)),
                                                  flags & ~int(Qt::AlignHorizontal_Mask), text);
        return QRect(rect.topLeft(), bound.size());
    }
    p->setFont(font());
    // A disabled label is drawn flat in the palette's disabled colour, with no light or dark
    // copies.
    if (!isEnabled()) {
        p->setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p->drawText(rect, flags, text);
        return rect;
    }
    // Paints one offset copy of the caption. The copies must come before the caption itself, which
    // covers them.
    auto copy = [&](int dx, int dy, ui::Color c) {
        p->setPen(ui::toQColor(c));
        p->drawText(rect.translated(dx, dy), flags, text);
    };
    QRect own = rect;
    switch (m_drawType) {
    case dtNone: break;
    case dtShadow:
        // Indent 2 puts the dark copy at (2, 2) and leaves the caption in place. Indent -3 leaves
        // the dark copy in place and moves the caption to (3, 3).
        if (m_shadowIndent > 0) {
            copy(m_shadowIndent, m_shadowIndent, m_dark);
        } else {
            copy(0, 0, m_dark);
            own = rect.translated(-m_shadowIndent, -m_shadowIndent);
        }
        break;
    case dtLightRaised: copy(-1, -1, m_light); break;
    case dtHeavyRaised: copy(-1, -1, m_light); copy(1, 1, m_dark); break;
    case dtLightInsert: copy(1, 1, m_light); break;
    case dtHeavyInsert: copy(1, 1, m_light); copy(-1, -1, m_dark); break;
    }
    p->setPen(ui::toQColor(ui::fontColor(this)));
    p->drawText(own, flags, text);
    return own;
}

void TCustomExtLabel::AdjustLabelBounds()
{
    if (!m_autoSize)
        return;
    int flags = textFlags() & ~int(Qt::AlignHorizontal_Mask);
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    const QRect measured = DrawLabelText(nullptr, rect(), flags, true);
    // Room for the effect. For a text of 40 by 12, a shadow of 2 gives 42 by 14, and a shadow of
    // -3 gives 46 by 18, because shift and d both count.
    const int d = m_drawType == dtShadow ? qAbs(m_shadowIndent) : 2;
    // With a shadow of negative indent the caption itself sits |indent| to the right and down.
    const int shift = (m_drawType == dtShadow && m_shadowIndent <= 0) ? -m_shadowIndent : 0;
    const int w = measured.right() + 1 + shift + d;
    const int h = measured.bottom() + 1 + shift + d;
    // Right-aligned labels grow to the left: at x 100 and width 66 the right edge is 166, so a new
    // width of 42 moves x to 124.
    if (m_alignment & Qt::AlignRight) {
        const int right = x() + width();
        setGeometry(right - w, y(), w, h);
    } else {
        setGeometry(x(), y(), w, h);
    }
}

void TCustomExtLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), ui::toQColor(color() == ui::clDefault ? ui::clBtnFace : color()));
    DrawLabelText(&p, rect(), textFlags() | Qt::TextWordWrap, false);
}

void TCustomExtLabel::updateAccelerator()
{
    // The old shortcut goes first, otherwise the previous caption's key would stay active in the
    // window.
    delete m_accel;
    m_accel = nullptr;
    if (!m_showAccelChar)
        return;
    const QKeySequence seq = QKeySequence::mnemonic(m_caption);
    if (seq.isEmpty() || !window())
        return;
    m_accel = new QShortcut(seq, window());
    // The label is the context object, so the connection ends when the label is destroyed.
    connect(m_accel, &QShortcut::activated, this, [this] {
        if (isEnabled() && m_focusControl && m_focusControl->isEnabled() && m_focusControl->isVisible())
            m_focusControl->setFocus(Qt::ShortcutFocusReason);
    });
}

void TCustomExtLabel::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    DoMouseEnter();
}

void TCustomExtLabel::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    DoMouseLeave();
}

void TCustomExtLabel::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        AdjustLabelBounds();
        update();
    }
}

void TCustomExtLabel::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        ui::fire(OnClick, this);
}

void TCustomExtLabel::mouseDoubleClickEvent(QMouseEvent *e)
{
    // Qt's base handler calls mousePressEvent(), so a left double click fires OnClick for each
    // press and then OnDblClick.
    QWidget::mouseDoubleClickEvent(e);
    ui::fire(OnDblClick, this);
}


