/*
 * Runs a modal calendar and hands the choice back as text. FindPickDate builds a fresh TDateForm
 * for each call, gives it the font, colour and F12 key of the builders, opens it on the incoming
 * date and writes `date` only after mrOk, so a cancelled call leaves the caller's value alone.
 */
#include "lib/FindDatePick.h"

#include "lib/DateFormUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"

#include <QDate>
#include <memory>

QFont FindLanguageFont(TLanguage language)
{
    if (language == TLanguage::BIG5)
        return QFont(QStringLiteral("新細明體"), 11);
    return QFont(QStringLiteral("宋体"), 9);
}

bool FindPickDate(QWidget *owner, const QString &current, ui::Color color, TLanguage language, QString &date)
{
    std::unique_ptr<TDateForm> form(ui::createForm<TDateForm>(owner));
    form->button_ok->setCaption(QStringLiteral("确认[F3]"));
    // Keep the handler the form installed itself: the replacement below takes F12 and passes the
    // other keys on to it.
    form->button_close->setCaption(QStringLiteral("关闭[F12]"));
    // F12 closes as the builders' own forms do; F3 and F4 stay the calendar's.
    const ui::KeyEvent calendarKeys = form->OnKeyDown;
    TDateForm *f = form.get();
    form->OnKeyDown = [f, calendarKeys](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        if (key == Qt::Key_F12) {
            key = 0;
            f->button_close->performClick();
            return;
        }
        ui::fire(calendarKeys, sender, key, shift);
    };
    const QFont font = FindLanguageFont(language);
    form->setFont(font);
    form->MonthCalendar1->setFont(font);
    const QColor background = ui::toQColor(color);
    if (background.isValid())
        form->MonthCalendar1->setStyleSheet(QStringLiteral("background-color: %1;").arg(background.name()));
    // Text that is no real date, such as "2024-02-30" or an empty box, gives an invalid QDate, and
    // the calendar opens on today.
    const QDate shown = QDate::fromString(current.trimmed(), QStringLiteral("yyyy-MM-dd"));
    form->setDate(shown.isValid() ? shown : QDate::currentDate());
    ForceFocus(form.get());
    if (form->showModal() != ui::mrOk)
        return false;
    date = form->date().toString(QStringLiteral("yyyy-MM-dd"));
    return true;
}
