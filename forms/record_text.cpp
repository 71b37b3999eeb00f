/*
 * Converts between the text forms the record editors use: line breaks for storing and comparing,
 * clock texts, and column values. The current time, an editor's date-time and a date-time column
 * all go through ProcessDateTimeFormat, so the same moment gives the same text and plain string
 * comparison works. No state is kept between calls.
 */
#include "forms/record_text.h"

#include "core/globals.h"
#include "platform/data/memtable.h"
#include "platform/widgets/date_box.h"

#include <QDateTime>
#include <QRegularExpression>

namespace forms {

QString storedText(const QString &typed)
{
    QString t = typed;
    // Pairs shrink to "\n" first; otherwise the second step would turn "\r\n" into "\r\r\n". So
    // "a\r\nb\n" becomes "a\r\nb\r\n".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString comparableText(const QString &text)
{
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(ProcessDateTimeFormat);
}

QString todayText()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> canonicalDateTime(const QString &text)
{
    // the date in any form the date box takes, then h:m or h:m:s
    static const QRegularExpression form(QStringLiteral("^(\\S+)(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const DateEntry d = ParseDateEntry(m.captured(1));
    // A group that took no part is empty and toInt() gives 0, so "8:30" gets second 0 and a bare
    // date gets 00:00:00. An hour of 25 passes the pattern but makes the time invalid.
    const QTime t(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (d.kind != DateEntry::Valid || !t.isValid())
        return std::nullopt;
    return QDateTime(d.date, t).toString(ProcessDateTimeFormat);
}

QString columnText(MemTable &table, const QString &field)
{
    if (!table.isOpen() || table.recNo() < 0)
        return QString();
    Field f = table.field(field);
    if (!f.isValid() || f.isNull())
        return QString();
    const StorageKind kind = storageOf(f.type());
    if (kind == StorageKind::DateTime) {
        const QDateTime dt = f.asDateTime();
        // A value that isn't null but gives no valid date-time keeps its own text instead of
        // turning up empty.
        return dt.isValid() ? dt.toString(ProcessDateTimeFormat) : f.asString();
    }
    return f.asString();
}

} // namespace forms
