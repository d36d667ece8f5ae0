#pragma once
// The calendar dialog "日期选择窗口" and SelectDate, which opens it with one call.

#include "platform/ui/Form.h"

#include <QDate>
#include <QString>

namespace ui {
class Label;
class Button;
class SpeedButton;
class MonthCalendar;
}

class TDateForm : public ui::Form {
    Q_OBJECT
public:
    explicit TDateForm(QWidget *owner = nullptr);

    ui::MonthCalendar *MonthCalendar1;
    ui::Label *Label_title;
    ui::SpeedButton *button_priorYear;
    ui::SpeedButton *button_nextYear;
    ui::SpeedButton *button_priorMonth;
    ui::SpeedButton *button_nextMonth;
    ui::Button *button_ok;
    ui::Button *button_close;

    QDate date() const;
    void setDate(const QDate &d);

    void button_priorYearClick() { stepYears(-1); }
    void button_nextYearClick() { stepYears(1); }
    void button_priorMonthClick();
    void button_nextMonthClick();
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);

private:
    void stepYears(int n);
    void showTitle();
};

// The date chosen in the calendar, year, month and day joined by the date separator; empty when
// the dialog was closed otherwise than by OK. The calendar opens on the current text's date (a
// time part dropped), on today when that is no date, or on the default text when the current
// one is empty (a default that is no date raises the conversion error).
QString SelectDate(const QString &currentText, const QString &defaultText);
