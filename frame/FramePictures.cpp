/*
 * Paints the frame's icons with QPainter from a kind and a side length, and hands back a square
 * pixmap with a transparent background. The kind picks one branch of an if chain. Nearly
 * everything is placed as a fraction of the side, so the same recipe serves a 28-pixel tool button
 * and a 75-pixel shortcut. The folder and sheet lambdas hold the shapes that several kinds share,
 * and they draw through the one painter of the call.
 */
#include "frame/FramePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

// The kind is compared exactly, upper and lower case included. An unknown kind still gives a
// picture, a plain grey frame, so a mistyped name shows on screen and does not fail. The size must
// be positive, because Qt cannot paint on an empty pixmap.
QPixmap FramePicture(const QString &kind, int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap starts with undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Leaves its own pen and gradient brush set on the shared painter; whatever a branch draws
    // afterwards has to set its own.
    auto folder = [&](const QColor &c) {
        QLinearGradient g(0, 0, 0, s);
        g.setColorAt(0, c.lighter(140));
        g.setColorAt(1, c);
        p.setPen(QPen(c.darker(160), s / 32 + 1));
        p.setBrush(g);
        QPainterPath path;
        path.moveTo(s * 0.08, s * 0.25);
        path.lineTo(s * 0.40, s * 0.25);
        path.lineTo(s * 0.48, s * 0.34);
        path.lineTo(s * 0.92, s * 0.34);
        path.lineTo(s * 0.92, s * 0.86);
        path.lineTo(s * 0.08, s * 0.86);
        path.closeSubpath();
        p.drawPath(path);
    };
    auto sheet = [&](qreal x, qreal y, qreal w, qreal h) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), s / 40 + 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x, y, w, h));
        // Dividing by 4.5 keeps the third line clear of the lower edge: with h = 45 the lines lie
        // at 10, 20 and 30 below the top.
        for (int i = 1; i <= 3; ++i)
            p.drawLine(QPointF(x + w * 0.15, y + h * i / 4.5), QPointF(x + w * 0.85, y + h * i / 4.5));
    };
    if (kind == QStringLiteral("archive")) {
        folder(QColor(0xE0, 0xA0, 0x20));
        sheet(s * 0.3, s * 0.12, s * 0.4, s * 0.5);
    } else if (kind == QStringLiteral("type")) {
        folder(QColor(0x40, 0x90, 0x40));
    } else if (kind == QStringLiteral("detail")) {
        sheet(s * 0.15, s * 0.1, s * 0.55, s * 0.75);
        p.setPen(QPen(QColor(0x20, 0x40, 0xA0), s / 12));
        p.setBrush(Qt::NoBrush);
        // The lens ends near 0.74 on its diagonal, so the handle starting at 0.75 just meets it.
        p.drawEllipse(QRectF(s * 0.48, s * 0.48, s * 0.3, s * 0.3));
        p.drawLine(QPointF(s * 0.75, s * 0.75), QPointF(s * 0.92, s * 0.92));
    } else if (kind == QStringLiteral("files") || kind == QStringLiteral("detailfiles")) {
        // The rear sheet comes first, so that the white front sheet covers part of it.
        sheet(s * 0.3, s * 0.08, s * 0.5, s * 0.62);
        sheet(s * 0.18, s * 0.22, s * 0.5, s * 0.62);
        if (kind == QStringLiteral("detailfiles")) {
            p.setBrush(QColor(0x30, 0x70, 0xC0));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(s * 0.6, s * 0.6, s * 0.3, s * 0.3));
        }
    } else if (kind == QStringLiteral("lend")) {
        folder(QColor(0xB0, 0x50, 0x50));
        p.setPen(QPen(Qt::white, s / 14));
        p.drawLine(QPointF(s * 0.3, s * 0.6), QPointF(s * 0.7, s * 0.6));
        p.drawLine(QPointF(s * 0.58, s * 0.5), QPointF(s * 0.7, s * 0.6));
        p.drawLine(QPointF(s * 0.58, s * 0.7), QPointF(s * 0.7, s * 0.6));
    } else if (kind == QStringLiteral("excel")) {
        p.setPen(QPen(QColor(0x10, 0x60, 0x30), s / 30 + 1));
        p.setBrush(QColor(0x20, 0x90, 0x50));
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76), s * 0.08, s * 0.08);
        p.setPen(QPen(Qt::white, s / 10));
        p.drawLine(QPointF(s * 0.32, s * 0.3), QPointF(s * 0.68, s * 0.7));
        p.drawLine(QPointF(s * 0.68, s * 0.3), QPointF(s * 0.32, s * 0.7));
    } else if (kind == QStringLiteral("backup")) {
        p.setPen(QPen(QColor(0x30, 0x30, 0x80), s / 30 + 1));
        p.setBrush(QColor(0x50, 0x60, 0xC0));
        p.drawRect(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.15, s * 0.4, s * 0.25));
    } else if (kind == QStringLiteral("exit")) {
        p.setPen(QPen(QColor(0xA0, 0x20, 0x20), s / 10));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 120 and sweeping 300 degrees ends at 60, which leaves the gap at the top for the upright
        // stroke.
        p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 120 * 16, 300 * 16);
        p.drawLine(QPointF(s * 0.5, s * 0.12), QPointF(s * 0.5, s * 0.48));
    } else if (kind == QStringLiteral("arrow")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x80, 0xD0));
        QPainterPath path;
        path.moveTo(s * 0.1, s * 0.4);
        path.lineTo(s * 0.6, s * 0.4);
        path.lineTo(s * 0.6, s * 0.25);
        path.lineTo(s * 0.9, s * 0.5);
        path.lineTo(s * 0.6, s * 0.75);
        path.lineTo(s * 0.6, s * 0.6);
        path.lineTo(s * 0.1, s * 0.6);
        path.closeSubpath();
        p.drawPath(path);
    } else if (kind == QStringLiteral("user") || kind == QStringLiteral("key")) {
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), s / 16));
        p.setBrush(QColor(0xE8, 0xC0, 0x40));
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.44, s * 0.44));
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.88, s * 0.88));
        p.drawLine(QPointF(s * 0.75, s * 0.75), QPointF(s * 0.88, s * 0.62));
    } else {
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawRect(QRectF(2, 2, s - 4, s - 4));
    }
    return pixmap;
}
