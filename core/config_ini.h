#pragma once
// config.ini beside the program: sections of key=value lines. Section and
// key names are matched without regard to case; a value is the text after
// the first "=", trimmed, with one pair of surrounding double quotes removed.
// Writing keeps every other line (comments included) as it was and replaces
// the file atomically. The file is UTF-8 (a leading byte-order mark is read).
#include <QHash>
#include <QString>

// AppPath + "/config.ini"; the program's folder while AppPath is not yet set.
QString ConfigIniPath();

// One section read in a single pass, for callers that want several keys.
struct IniSection {
    QHash<QString, QString> values;   // by key in lower case; the first one written wins
    QString text(const QString &key, const QString &def = {}) const;
    // As ReadIniInt: a value that is not a whole decimal number reads as `def`.
    int integer(const QString &key, int def = 0) const;
};
IniSection ReadIniSection(const QString &file, const QString &section);

QString ReadIniText(const QString &file, const QString &section, const QString &key, const QString &def = {});
// A value that is not a whole decimal number reads as `def`.
int ReadIniInt(const QString &file, const QString &section, const QString &key, int def = 0);
// Creates the file and the section when they are missing. False when the
// file cannot be written.
bool WriteIniText(const QString &file, const QString &section, const QString &key, const QString &value);

// The same on config.ini.
inline QString ReadConfigText(const QString &section, const QString &key, const QString &def = {})
{
    return ReadIniText(ConfigIniPath(), section, key, def);
}
inline int ReadConfigInt(const QString &section, const QString &key, int def = 0)
{
    return ReadIniInt(ConfigIniPath(), section, key, def);
}
inline IniSection ReadConfigSection(const QString &section)
{
    return ReadIniSection(ConfigIniPath(), section);
}
inline bool WriteConfigText(const QString &section, const QString &key, const QString &value)
{
    return WriteIniText(ConfigIniPath(), section, key, value);
}
