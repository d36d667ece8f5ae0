/*
 * Shows a progress window with an animation, up to three bars and a stop button while a long
 * operation runs. TZQThread is the part callers use; it reaches the window through TMyThread,
 * which owns it. A click on the button only sets a flag in the window, and the operation has to
 * poll it through Stopped(). Open also sets an application-wide busy cursor, which Close or the
 * destructor takes away. One variant builds a new window at each Open, the other reuses a single
 * one.
 */
#include "lib/ZQThreadUnit.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Services.h"

#include <QApplication>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

namespace {

// The screen cursor is one value: setting it replaces the
// previous one, and the normal cursor removes every override.
void setSqlWaitCursor()
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::BusyCursor);
    else
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

// Override cursors form a stack and each restore removes one, hence the loop. It also removes
// overrides set elsewhere in the application.
void setNormalCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Full window height with the stop button, and without it (the button then lies below the
// visible part); the caption bar takes the difference to the client height.
constexpr int CaptionHeight = 25;
// Less the caption this gives 194 - 25 = 169, the height of Panel1.
constexpr int HeightWithButton = 194;
constexpr int HeightWithoutButton = 158;

} // namespace

TAnimate::TAnimate(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    // One crossing takes 24 frames of 80 ms, about 1.9 seconds. The timer needs the event loop, so
    // the picture stands still while the operation processes no events.
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 24;
        update();
    });
}

// Stopping keeps the current frame, and a later start goes on from there.
void TAnimate::setActive(bool on)
{
    if (on)
        m_timer->start();
    else
        m_timer->stop();
}

bool TAnimate::active() const { return m_timer->isActive(); }

void TAnimate::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    const int w = width();
    // Two places (folders) and a page travelling between them; the kind decides the ends.
    const QRect left(10, h / 2 - 12, 34, 24);
    const QRect right(w - 44, h / 2 - 12, 34, 24);
    p.setPen(Qt::darkYellow);
    p.setBrush(QColor(0xF0, 0xD0, 0x60));
    // Copying shows both folders, deleting only the left one, finding neither.
    if (m_kind != crFind)
        p.drawRect(left);
    if (m_kind == crCopy)
        p.drawRect(right);
    const int span = right.left() - left.right();
    // At width 337 the span is 293 - 43 = 250, so frame 12 puts the moving shape at 43 + 125 =
    // 168.
    const int x = left.right() + span * m_frame / 24;
    if (m_kind == crFind) {
        p.setPen(QPen(Qt::darkGray, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(x, h / 2), 9, 9);
        p.drawLine(x + 6, h / 2 + 6, x + 13, h / 2 + 13);
    } else {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(x - 7, h / 2 - 16 + (m_frame % 6), 14, 18);
    }
}

