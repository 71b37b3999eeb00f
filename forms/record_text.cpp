#include "forms/record_text.h"

#include "core/globals.h"
#include "platform/data/memtable.h"

#include <QDateTime>
#include <QRegularExpression>

namespace forms {

QString storedText(const QString &typed)
{
    QString t = typed;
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
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t).toString(ProcessDateTimeFormat);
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
        return dt.isValid() ? dt.toString(ProcessDateTimeFormat) : f.asString();
    }
    return f.asString();
}

} // namespace forms
