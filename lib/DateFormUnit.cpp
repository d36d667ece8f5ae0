/*
 * Shows a modal calendar and hands the picked day back as text. SelectDate turns the caller's text
 * into a start date, creates the form, shows it and formats the day that is selected when OK ends
 * it. The calendar's selected date is the state the rest hangs on: the four step buttons work out
 * a new date from it and go through setDate, and the title is rewritten from it. F3, F4 and
 * activating a day end in clicks on the two bottom buttons, whose modal results tell SelectDate
 * what happened.
 */
#include "lib/DateFormUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"

TDateForm::TDateForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("DateForm"));
    setCaption(QStringLiteral("日期选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(315, 197);
    setKeyPreview(true);

    auto step = [this](const char *name, const QString &caption, int left) {
        auto *b = new ui::SpeedButton(this, caption);
        b->setObjectName(QString::fromLatin1(name));
        ui::setBounds(b, left, 8, 23, 22);
        return b;
    };
    // The left values passed in these four calls hold just until the setBounds calls below, which
    // decide the final places.
    button_priorYear = step("button_priorYear", QStringLiteral("<<"), 9);
    button_priorMonth = step("button_priorMonth", QStringLiteral("<"), 33);
    button_nextMonth = step("button_nextMonth", QStringLiteral(">"), 260);
    button_nextYear = step("button_nextYear", QStringLiteral(">>"), 284);
    // Previous and next year at the left of the title, previous and next month at its right.
    ui::setBounds(button_priorYear, 9, 8, 23, 22);
    ui::setBounds(button_nextYear, 33, 8, 23, 22);
    ui::setBounds(button_priorMonth, 260, 8, 23, 22);
    ui::setBounds(button_nextMonth, 284, 8, 23, 22);

    Label_title = new ui::Label(this);
    Label_title->setObjectName(QStringLiteral("Label_title"));
    Label_title->setAlignment(Qt::AlignCenter);
    ui::setBounds(Label_title, 60, 8, 196, 22);

    MonthCalendar1 = new ui::MonthCalendar(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    // The calendar's own bar is hidden because the four buttons and the title take its place.
    MonthCalendar1->setNavigationBarVisible(false);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    QFont f(QStringLiteral("宋体"));
    MonthCalendar1->setFont(f);
    MonthCalendar1->setStyleSheet(QStringLiteral("background-color: white;"));
    ui::setBounds(MonthCalendar1, 9, 34, 297, 128);

    button_ok = new ui::Button(this, QStringLiteral("确定[F3]"));
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_ok->setDefault(true);
    button_ok->setModalResult(ui::mrOk);
    ui::setBounds(button_ok, 140, 166, 80, 25);
    button_close = new ui::Button(this, QStringLiteral("关闭[F4]"));
    button_close->setObjectName(QStringLiteral("button_close"));
    button_close->setModalResult(ui::mrCancel);
    ui::setBounds(button_close, 226, 166, 80, 25);

    button_priorYear->OnClick = [this](QObject *) { button_priorYearClick(); };
    button_nextYear->OnClick = [this](QObject *) { button_nextYearClick(); };
    button_priorMonth->OnClick = [this](QObject *) { button_priorMonthClick(); };
    button_nextMonth->OnClick = [this](QObject *) { button_nextMonthClick(); };
    connect(MonthCalendar1, &QCalendarWidget::selectionChanged, this, [this] { showTitle(); });
    connect(MonthCalendar1, &QCalendarWidget::currentPageChanged, this, [this](int y, int m) {
        // Paging the calendar moves the selection with it, keeping the day where it can.
        const QDate d = MonthCalendar1->selectedDate();
        // Comparing first keeps the two signals from chasing each other: when setSelectedDate
        // itself turned the page, the selection is already in that month and nothing is set again.
        // Paging from 31 March to April gives min(31, 30), so 30 April.
        if (d.year() != y || d.month() != m)
            MonthCalendar1->setSelectedDate(QDate(y, m, std::min(d.day(), QDate(y, m, 1).daysInMonth())));
    });
    // Qt sends activated when a day is double-clicked or Enter is pressed on it; both count as OK.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, [this](const QDate &) {
        button_ok->performClick();
    });
    OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers m) { FormKeyDown(s, key, m); };
    setDate(QDate::currentDate());
}

QDate TDateForm::date() const { return MonthCalendar1->selectedDate(); }

void TDateForm::setDate(const QDate &d)
{
    MonthCalendar1->setSelectedDate(d);
    MonthCalendar1->setCurrentPage(d.year(), d.month());
    // Needed although selectionChanged also writes the title: QCalendarWidget sends no signal when
    // the date is the one already selected, as with today in the constructor.
    showTitle();
}

void TDateForm::stepYears(int n)
{
    const QDate d = date();
    const int y = d.year() + n;
    // 29 February becomes 28 February in a year without it.
    setDate(QDate(y, d.month(), std::min(d.day(), QDate(y, d.month(), 1).daysInMonth())));
}

// addMonths shortens the day where the month is too short: 31 March goes back to the last day of
// February, and a step forward from there does not bring the 31 back.
void TDateForm::button_priorMonthClick() { setDate(date().addMonths(-1)); }
void TDateForm::button_nextMonthClick() { setDate(date().addMonths(1)); }

void TDateForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) {
        // Cleared through the reference before the click, so the caller finds no key left to
        // handle.
        key = 0;
        button_ok->performClick();
    } else if (key == Qt::Key_F4) {
        key = 0;
        button_close->performClick();
    }
}

void TDateForm::showTitle()
{
    Label_title->setCaption(date().toString(QStringLiteral("yyyy-MM-dd")));
}

QString SelectDate(const QString &currentText, const QString &defaultText)
{
    QString current = currentText;
    // Cuts three characters before the first colon, the space and the two hour digits: in
    // "2024-05-06 12:30" the colon is at 13, so the first 10 characters stay. A bare "9:30" gives
    // max(0, 1 - 3), an empty text, and the default text is used below.
    const qsizetype colon = current.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        current = current.left(std::max<qsizetype>(0, colon - 3)).trimmed();

    QDate start = QDate::currentDate();
    if (!current.isEmpty()) {
        QDate d;
        if (TryStrToDate(current, &d))
            start = d;
    } else {
        // Converted before the form is created, so an exception from here leaves nothing to free.
        start = StrToDate(defaultText);
    }

    // Created without an owner, so this function deletes it on both ways out, after the date has
    // been read.
    TDateForm *form = ui::createForm<TDateForm>(nullptr);
    QString result;
    try {
        form->setDate(start);
        ForceFocus(form);
        if (form->showModal() == ui::mrOk) {
            const QDate d = form->date();
            // Padded with zeros to four, two and two digits: with "-" as the separator, 6 May 2024
            // gives "2024-05-06".
            result = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + DateSeparator
                + QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) + DateSeparator
                + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
        }
    } catch (...) {
        delete form;
        throw;
    }
    delete form;
    return result;
}
