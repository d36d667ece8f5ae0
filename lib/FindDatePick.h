#pragma once
// The calendar the condition builders show for the date kinds ("D", "DLS"): the calendar dialog
// TDateForm with the builders' buttons "确认[F3]" and "关闭[F12]" and the calendar in the
// dialog's colour.

#include "lib/DirOpenFormUnit.h"
#include "platform/ui/Colors.h"

#include <QFont>
#include <QString>

class QWidget;

// The font of the builders' forms by language: GB "宋体" 9, BIG5 "新細明體" 11.
QFont FindLanguageFont(TLanguage language);

// Shows the calendar on the date of `current` ("YYYY-MM-DD"; today when it is none). On OK
// `date` becomes the chosen date "YYYY-MM-DD" and the answer is true.
bool FindPickDate(QWidget *owner, const QString &current, ui::Color color, TLanguage language, QString &date);