TThreadForm::TThreadForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("ThreadForm"));
    setCaption(QStringLiteral("提示窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStayOnTop(true);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(355, 169);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);

    Panel1 = new ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 355, 169);
    Animate1 = new TAnimate(Panel1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    ui::setBounds(Animate1, 8, 12, 337, 45);
    // Bars start hidden and appear through setBar or Open. Their numbers run from the bottom up:
    // ProgressBar1 is the lowest.
    auto makeBar = [this](const char *name, int top) {
        auto *b = new QProgressBar(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setTextVisible(false);
        ui::setBounds(b, 8, top, 337, 18);
        b->hide();
        return b;
    };
    ProgressBar3 = makeBar("ProgressBar3", 66);
    ProgressBar2 = makeBar("ProgressBar2", 86);
    ProgressBar1 = makeBar("ProgressBar1", 106);
    button_close = new ui::Button(Panel1, QStringLiteral("停止"));
    button_close->setObjectName(QStringLiteral("button_close"));
    ui::setBounds(button_close, 139, 129, 76, 27);
    button_close->OnClick = [this](QObject *) { button_closeClick(); };
}

// Interrupts nothing by itself; the window stays open until the operation sees the flag and ends.
void TThreadForm::button_closeClick() { m_stop = true; }

void TThreadForm::showEvent(QShowEvent *e)
{
    // Clears a stop request of an earlier run, which matters for the variant that shows the same
    // window again.
    m_stop = false;
    setCursor(Qt::ArrowCursor);
    ui::Form::showEvent(e);
}

TMyThread::TMyThread() : m_form(new TThreadForm(nullptr)) {}

TMyThread::~TMyThread() { FreeForm(); }

void TMyThread::showForm(bool processMessages)
{
    if (!m_form)
        return;
    m_form->Animate1->setKind(m_kind);
    if (processMessages)
        ui::processMessages();
    m_form->Animate1->setActive(true);
    m_form->show();
}

// Deleting the window resets the QPointer to null, so a second call, such as the one from the
// destructor, does nothing.
void TMyThread::FreeForm()
{
    if (m_form) {
        m_form->Animate1->setActive(false);
        delete m_form.data();
    }
}

TZQThread::TZQThread(QObject *owner, Variant variant) : QObject(owner), m_variant(variant)
{
    // With the window present from the start, setBar and SetMax act on it directly even before
    // Open. The client variant has no window until Open.
    if (m_variant == Variant::FileServer)
        m_holder = new TMyThread;
}

TZQThread::~TZQThread()
{
    delete m_holder;
    // Without this, destroying the component while it is open would leave the busy cursor on the
    // whole application.
    if (m_active)
        setNormalCursor();
}

TThreadForm *TZQThread::form() const { return m_holder ? m_holder->form() : nullptr; }

QProgressBar *TZQThread::bar(int n) const
{
    TThreadForm *f = form();
    if (!f)
        return nullptr;
    return n == 1 ? f->ProgressBar1 : n == 2 ? f->ProgressBar2 : f->ProgressBar3;
}

bool TZQThread::barVisible(int n) const
{
    QProgressBar *b = bar(n);
    // isHidden tells the bar's own state; isVisible would be false for each bar while the window
    // itself is hidden.
    return b && !b->isHidden();
}

void TZQThread::setBar(int n, bool on)
{
    // Remembered as well as applied, because the client variant builds new bars at each Open and
    // sets them from here. n must be 1 to 3.
    m_bars[n - 1] = on;
    if (QProgressBar *b = bar(n))
        b->setVisible(on);
}

// With a window the maximum goes to bar 1 at once and its value returns to 0. Without one it is
// kept for the next Open.
void TZQThread::SetMax(int max)
{
    if (QProgressBar *b = bar(1)) {
        b->setMaximum(max);
        b->setValue(0);
    } else {
        m_max = max;
    }
}

void TZQThread::SetPosition(int position)
{
    // Without a window the position is dropped, since Open starts the bars at 0 anyway.
    if (QProgressBar *b = bar(1))
        b->setValue(position);
}

bool TZQThread::Stopped()
{
    // Events come first so that a click waiting in the queue counts in this very call. Handlers
    // run here may also close the window, so the form is fetched afterwards.
    if (m_variant == Variant::Client)
        ui::processMessages();
    TThreadForm *f = form();
    return f && f->stopFlag();
}

void TZQThread::Open()
{
    if (m_active)
        return;
    if (m_variant == Variant::FileServer) {
        try {
            TThreadForm *f = m_holder->form();
            f->setCaption(Caption);
            f->setClientSize(355, (ShowStopButton ? HeightWithButton : HeightWithoutButton) - CaptionHeight);
            m_holder->setKind(Kind);
            f->repaint();
            m_holder->showForm(false);
            m_active = true;
            setSqlWaitCursor();
        } catch (...) {
            // The exception goes no further; callers can tell the failure only by Active() staying
            // false.
            m_active = false;
            setNormalCursor();
        }
        return;
    }
    try {
        // A failed Open leaves its holder behind, so it is freed here before the new one is made.
        delete m_holder;
        m_holder = new TMyThread;
        TThreadForm *f = m_holder->form();
        for (int n = 1; n <= 3; ++n) {
            QProgressBar *b = bar(n);
            b->setVisible(m_bars[n - 1]);
            b->setMinimum(0);
            // QProgressBar shows a busy indicator when minimum and maximum are both 0. Bars 2 and
            // 3 run that way, and bar 1 too until SetMax has given a maximum.
            b->setMaximum(n == 1 ? m_max : 0);
            b->setValue(0);
        }
        f->setCaption(Caption);
        f->setClientSize(355, (ShowStopButton ? HeightWithButton : HeightWithoutButton) - CaptionHeight);
        ui::processMessages();
        m_holder->setKind(Kind);
        f->Panel1->repaint();
        f->repaint();
        ui::processMessages();
        m_holder->showForm();
        m_active = true;
        setSqlWaitCursor();
    } catch (...) {
        m_active = false;
        setNormalCursor();
    }
}

// The file server's variant only hides its window. The client variant deletes it, so form()
// returns nullptr afterwards, while the chosen bars and a maximum set before Open stay for the
// next Open.
void TZQThread::Close()
{
    if (m_variant == Variant::FileServer) {
        if (TThreadForm *f = form()) {
            f->Animate1->setActive(false);
            f->hide();
        }
        m_active = false;
        setNormalCursor();
        return;
    }
    if (m_holder) {
        delete m_holder;
        m_holder = nullptr;
    }
    m_active = false;
    setNormalCursor();
}
