#include "text_utils.h"

#include "pinyin_table.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// First "sec" (row * 100 + column of GB2312) of each initial among the
// level-one characters, which are sorted by their pinyin.
struct Boundary {
    int sec;
    char letter;
};
constexpr Boundary kLevelOne[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'},
    {2433, 'G'}, {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'},
    {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'},
    {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
};
constexpr int kLevelOneLast = 5589;

// Initial of the double-byte character b1 b2 (both >= 0xA1), 0 when it has none.
char initialOf(int b1, int b2)
{
    const int sec = (b1 - 160) * 100 + (b2 - 160);
    if (sec >= kLevelOne[0].sec && sec <= kLevelOneLast) {
        char letter = kLevelOne[0].letter;
        for (const Boundary &b : kLevelOne) {
            if (b.sec > sec)
                break;
            letter = b.letter;
        }
        return letter;
    }
    const int index = b1 * 94 + b2 - 20465;
    if (index >= 0 && index <= 3007)
        return PinyinLevel2Initials[index];
    return 0;
}

bool isLeadByte(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

QString EscapeSqlQuote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QByteArray GetPinyinInitials(const QByteArray &gbk)
{
    QByteArray out;
    out.reserve(gbk.size());
    const int n = int(gbk.size());
    int i = 0;
    while (i < n) {
        const uchar b1 = uchar(gbk[i]);
        if (b1 == 0)
            break; // a zero ends the string
        // A lead byte always takes its trail byte with it, so that a GBK
        // character outside GB2312 never shifts the walk by one byte.
        if (!isLeadByte(b1) || i + 1 >= n) {
            out.append(char(b1));
            ++i;
            continue;
        }
        const uchar b2 = uchar(gbk[i + 1]);
        const char letter = (b1 >= 0xA1 && b2 >= 0xA1) ? initialOf(b1, b2) : 0;
        if (letter) {
            out.append(letter);
        } else {
            out.append(char(b1));
            out.append(char(b2));
        }
        i += 2;
    }
    return out;
}

QString PinyinCode(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QStringEncoder encoder("GBK");
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // One code point at a time (a surrogate pair counts as one).
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, len);
        i += len;
        if (len == 1 && ch[0].unicode() < 0x80) {
            out.append(ch);
            continue;
        }
        const QByteArray bytes = encoder.isValid() ? QByteArray(encoder.encode(ch)) : QByteArray();
        if (bytes.size() == 2 && uchar(bytes[0]) >= 0xA1 && uchar(bytes[1]) >= 0xA1) {
            if (const char letter = initialOf(uchar(bytes[0]), uchar(bytes[1]))) {
                out.append(QLatin1Char(letter));
                continue;
            }
        }
        // Symbols, characters outside GB2312 and those GBK cannot hold keep
        // their own form (the code page would turn the last into "?").
        out.append(ch);
    }
    return out;
}
