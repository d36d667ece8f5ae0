#pragma once
// The About box of the client, shown modally by the help menu.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TAboutForm : public ui::Form {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *owner = nullptr);

    ui::Image *Image1;
    ui::Label *Label1;   // program title
    ui::Label *Label2;   // organisation
    ui::Button *Button1; // "确定"

    void FormShow(QObject *sender);
};

// The About box of the running program (made by the main routine).
extern TAboutForm *AboutForm;
