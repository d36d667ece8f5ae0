#pragma once
// A panel with a drop shadow, a one-pixel frame and embossed caption text: the coloured header
// strip of the record dialogs and of the user window.

#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QList>
#include <QPointer>
#include <QWidget>



enum TBorderLine { blNone, blRaised, blLowered };
enum TTextStyle { txNone, txLowered, txRaised };

class TZQPanel : public QWidget, public ui::Control {
    Q_OBJECT
public:
    explicit TZQPanel(QWidget *parent = nullptr);

    TBorderLine BorderLine() const { return m_borderLine; }
    void SetBorderLine(TBorderLine v);
    TTextStyle TextStyle() const { return m_textStyle; }
    void SetTextStyle(TTextStyle v);
    ui::Color Color_High() const { return m_high; }
    void SetColor_High(ui::Color c);
    ui::Color Color_Low() const { return m_low; }
    void SetColor_Low(ui::Color c);
    ui::Color FaceColor() const { return m_face; }
    void SetFaceColor(ui::Color c);
    ui::Color ShadowColor() const { return m_shadow; }
    void SetShadowColor(ui::Color c);
    int ShadowWidth() const { return m_shadowWidth; }
    void SetShadowWidth(int w);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment a);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &c);

    // The rectangles the painting uses (client coordinates).
    QRect ShadowRect() const;
    QRect FaceRect() const;
    // A child that fills the face rectangle (alClient), kept there on every resize.
    void AlignClient(QWidget *child);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void realign();

    TBorderLine m_borderLine = blRaised;
    TTextStyle m_textStyle = txRaised;
    ui::Color m_high = 0xE0E8E8;
    ui::Color m_low = 0x688DA2;
    ui::Color m_face = ui::clBtnFace;
    ui::Color m_shadow = ui::clGray;
    int m_shadowWidth = 2;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QString m_caption;
    QList<QPointer<QWidget>> m_clientChildren;
};


