#pragma once
// The one date box of the client: a text field that takes a date the way
// people type one (2024-3-6, 2024/03/06, 2024.3.6, 20240306, 2024-03-06), a
// calendar drop-down, and, where a date may be left out, an empty state. Typing over
// a selection replaces it like in any text field. What cannot be read as a
// date stays in the box as typed: the window that owns the box refuses to
// save it (DateEntryMessage) instead of storing something else.
#include <QDate>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// How a typed text reads as a date.
struct DateEntry {
    enum Kind { Empty, Valid, Invalid };
    Kind kind = Empty;
    QDate date;     // set for Valid only
};
// Blanks around the text are ignored; "yyyy-M-d", "yyyy/M/d", "yyyy.M.d" (one
// separator throughout), "yyyyMMdd"; the year 1000 to 9999 and a day of the
// calendar.
DateEntry ParseDateEntry(const QString &text);

// The refusal of a box that holds no valid date, naming the field by its
// caption ("签订日期：" or "签订日期").
QString DateEntryMessage(const QString &fieldCaption);

class DateBox : public QWidget {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    // Whether the box may be left without a date (off: an empty box is refused).
    void setAllowEmpty(bool on);
    bool allowEmpty() const { return m_allowEmpty; }

    // The date typed; invalid when the box is empty or holds no date.
    QDate date() const;
    // An invalid date empties the box.
    void setDate(const QDate &date);
    // "yyyy-mm-dd", or the empty text when the box holds no date.
    QString dateText() const;
    bool isEmpty() const;
    // A date, or nothing where that is allowed: what the owner may save.
    bool isAcceptable() const;
    void clear();
    void setReadOnly(bool on);
    bool isReadOnly() const;

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_calendar; }

Q_SIGNALS:
    // The date read from the box changed (invalid: empty or not a date).
    void dateChanged(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textEdited();
    void normalise();
    void openCalendar();

    QLineEdit *m_edit;
    QToolButton *m_calendar;
    bool m_allowEmpty = false;
    QDate m_last;
};
