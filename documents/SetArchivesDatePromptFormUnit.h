#pragma once
// TSetArchivesDatePromptForm: the reminder settings dialog "档案提醒字段选择设置窗口". The user
// picks the archive date column that the start-up reminder watches and the number of days ahead
// it warns. The opener fills the column list before showing it and stores the result afterwards;
// the dialog only presents and checks the two values.
//
// The dialog has no close box; its only button "确定" is pressed by Esc as well. The days must be
// a whole number whenever a column is chosen, however the dialog is left: "确定" refuses other
// text with a message; a close by the window system leaves without a message and reports the
// values as not accepted, so that the opener stores nothing.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQComboBox;
class TZQEdit;

class TSetArchivesDatePromptForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSetArchivesDatePromptForm(QWidget *owner = nullptr);

    ui::Label *Label1, *Label2;
    TZQComboBox *ZQDBComboBox1;   // the date columns' captions, filled by the opener
    TZQEdit *ZQEdit1;             // the days
    ui::Button *Button_ok;

    // True when the dialog was left with values it accepts.
    bool Accepted = false;

    void FormShow(QObject *sender);
    void Button_okClick(QObject *sender);
    void FormCloseQuery(QObject *sender, bool &canClose);

    // The check of the two values; with showMessages it says what is wrong and puts the focus
    // on the days. A number of days is a whole number of at most four digits.
    bool ValuesAccepted(bool showMessages);

    // Runs the dialog over the items; the chosen text and the days text come back. False when it
    // was closed with values it did not accept.
    static bool Run(const QStringList &items, QString &chosenText, QString &daysText);
};
