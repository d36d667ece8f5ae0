/*
 * Declares a caption widget that sizes itself to its text and draws a relief effect around it. The
 * properties are getter and setter pairs over private fields; changing them through the setters
 * keeps size, picture and shortcut key in step with the values. Mouse events reach the window
 * through callbacks, and TZQ3DLabel adds no behaviour of its own.
 */
#pragma once
// A label drawn raised, inset or with a shadow: window titles on the splash and about windows and
// the "查找条件：" line of the list windows.

#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QPointer>
#include <QWidget>

class QShortcut;



// Raised styles put the light copy up and to the left, insert styles down and to the right; the
// heavy ones add a dark copy on the opposite side.
enum TDrawType { dtNone, dtShadow, dtLightRaised, dtHeavyRaised, dtLightInsert, dtHeavyInsert };

class TCustomExtLabel : public QWidget, public ui::Control {
    Q_OBJECT
public:
    explicit TCustomExtLabel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &c);
    TDrawType DrawType() const { return m_drawType; }
    void SetDrawType(TDrawType t);
    ui::Color LightColor() const { return m_light; }
    void SetLightColor(ui::Color c);
    ui::Color DarkColor() const { return m_dark; }
    void SetDarkColor(ui::Color c);
    int ShadowIndent() const { return m_shadowIndent; }
    void SetShadowIndent(int v);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment a);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool on);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool on);
    QWidget *FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget *w) { m_focusControl = w; }
    // The label's background (painted when opaque).
    void setColor(ui::Color c) override;

    ui::NotifyEvent OnMouseEnter, OnMouseLeave;

    // Draws (or, with measure set, measures) the caption into rect; returns the rectangle the
    // caption takes when measuring.
    QRect DrawLabelText(QPainter *p, QRect rect, int flags, bool measure) const;
    // Does nothing while AutoSize is off. Otherwise it replaces the widget's geometry, so a size
    // set from outside lasts until the next remeasuring.
    void AdjustLabelBounds();

protected:
    virtual void DoMouseEnter() { ui::fire(OnMouseEnter, this); }
    virtual void DoMouseLeave() { ui::fire(OnMouseLeave, this); }
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void updateAccelerator();
    int textFlags() const;

    QString m_caption;
    TDrawType m_drawType = dtLightRaised;
    ui::Color m_light = ui::clWhite;
    ui::Color m_dark = ui::clBlack;
    // Kept within -50 to 50. The sign decides whether the shadow or the caption is moved; it
    // counts for dtShadow alone.
    int m_shadowIndent = 2;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = true;
    bool m_showAccelChar = true;
    bool m_transparent = false;
    // Affects measuring only; painting wraps in either case.
    bool m_wordWrap = false;
    // Becomes null by itself when the target widget is deleted, which the shortcut handler checks
    // for.
    QPointer<QWidget> m_focusControl;
    // Parented to the window, not to the label, and replaced whenever the caption or ShowAccelChar
    // is set.
    QShortcut *m_accel = nullptr;
};

class TZQ3DLabel : public TCustomExtLabel {
    Q_OBJECT
public:
    explicit TZQ3DLabel(QWidget *parent = nullptr) : TCustomExtLabel(parent) {}
};


