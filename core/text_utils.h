#pragma once
// Text helpers: the SQL quote escape and the pinyin initials of mnemonic codes.
#include <QByteArray>
#include <QString>

// Every single quote doubled.
QString EscapeSqlQuote(const QString &text);

// Walks a GBK byte string: a GB2312 character becomes the upper-case initial
// of its pinyin, everything else is copied unchanged.
QByteArray GetPinyinInitials(const QByteArray &gbk);

// Pinyin initials of a text: Chinese characters give upper-case letters,
// everything else (letters, digits, symbols, characters without a GBK form)
// stays as it is. The empty text stays empty.
QString PinyinCode(const QString &text);
