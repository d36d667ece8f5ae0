#include "frame/ShowFormUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "lib/ZQFileUnit.h"

#include <QCoreApplication>
#include <QDate>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Drawn rather than loaded: the splash needs no picture file beside the program.
QPixmap backgroundPicture()
{
    QPixmap pixmap(370, 229);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 370, 229);
    g.setColorAt(0, QColor(0x1F, 0x3A, 0x6E));
    g.setColorAt(1, QColor(0x5C, 0x8F, 0xC9));
    p.fillRect(pixmap.rect(), g);
    return pixmap;
}

QPixmap smallPicture()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xF5, 0xE6, 0xB8));
    p.setPen(QPen(QColor(0x80, 0x60, 0x20), 2));
    p.drawRect(6, 10, 36, 30);
    p.drawLine(6, 18, 42, 18);
    return pixmap;
}

void styleTitle(TZQ3DLabel *label, int pixels)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(pixels);
    font.setBold(true);
    label->setFont(font);
    ui::setFontColor(label, ui::clYellow);
    label->AdjustLabelBounds();
}

} // namespace

TShowForm::TShowForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("ShowForm"));
    setBorderStyle(ui::BorderStyle::None);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(370, 229);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 370, 229);
    Panel1->setLineWidth(2);

    Image1 = new ui::Image(Panel1);
    ui::setName(Image1, QStringLiteral("Image1"));
    ui::setBounds(Image1, 2, 2, 366, 225);
    Image1->setStretch(true);
    Image1->setPicture(backgroundPicture());

    Image2 = new ui::Image(Panel1);
    ui::setName(Image2, QStringLiteral("Image2"));
    ui::setBounds(Image2, 24, 150, 48, 48);
    Image2->setPicture(smallPicture());

    ZQ3DLabel1 = new TZQ3DLabel(Panel1);
    ui::setName(ZQ3DLabel1, QStringLiteral("ZQ3DLabel1"));
    ZQ3DLabel1->SetLightColor(ui::clWhite);
    ZQ3DLabel1->SetDarkColor(ui::clBlack);
    ZQ3DLabel1->SetTransparent(true);
    ZQ3DLabel1->move(40, 70);
    ZQ3DLabel1->SetCaption(QStringLiteral("virizevid"));
    styleTitle(ZQ3DLabel1, 29);

    tmMainTimer = new ui::Timer(this);
    tmMainTimer->setObjectName(QStringLiteral("tmMainTimer"));
    tmMainTimer->setInterval(3000);
    // A coarse timer may fire up to 5 % early; the splash stays its full 3000 ms.
    tmMainTimer->setTimerType(Qt::PreciseTimer);
    tmMainTimer->setEnabled(false);
    tmMainTimer->OnTimer = [this](QObject *s) { tmMainTimerTimer(s); };

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

void TShowForm::SetFileServerTitle()
{
    ZQ3DLabel1->SetCaption(QStringLiteral("virizevid文件服务器"));
    styleTitle(ZQ3DLabel1, 21);
}

void TShowForm::FormCreate(QObject *)
{
    // The local date serves until the server's has been read.
    CurrentDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void TShowForm::FormShow(QObject *)
{
    tmMainTimer->setEnabled(true);
}

void TShowForm::tmMainTimerTimer(QObject *)
{
    tmMainTimer->setEnabled(false);
}

void TShowForm::WaitForTimer()
{
    // Each pass sleeps until an event comes (the timer's at the latest); the overload with a
    // time limit would return at once when nothing is pending and spin.
    while (tmMainTimer->enabled())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
