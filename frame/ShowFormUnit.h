#pragma once
// The splash window of both programs: a borderless 370 x 229 panel centred on the screen with
// the program title in a raised 3D label. It stays at least 3000 ms: the show handler starts the
// timer, the timer stops itself, and the main routine polls it before freeing the window.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQ3DLabel;

class TShowForm : public ui::Form {
    Q_OBJECT
public:
    explicit TShowForm(QWidget *owner = nullptr);

    ui::Panel *Panel1;
    ui::Image *Image1;          // the stretched background
    TZQ3DLabel *ZQ3DLabel1;     // the title
    ui::Image *Image2;          // the small picture
    ui::Timer *tmMainTimer;

    // The file server's splash: its own title in smaller text.
    void SetFileServerTitle();

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void tmMainTimerTimer(QObject *sender);

    // Processes events until the timer has fired, asleep while none come.
    void WaitForTimer();
};
