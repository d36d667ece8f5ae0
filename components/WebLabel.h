/*
 * Declares a link label whose target and colours are plain fields, with hover and failure reported
 * through callbacks.
 */
#pragma once
// A link label that opens its target through the desktop's handler.

#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <functional>



using TErrorLoading = std::function<void(QObject *Sender, const QString &ErrorMessage)>;

class TWebLabel : public ui::Label {
    Q_OBJECT
public:
    explicit TWebLabel(QWidget *parent = nullptr);

    QString URLAdd;
    ui::Color ClickColor = ui::clRed;
    ui::Color HoverColor = ui::clTeal;
    // When set, each mouse move over the label fires OnHover, not just the first one.
    bool EnableHover = false;
    ui::NotifyEvent OnHover;
    TErrorLoading OnErrorLoading;

protected:
    virtual void DoErrorLoading(const QString &message) { ui::fire(OnErrorLoading, this, message); }
    virtual void DoHover() { ui::fire(OnHover, this); }
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // Font colour found at the last press; after a hover this can be HoverColor.
    ui::Color m_pressColor = ui::clBlue;
};


