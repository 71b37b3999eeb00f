/*
 * The line edit holds the box's only value. Typing, setText, clear, setNow and a day picked in the
 * calendar all end in m_edit, whose textChanged is relayed as the box's own signal, so an owner
 * has one signal to watch. Nothing here rejects a malformed text; canonicalDateTime is asked only
 * to find the calendar's starting day and the time of day to keep.
 */
#include "forms/datetime_box.h"

#include "core/globals.h"
#include "forms/record_text.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

DateTimeBox::DateTimeBox(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    // The format is 19 characters long (10 for the date, a blank, 8 for the time). The limit also
    // cuts a longer text passed to setText.
    m_edit->setMaxLength(19);
    // room for a whole "yyyy-mm-dd hh:mm:ss"
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24);
    setFocusProxy(m_edit);
    row->addWidget(m_edit, 1);

    auto makeButton = [this, row](const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        // A click on a button leaves the focus where it was, and Tab skips the buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setFixedHeight(m_edit->sizeHint().height());
        row->addWidget(b);
        return b;
    };
    m_calendar = makeButton(QStringLiteral("▾"), QStringLiteral("选择日期"));
    m_now = makeButton(QStringLiteral("现在"), QStringLiteral("取当前时间"));
    m_clear = makeButton(QStringLiteral("清除"), QStringLiteral("清空时间"));

    connect(m_edit, &QLineEdit::textChanged, this, &DateTimeBox::textChanged);
    connect(m_calendar, &QToolButton::clicked, this, &DateTimeBox::openCalendar);
    connect(m_now, &QToolButton::clicked, this, &DateTimeBox::setNow);
    connect(m_clear, &QToolButton::clicked, this, &DateTimeBox::clear);
}

QString DateTimeBox::text() const
{
    return m_edit->text().trimmed();
}

void DateTimeBox::setText(const QString &text)
{
    m_edit->setText(text);
}

void DateTimeBox::clear()
{
    m_edit->clear();
}

void DateTimeBox::setNow()
{
    m_edit->setText(forms::nowText());
}

void DateTimeBox::openCalendar()
{
    QMenu menu(this);
    auto *calendar = new QCalendarWidget(&menu);
    calendar->setGridVisible(true);
    const auto current = forms::canonicalDateTime(text());
    // A text that is no valid moment opens the calendar on today.
    const QDateTime shown = current ? QDateTime::fromString(*current, ProcessDateTimeFormat) : QDateTime::currentDateTime();
    calendar->setSelectedDate(shown.date());
    auto *action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    // A picked day keeps the time of day already in the box, else takes the
    // box's own time of day (not the clock's).
    connect(calendar, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate &day) {
        m_edit->setText(PickedDayText(day, text(), m_pickTime));
        menu.close();
    });
    // exec returns only once the menu has closed, so the menu can live on the stack and the lambda
    // may hold it by reference. The calendar and the action are its children and go with it.
    menu.exec(mapToGlobal(QPoint(0, height())));
}

QString PickedDayText(const QDate &day, const QString &boxText, const QTime &timeOfDay)
{
    QTime time = timeOfDay;
    if (const auto current = forms::canonicalDateTime(boxText))
        time = QDateTime::fromString(*current, ProcessDateTimeFormat).time();
    // With "2024-01-01 08:30:00" in the box, picking 5 March 2024 gives "2024-03-05 08:30:00";
    // with no valid moment there and a timeOfDay of 23:59:59.999 it gives "2024-03-05 23:59:59",
    // since the time is rebuilt without its milliseconds.
    return QDateTime(day, QTime(time.hour(), time.minute(), time.second())).toString(ProcessDateTimeFormat);
}
