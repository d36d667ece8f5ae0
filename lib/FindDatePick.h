#pragma once
// The calendar the condition builders show for the date kinds ("D", "DLS"): caption
// "日期选择窗口", buttons "确认[F3]" and "关闭[F12]", the calendar in the dialog's colour.

#include "lib/DirOpenFormUnit.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QFont>
#include <QString>

class TFindDateForm : public ui::Form {
    Q_OBJECT
public:
    explicit TFindDateForm(QWidget *owner = nullptr);
    ui::MonthCalendar *Calendar;
    ui::Button *button_ok;       // "确认[F3]"
    ui::Button *button_close;    // "关闭[F12]"
};

// The font of the builders' forms by language: GB "宋体" 9, BIG5 "新細明體" 11.
QFont FindLanguageFont(TLanguage language);

// Shows the calendar on the date of `current` ("YYYY-MM-DD"; today when it is none). On OK
// `date` becomes the chosen date "YYYY-MM-DD" and the answer is true.
bool FindPickDate(QWidget *owner, const QString &current, ui::Color color, TLanguage language, QString &date);
