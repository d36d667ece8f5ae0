// The shadowed panel, the 3D label and the link label: geometry of the painting, automatic size,
// and the link label's failure report.
#include "components/WebLabel.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQPanelUnit.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A rectangle as (left,top)-(right,bottom) with the right and bottom edges outside it.
QString edgeRect(const QRect &r)
{
    // QRect::right() is left + width - 1, the last column inside, hence the added 1. The face, 183
    // wide from x = 0, has right() 182 and prints as 183.
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
}

TEST(ZQPanel, ShadowFaceAndFrameGeometry)
{
    TZQPanel panel;
    ASSERT_EQ(panel.size(), QSize(185, 41));
    EXPECT_EQ(panel.ShadowWidth(), 2);
    EXPECT_EQ(edgeRect(panel.ShadowRect()), "(2,2)-(185,41)");
    EXPECT_EQ(edgeRect(panel.FaceRect()), "(0,0)-(183,39)");

    // Colours are written blue, green, red from the high byte down, so 0x0000FF is checked below
    // as QColor(255, 0, 0).
    panel.SetShadowColor(0x0000FF);   // red
    panel.SetFaceColor(0x00FF00);     // green
    panel.SetColor_High(0xFF0000);    // blue
    panel.SetColor_Low(0xFFFF00);     // aqua
    QImage img(panel.size(), QImage::Format_ARGB32);
    // A transparent start leaves alpha 0 wherever the panel paints nothing, which the check at
    // (184, 0) relies on.
    img.fill(Qt::transparent);
    // Without DrawWindowBackground in the flags Qt does not fill the widget's background, so what
    // appears is the panel's own painting.
    panel.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(184, 40), QColor(255, 0, 0)) << "shadow at the bottom right";
    EXPECT_EQ(img.pixelColor(100, 20), QColor(0, 255, 0)) << "face";
    EXPECT_EQ(img.pixelColor(0, 20), QColor(0, 0, 255)) << "left frame line, first colour";
    EXPECT_EQ(img.pixelColor(100, 0), QColor(0, 0, 255)) << "top frame line";
    // The face ends before x = 183 and y = 39, so its last column is 182 and its last row 38.
    EXPECT_EQ(img.pixelColor(182, 20), QColor(0, 255, 255)) << "right frame line at x = 182";
    EXPECT_EQ(img.pixelColor(100, 38), QColor(0, 255, 255)) << "bottom frame line at y = 38";
    EXPECT_EQ(img.pixelColor(184, 0).alpha(), 0) << "the panel's own colour is not painted";

    panel.SetBorderLine(blLowered);
    img.fill(Qt::transparent);
    panel.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(img.pixelColor(0, 20), QColor(0, 255, 255)) << "lowered: the colours swap";
}

TEST(ZQPanel, ShadowWidthClampAndClientAlignment)
{
    TZQPanel panel;
    // The width is clamped to 0 to 10: 25 becomes 10, and -3 becomes 0.
    panel.SetShadowWidth(25);
    EXPECT_EQ(panel.ShadowWidth(), 10);
    panel.SetShadowWidth(-3);
    EXPECT_EQ(panel.ShadowWidth(), 0);
    EXPECT_EQ(panel.ShadowRect(), panel.rect());
    EXPECT_EQ(panel.FaceRect(), panel.rect());
    auto *child = new QWidget(&panel);
    panel.AlignClient(child);
    EXPECT_EQ(child->geometry(), panel.rect()) << "with no shadow an alClient child fills the panel";
    // The aligned child follows a new shadow width without another AlignClient call: 185 - 4 = 181
    // and 41 - 4 = 37.
    panel.SetShadowWidth(4);
    EXPECT_EQ(edgeRect(child->geometry()), "(0,0)-(181,37)");
}

