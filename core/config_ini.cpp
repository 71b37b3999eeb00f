/*
 * Reads and rewrites an ini file as a list of text lines. Each read loads the whole file afresh,
 * and sectionOf and keyOf classify its lines, so nothing is cached and a change on disk is seen by
 * the next call. Writing uses the same two parsers to find the line to replace or the place to
 * insert, then saves the full list. One mutex serialises both paths within the process.
 */
#include "config_ini.h"

#include "globals.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>

namespace {

// Not recursive: ReadIniSection and WriteIniText take it themselves, so neither may call the other
// while holding it. readLines expects its caller to hold it.
QMutex g_iniMutex;

QStringList readLines(const QString &file, bool *exists)
{
    QFile f(file);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists)
        return {};
    QByteArray data = f.readAll();
    // The mark is not put back on writing, so a rewritten file starts directly with its first
    // line.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a=1\n" splits into "a=1" and an empty text. Dropping the latter keeps WriteIniText, which
    // ends the file with its own line break, from adding a blank line at each save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "[name]" -> name; empty optional-like result when the line is no header.
bool sectionOf(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    // For "[ab] x" the bracket is at 3, so the name is the two characters from 1, "ab"; text
    // behind the bracket is ignored.
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyOf(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    // A line without "=" or with nothing before it is no key. With "a=b=c" the first "=" counts,
    // giving key "a" and value "b=c".
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // The size test keeps a single quote mark from counting as both ends; a value of two quote
    // marks becomes empty.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ConfigIniPath()
{
    // A window built before start-up set AppPath (a bench, a test) would
    // otherwise look for "/config.ini" at the root.
    QString base = RequestSession().AppPath;
    if (base.isEmpty() && QCoreApplication::instance())
        base = QCoreApplication::applicationDirPath();
    return base + QStringLiteral("/config.ini");
}

QString IniSection::text(const QString &key, const QString &def) const
{
    // The default stands in only for a missing key; a key written with nothing after "=" gives an
    // empty text.
    return values.value(key.toLower(), def);
}

int IniSection::integer(const QString &key, int def) const
{
    bool ok = false;
    const int v = text(key).toInt(&ok, 10);
    // A missing key arrives here as an empty text, which fails to convert, as do "3.5" and numbers
    // beyond the range of int.
    return ok ? v : def;
}

IniSection ReadIniSection(const QString &file, const QString &section)
{
    QMutexLocker lock(&g_iniMutex);
    bool exists = false;
    const QStringList lines = readLines(file, &exists);
    IniSection result;
    bool inSection = false;
    for (const QString &line : lines) {
        QString name;
        if (sectionOf(line, &name)) {
            // A later header of the same name switches this on again, so repeated sections are
            // read as one.
            inSection = sameName(name, section);
            continue;
        }
        QString k, v;
        if (inSection && keyOf(line, &k, &v) && !result.values.contains(k.toLower()))
            result.values.insert(k.toLower(), v);
    }
    return result;
}

QString ReadIniText(const QString &file, const QString &section, const QString &key, const QString &def)
{
    return ReadIniSection(file, section).text(key, def);
}

int ReadIniInt(const QString &file, const QString &section, const QString &key, int def)
{
    return ReadIniSection(file, section).integer(key, def);
}

bool WriteIniText(const QString &file, const QString &section, const QString &key, const QString &value)
{
    QMutexLocker lock(&g_iniMutex);
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Each line break character became a space above, since a break inside the value would start a
    // new line in the file and be parsed as one.
    const QString entry = key + QLatin1Char('=') + clean;

    bool exists = false;
    QStringList lines = readLines(file, &exists);
    int sectionLine = -1;     // header of the section
    int lastInSection = -1;   // last key line of the section
    bool inSection = false;
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        QString name;
        if (sectionOf(lines[i], &name)) {
            // Stopping at the end of the first matching section puts a new key ahead of any
            // repeated section, where the first-wins rule of reading finds it.
            if (inSection)
                break;        // the section ended without the key
            inSection = sameName(name, section);
            // Starting at the header lets an empty section take its first key directly below it.
            if (inSection)
                sectionLine = lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (keyOf(lines[i], &k, &v)) {
            lastInSection = i;
            if (sameName(k, key)) {
                lines[i] = entry;
                done = true;
            }
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        } else {
            // With the header at 3, keys at 4 and 5 and a blank line at 6, the entry goes in at 6,
            // so the blank line still separates the sections.
            lines.insert(lastInSection + 1, entry);
        }
    }

    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    out.write("\r\n");
    // The results of the writes above need no check: QSaveFile remembers a failed write, and
    // commit then returns false and leaves the old file in place.
    return out.commit();
}
