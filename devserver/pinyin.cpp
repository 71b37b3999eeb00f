/*
 * Turns a name into its initials by encoding each character as GBK and finding the range its code
 * falls into.
 */
#include "pinyin.h"

#include <QStringEncoder>

namespace devserver {

QString pinyinInitials(const QString &text)
{
    // Level-1 characters are ordered by pinyin: each initial starts at one of
    // these area-position codes (area * 100 + position).
    static const int starts[] = {1601, 1637, 1833, 2078, 2274, 2302, 2433, 2594, 2787, 3106, 3212, 3472,
                                 3635, 3722, 3730, 3858, 4027, 4086, 4390, 4558, 4684, 4925, 5249, 5590};
    static const char letters[] = "ABCDEFGHJKLMNOPQRSTWXYZ";
    QString out;
    QStringEncoder gbk("GBK");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            out += c.toUpper();
            continue;
        }
        // Without a GBK codec only ASCII letters and digits survive.
        if (u < 0x80 || !gbk.isValid())
            continue;
        const QByteArray b = gbk.encode(QString(c));
        if (b.size() != 2)
            continue;
        const int code = (quint8(b[0]) - 160) * 100 + (quint8(b[1]) - 160);
        // There are 24 bounds for 23 letters; the last bound only closes the range of Z. The
        // character 中 is D6 D0 in GBK, which gives 54 * 100 + 48 = 5448, between 5249 and 5590,
        // hence Z.
        for (int i = 0; i < 23; ++i) {
            if (code >= starts[i] && code < starts[i + 1]) {
                out += QLatin1Char(letters[i]);
                break;
            }
        }
    }
    return out;
}

} // namespace devserver
