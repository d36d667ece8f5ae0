#include "lib/FindDatePick.h"

#include "lib/ZQFun.h"

#include <QDate>
#include <QFont>

TFindDateForm::TFindDateForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("DateForm"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(315, 197);
    setKeyPreview(true);
    setCaption(QStringLiteral("日期选择窗口"));
    Calendar = new ui::MonthCalendar(this);
    ui::setName(Calendar, QStringLiteral("Calendar"));
    ui::setBounds(Calendar, 9, 8, 297, 150);
    button_ok = new ui::Button(this, QStringLiteral("确认[F3]"));
    ui::setName(button_ok, QStringLiteral("button_ok"));
    ui::setBounds(button_ok, 60, 164, 90, 26);
    button_ok->setModalResult(ui::mrOk);
    button_close = new ui::Button(this, QStringLiteral("关闭[F12]"));
    ui::setName(button_close, QStringLiteral("button_close"));
    ui::setBounds(button_close, 165, 164, 90, 26);
    button_close->setModalResult(ui::mrCancel);
    OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) {
            key = 0;
            button_ok->performClick();
        } else if (key == Qt::Key_F12) {
            key = 0;
            button_close->performClick();
        }
    };
    connect(Calendar, &QCalendarWidget::activated, this, [this] { button_ok->performClick(); });
}

QFont FindLanguageFont(TLanguage language)
{
    if (language == TLanguage::BIG5)
        return QFont(QStringLiteral("新細明體"), 11);
    return QFont(QStringLiteral("宋体"), 9);
}

bool FindPickDate(QWidget *owner, const QString &current, ui::Color color, TLanguage language, QString &date)
{
    TFindDateForm form(owner);
    form.setFont(FindLanguageFont(language));
    form.Calendar->setColor(color);
    const QDate shown = QDate::fromString(current.trimmed(), QStringLiteral("yyyy-MM-dd"));
    form.Calendar->setDate(shown.isValid() ? shown : QDate::currentDate());
    ForceFocus(&form);
    if (form.showModal() != ui::mrOk)
        return false;
    date = form.Calendar->date().toString(QStringLiteral("yyyy-MM-dd"));
    return true;
}
