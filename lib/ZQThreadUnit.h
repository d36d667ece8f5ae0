#pragma once
// TZQThread: the progress window of long operations. Despite its name it runs no thread: the
// operation runs on the GUI thread and calls Stopped() between its steps, which keeps the GUI
// alive and tells whether the user pressed "停止". The window exists only between Open and Close.

#include "platform/ui/Form.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QProgressBar;
class QTimer;

namespace ui {
class Panel;
class Button;
}

enum TOptionKind { crCopy, crDelete, crFind };

// The animation of the kind of work (copying, deleting, finding): a page moving across.
class TAnimate : public QWidget {
    Q_OBJECT
public:
    explicit TAnimate(QWidget *parent = nullptr);
    void setKind(TOptionKind kind) { m_kind = kind; update(); }
    TOptionKind kind() const { return m_kind; }
    void setActive(bool on);
    bool active() const;
protected:
    void paintEvent(QPaintEvent *e) override;
private:
    TOptionKind m_kind = crCopy;
    QTimer *m_timer;
    int m_frame = 0;
};

// The progress window "提示窗口".
class TThreadForm : public ui::Form {
    Q_OBJECT
public:
    explicit TThreadForm(QWidget *owner = nullptr);

    ui::Panel *Panel1;
    TAnimate *Animate1;
    QProgressBar *ProgressBar3;
    QProgressBar *ProgressBar2;
    QProgressBar *ProgressBar1;
    ui::Button *button_close;

    bool stopFlag() const { return m_stop; }
    void button_closeClick();
protected:
    void showEvent(QShowEvent *e) override;
private:
    bool m_stop = false;
};

// Holder of the progress window: makes it, starts its animation and shows it, frees it.
class TMyThread {
public:
    TMyThread();
    ~TMyThread();
    TThreadForm *form() const { return m_form; }
    void setKind(TOptionKind kind) { m_kind = kind; }
    // Chooses and starts the animation and shows the window (not modal); processes pending
    // messages first when asked (the file server's variant never does).
    void showForm(bool processMessages = true);
    void FreeForm();
private:
    QPointer<TThreadForm> m_form;
    TOptionKind m_kind = crCopy;
};

class TZQThread : public QObject {
    Q_OBJECT
public:
    // The file server's older variant makes its window once with the component, hides it on
    // Close and shows the same window on Open, and its Stopped() does not process events.
    enum class Variant { Client, FileServer };
    explicit TZQThread(QObject *owner = nullptr, Variant variant = Variant::Client);
    ~TZQThread() override;

    QString Caption;
    TOptionKind Kind = crCopy;
    bool ShowStopButton = false;

    bool ProgressBar1() const { return barVisible(1); }
    bool ProgressBar2() const { return barVisible(2); }
    bool ProgressBar3() const { return barVisible(3); }
    void setProgressBar1(bool on) { setBar(1, on); }
    void setProgressBar2(bool on) { setBar(2, on); }
    void setProgressBar3(bool on) { setBar(3, on); }
    bool Active() const { return m_active; }

    void SetMax(int max);
    void SetPosition(int position);
    // Processes pending events, then tells whether "停止" was pressed (false without a window).
    bool Stopped();
    void Open();
    void Close();

    // The progress window while open, else nullptr (the file server's variant: always its one
    // window, hidden while closed).
    TThreadForm *form() const;

private:
    bool barVisible(int n) const;
    void setBar(int n, bool on);
    QProgressBar *bar(int n) const;

    Variant m_variant = Variant::Client;
    bool m_bars[3] = {false, false, false};
    int m_max = 0;
    bool m_active = false;
    TMyThread *m_holder = nullptr;
};
