#pragma once
// A date-and-time box that may be empty: a text field in the process's
// format "yyyy-mm-dd hh:mm:ss", a calendar drop-down, a button that takes
// the current time and one that clears the box. The text is whatever the
// user typed; the editor that owns the box checks it before saving.
#include <QTime>
#include <QWidget>

class QDate;
class QLineEdit;
class QToolButton;

// The text of a date-and-time box after a day is picked in its calendar: the
// day with the time of day already in the box when it holds a valid moment,
// else with `timeOfDay` (start of day for a start, end of day for an end),
// never the clock's time.
QString PickedDayText(const QDate &day, const QString &boxText, const QTime &timeOfDay);

class DateTimeBox : public QWidget {
    Q_OBJECT
public:
    explicit DateTimeBox(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void clear();
    // The current time, to the second.
    void setNow();
    // The time of day a day picked in the calendar gets when the box holds
    // no time yet (00:00:00 unless set).
    void setPickTimeOfDay(const QTime &time) { m_pickTime = time; }

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_calendar; }
    QToolButton *nowButton() const { return m_now; }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    void openCalendar();

    QLineEdit *m_edit;
    QToolButton *m_calendar;
    QToolButton *m_now;
    QToolButton *m_clear;
    QTime m_pickTime{0, 0, 0};
};
