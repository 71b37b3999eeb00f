/*
 * Reads hand-typed dates and keeps a text field, a calendar popup and a change signal in step
 * around that reading. The text in the line edit is the stored value: ParseDateEntry judges it
 * afresh for each query, and m_last merely remembers the date last announced. Typing, setDate and
 * a calendar pick all pass through the field's textChanged, so dateChanged is emitted from one
 * place. When editing finishes, a readable date is rewritten in one fixed form.
 */
#include "platform/widgets/date_box.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWidgetAction>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

DateEntry ParseDateEntry(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The \2 demands the first separator again, so 2024-3/6 fails. The packed form needs all eight
    // digits, since 2024111 could mean January 11 or November 1.
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = separated.match(t);
    int y = 0, mo = 0, d = 0;
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
    } else if (m = packed.match(t); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        return {DateEntry::Invalid, QDate()};
    }
    const QDate date(y, mo, d);
    // QDate knows month lengths and leap years: 2023-02-29 fits the pattern but fails here. The
    // year 0999 is valid to QDate, hence the check of its own.
    if (y < 1000 || !date.isValid())
        return {DateEntry::Invalid, QDate()};
    return {DateEntry::Valid, date};
}

QString DateEntryMessage(const QString &fieldCaption)
{
    QString name = fieldCaption.trimmed();
    while (name.endsWith(u'：') || name.endsWith(u':'))
        name.chop(1);
    return name + QStringLiteral("不是有效的日期，请按“年-月-日”输入（如 2024-03-06）！");
}

DateBox::DateBox(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    // Exactly the length of the longest readable form, 2024-03-06.
    m_edit->setMaxLength(10);
    // digits and the separators; what they spell is judged by the owner
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/.\\-]*")), m_edit));
    // Lets eventFilter see the calendar keys before the field does.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    m_calendar = new QToolButton(this);
    m_calendar->setArrowType(Qt::DownArrow);
    m_calendar->setFocusPolicy(Qt::NoFocus);
    m_calendar->setToolTip(QStringLiteral("选择日期"));
    h->addWidget(m_edit, 1);
    h->addWidget(m_calendar);
    connect(m_calendar, &QToolButton::clicked, this, &DateBox::openCalendar);
    connect(m_edit, &QLineEdit::textChanged, this, &DateBox::textEdited);
    connect(m_edit, &QLineEdit::editingFinished, this, &DateBox::normalise);
}

void DateBox::setAllowEmpty(bool on)
{
    m_allowEmpty = on;
}

QDate DateBox::date() const
{
    return ParseDateEntry(m_edit->text()).date;
}

void DateBox::setDate(const QDate &date)
{
    m_edit->setText(date.isValid() ? date.toString(kDateFormat) : QString());
}

QString DateBox::dateText() const
{
    // An unreadable text gives the empty text too; isEmpty tells the two apart.
    const QDate d = date();
    return d.isValid() ? d.toString(kDateFormat) : QString();
}

bool DateBox::isEmpty() const
{
    return m_edit->text().trimmed().isEmpty();
}

bool DateBox::isAcceptable() const
{
    const DateEntry e = ParseDateEntry(m_edit->text());
    // Invalid is refused even where Empty is allowed, so a mistyped date cannot pass for a date
    // left out.
    return e.kind == DateEntry::Valid || (e.kind == DateEntry::Empty && m_allowEmpty);
}

void DateBox::clear()
{
    m_edit->clear();
}

void DateBox::setReadOnly(bool on)
{
    m_edit->setReadOnly(on);
    m_calendar->setEnabled(!on);
}

bool DateBox::isReadOnly() const
{
    return m_edit->isReadOnly();
}

void DateBox::textEdited()
{
    const QDate d = date();
    // Empty and unreadable texts both read as the null date, so moving between them signals
    // nothing. Typing 2024-3-12 signals twice: for March 1, then for March 12.
    if (d == m_last)
        return;
    m_last = d;
    emit dateChanged(d);
}

void DateBox::normalise()
{
    // the date as it will be stored; a text that is no date stays as typed
    const QDate d = date();
    // Rewriting 2024/3/6 as 2024-03-06 fires textChanged again, but the date is the same, so
    // textEdited emits nothing.
    if (d.isValid() && m_edit->text() != d.toString(kDateFormat))
        m_edit->setText(d.toString(kDateFormat));
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) || key->key() == Qt::Key_F4) {
            openCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateBox::openCalendar()
{
    // The keyboard shortcut gets here even while the calendar button is disabled.
    if (m_edit->isReadOnly())
        return;
    // On the stack, with the calendar and the action as its children: exec blocks until the menu
    // closes, so the lambda's reference to it stays good.
    QMenu menu(this);
    auto *calendar = new QCalendarWidget(&menu);
    const QDate now = date();
    calendar->setSelectedDate(now.isValid() ? now : QDate::currentDate());
    auto *action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    QAction *none = m_allowEmpty ? menu.addAction(QStringLiteral("清空日期")) : nullptr;
    connect(calendar, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate &d) {
        setDate(d);
        menu.close();
    });
    QAction *chosen = menu.exec(mapToGlobal(QPoint(0, height())));
    // A dismissed menu returns null, and none is null where empty is not allowed; without the
    // first test the two would match and wipe the date.
    if (none && chosen == none)
        m_edit->clear();
    m_edit->setFocus();
}
