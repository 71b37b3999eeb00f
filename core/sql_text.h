#pragma once
// Values written into the SQL fragments that the client composes (conditions,
// SET lists, value lists). Every value goes through the helper of its kind.
#include "platform/data/decimal.h"

#include <QDate>
#include <QString>
#include <optional>

// 'text' with every single quote doubled.
QString SqlText(const QString &text);

// The body of a LIKE pattern: quotes doubled and %, _ and [ taken literally
// ([%], [_], [[]). The caller adds the wildcards: "like '%" + SqlLike(t) + "%'".
QString SqlLike(const QString &text);

// A number typed or read as text: optional sign, digits, optional fraction
// (C locale, blanks around allowed). nullopt for anything else.
std::optional<QString> SqlNumber(const QString &text);
QString SqlNumber(qint64 value);
QString SqlNumber(const Decimal &value);
// nullopt for NaN and infinities.
std::optional<QString> SqlNumber(double value);

// 'yyyy-mm-dd' for a text in that form naming a real date; nullopt otherwise.
std::optional<QString> SqlDate(const QString &text);
// 'yyyy-mm-dd'; NULL for an invalid date.
QString SqlDate(const QDate &date);

QString SqlNull();

// A record id: NULL for 0, else the number.
QString SqlId(qint64 id);

// [A-Za-z_][A-Za-z0-9_]*
bool IsSafeColumnName(QStringView name);
