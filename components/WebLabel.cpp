/*
 * Shows a label as a link and passes URLAdd to the desktop when the left button is released; the
 * colour stored at the press is put back before the target opens.
 */
#include "components/WebLabel.h"

#include "platform/ui/Services.h"

#include <QMouseEvent>



TWebLabel::TWebLabel(QWidget *parent) : ui::Label(parent, QStringLiteral("WebLabel"))
{
    setTransparent(true);
    setCursor(Qt::PointingHandCursor);
    ui::setFontColor(this, ui::clBlue);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

void TWebLabel::mousePressEvent(QMouseEvent *e)
{
    m_pressColor = ui::fontColor(this);
    if (e->button() == Qt::LeftButton)
        ui::setFontColor(this, ClickColor);
    ui::Label::mousePressEvent(e);
}

void TWebLabel::mouseMoveEvent(QMouseEvent *e)
{
    if (EnableHover) {
        ui::setFontColor(this, HoverColor);
        DoHover();
    }
    ui::Label::mouseMoveEvent(e);
}

void TWebLabel::mouseReleaseEvent(QMouseEvent *e)
{
    ui::Label::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    ui::setFontColor(this, m_pressColor);
    if (!ui::shellOpen(URLAdd))
        DoErrorLoading(QStringLiteral("Unable to load browser"));
}