TEST(ZQ3DLabel, AutoSizeByDrawTypeAndAlignment)
{
    TZQ3DLabel label;
    EXPECT_EQ(label.size(), QSize(66, 18));
    EXPECT_EQ(label.DrawType(), dtLightRaised);
    const QFontMetrics fm(label.font());
    // The huge rectangle keeps the text from being wrapped or cut, so the result is the caption's
    // natural size.
    auto textSize = [&](const QString &s) { return fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic | Qt::TextExpandTabs, s).size(); };

    label.move(40, 10);
    label.SetCaption("查找条件：");
    EXPECT_EQ(label.size(), textSize("查找条件：") + QSize(2, 2));
    label.SetCaption("查找条件：档案编号 等于 001");
    EXPECT_EQ(label.size(), textSize("查找条件：档案编号 等于 001") + QSize(2, 2));
    EXPECT_EQ(label.x(), 40) << "left edge kept";

    label.SetAlignment(Qt::AlignRight);
    // Taken as x + width, the edge that must stay put while the shorter caption moves x.
    const int right = label.x() + label.width();
    label.SetCaption("短");
    EXPECT_EQ(label.x() + label.width(), right) << "right-aligned: right edge kept";

    label.SetAlignment(Qt::AlignLeft);
    label.SetDrawType(dtShadow);
    // A negative indent counts twice in the size, a positive one once: -3 adds 6 pixels each way,
    // 3 adds 3.
    label.SetShadowIndent(-3);
    EXPECT_EQ(label.size(), textSize("短") + QSize(6, 6));
    label.SetShadowIndent(3);
    EXPECT_EQ(label.size(), textSize("短") + QSize(3, 3));
    // Unlike the panel's shadow width, a value out of range is not clamped; the former 3 stays.
    label.SetShadowIndent(60);
    EXPECT_EQ(label.ShadowIndent(), 3) << "out of range is ignored";

    label.SetDrawType(dtLightInsert);
    // Measuring a blank keeps the label at a line's height when it has no text.
    label.SetCaption("");
    EXPECT_EQ(label.size(), textSize(" ") + QSize(2, 2)) << "an empty caption measures as one blank";
}

TEST(ZQ3DLabel, ShadowCopyDrawnAtItsPlace)
{
    TZQ3DLabel label;
    // An opaque white ground lets the pure red and green be found by exact comparison.
    label.SetTransparent(false);
    label.setColor(ui::clWhite);
    ui::setFontColor(&label, ui::clRed);
    label.SetDarkColor(0x00FF00);
    label.SetDrawType(dtShadow);
    label.SetShadowIndent(-3);
    QFont f = label.font();
    f.setPixelSize(20);
    f.setBold(true);
    label.setFont(f);
    label.SetCaption("W");
    QImage img(label.size(), QImage::Format_RGB32);
    label.render(&img);
    // The caption sits 3 pixels right and down of the dark copy: its leftmost inked column is
    // 3 further right.
    auto firstInk = [&](QRgb want) {
        // Columns are the outer loop, so the first hit is the leftmost one. Blended edge pixels do
        // not match, and -1 means the colour is absent.
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixel(x, y) == want)
                    return x;
        return -1;
    };
    const int dark = firstInk(qRgb(0, 255, 0)), caption = firstInk(qRgb(255, 0, 0));
    // Both must be found first, since a -1 would make the difference below meaningless.
    ASSERT_GE(dark, 0);
    ASSERT_GE(caption, 0);
    EXPECT_EQ(caption - dark, 3);
}

TEST(WebLabel, FailedOpenRestoresColourAndReportsError)
{
    TWebLabel label;
    label.resize(80, 20);
    // A path that does not exist makes the opening fail, which is the case under test.
    label.URLAdd = "/nonexistent/no-such-target-for-shell-open";
    QStringList errors;
    label.OnErrorLoading = [&](QObject *s, const QString &m) {
        EXPECT_EQ(s, &label);
        errors << m;
    };
    EXPECT_EQ(ui::fontColor(&label), ui::clBlue);
    // Press and release are sent separately, so that the pressed colour can be read in between.
    // The release restores blue and tries to open the target.
    QTest::mousePress(&label, Qt::LeftButton);
    EXPECT_EQ(ui::fontColor(&label), ui::clRed) << "ClickColor while pressed";
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(ui::fontColor(&label), ui::clBlue);
    // Comparing the whole list also shows that the failure is reported just once.
    EXPECT_EQ(errors, QStringList{"Unable to load browser"});
}

} // namespace
