// Pinyin initials: the examples, and every GB2312 character against ICU's
// Han-Latin transliteration.
#include "core/text_utils.h"

#include <QStringDecoder>
#include <QtTest>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

// Level-one characters are ordered by one reading in GB2312; where ICU picks
// another reading of these polyphones, the code-page order decides.
struct Polyphone {
    // Both GBK bytes in one number, the lead byte in the high half: 0xB1D9 is lead 0xB1 and trail
    // 0xD9.
    int code;
    // The expected initial, in upper case as PinyinCode returns it.
    char letter;
};
// Sorted by code, and the letters run from B to Z without stepping back, as the ordering by
// reading demands. A new entry should fit between the letters of its neighbours.
constexpr Polyphone kLevelOneReadings[] = {
    {0xB1D9, 'B'}, {0xB2B4, 'B'}, {0xB3A4, 'C'}, {0xB3D7, 'C'}, {0xB8AC, 'F'}, {0xB8F2, 'G'},
    {0xBCF7, 'J'}, {0xBFA9, 'K'}, {0xBFC8, 'K'}, {0xBFFE, 'K'}, {0xC6D2, 'P'}, {0xC7D1, 'Q'},
    {0xC8B2, 'Q'}, {0xCBC5, 'S'}, {0xCFC3, 'X'}, {0xD0F3, 'X'}, {0xD3F5, 'Y'}, {0xD4F8, 'Z'},
    {0xD4FE, 'Z'}, {0xD5B7, 'Z'}, {0xD7B5, 'Z'},
};

QString gbkChar(int b1, int b2)
{
    const char bytes[2] = {char(b1), char(b2)};
    // A fresh decoder for each call, so no half character left from one call can affect the next.
    QStringDecoder dec("GBK");
    return dec.decode(QByteArrayView(bytes, 2));
}

} // namespace

class TestCorePinyin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pinyinCode_data();
    void pinyinCode();
    void bytes_data();
    void bytes();
    void everyGb2312CharacterMatchesIcu();

private:
    std::unique_ptr<icu::Transliterator> m_icu;
};

void TestCorePinyin::initTestCase()
{
    QVERIFY(QStringDecoder("GBK").isValid());
    UErrorCode st = U_ZERO_ERROR;
    // The first stage gives syllables with tone marks and the second strips the marks, so ē
    // becomes e. Without it the ASCII check in the ICU comparison would fail. The caller owns the
    // returned object, hence the unique_ptr.
    m_icu.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, st));
    QVERIFY2(U_SUCCESS(st) && m_icu, u_errorName(st));
}

void TestCorePinyin::pinyinCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("合同") << QStringLiteral("合同") << QStringLiteral("HT");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("mixed") << QStringLiteral("A1合b同2") << QStringLiteral("A1HbT2");
    QTest::newRow("Latin case kept") << QStringLiteral("abc合同XYZ") << QStringLiteral("abcHTXYZ");
    QTest::newRow("full-width brackets") << QStringLiteral("【合同】") << QStringLiteral("【HT】");
    QTest::newRow("full-width letters") << QStringLiteral("ＡＢ１") << QStringLiteral("ＡＢ１");
    QTest::newRow("ideographic space and comma") << QStringLiteral("合，同　") << QStringLiteral("H，T　");
    QTest::newRow("level two") << QStringLiteral("亍丌") << QStringLiteral("CJ");
    // Characters beyond GB2312 stay, and do not shift the characters after them.
    QTest::newRow("traditional in between") << QStringLiteral("我們公司") << QStringLiteral("W們GS");
    QTest::newRow("no GBK form") << QStringLiteral("😀合€") << QStringLiteral("😀H€");
    QTest::newRow("spaces and punctuation") << QStringLiteral(" 北京-上海 ") << QStringLiteral(" BJ-SH ");
}

void TestCorePinyin::pinyinCode()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PinyinCode(text), expected);
}

void TestCorePinyin::bytes_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("合同") << QByteArray("\xBA\xCF\xCD\xAC") << QByteArray("HT");
    QTest::newRow("ASCII") << QByteArray("ab 12") << QByteArray("ab 12");
    QTest::newRow("symbol row A1") << QByteArray("\xA1\xBE") << QByteArray("\xA1\xBE");
    // 們 (0x82C7) has a trail byte above 0xA0: it must not pair with the next lead.
    QTest::newRow("GBK outside GB2312") << QByteArray("\x82\xC7\xB9\xAB") << QByteArray("\x82\xC7G");
    // The trail byte 0x40 is also the ASCII code of @. It has to be consumed together with its
    // lead, so that the next pair starts in the right place and yields H.
    QTest::newRow("GBK trail below A1") << QByteArray("\x81\x40\xBA\xCF") << QByteArray("\x81\x40H");
    QTest::newRow("unassigned end of row 55") << QByteArray("\xD7\xFA") << QByteArray("\xD7\xFA");
    QTest::newRow("user area") << QByteArray("\xF8\xA1") << QByteArray("\xF8\xA1");
    // A lead byte without a trail is copied as it is, and nothing is read beyond the end.
    QTest::newRow("lead byte at the end") << QByteArray("A\xBA") << QByteArray("A\xBA");
    // The length is given because the constructor would otherwise stop at the zero byte itself and
    // the row would test plain "A".
    QTest::newRow("zero ends the string") << QByteArray("A\0\xBA\xCF", 4) << QByteArray("A");
}

void TestCorePinyin::bytes()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, expected);
    QCOMPARE(GetPinyinInitials(gbk), expected);
}

void TestCorePinyin::everyGb2312CharacterMatchesIcu()
{
    QHash<int, char> readings;
    for (const Polyphone &p : kLevelOneReadings)
        readings.insert(p.code, p.letter);

    QStringList mismatches;
    // Walks 72 rows of 94 cells less the 5 unassigned ones, which makes 6763 characters.
    for (int b1 = 0xB0; b1 <= 0xF7; ++b1) {
        for (int b2 = 0xA1; b2 <= 0xFE; ++b2) {
            if (b1 == 0xD7 && b2 >= 0xFA)
                continue; // no characters there
            const QString ch = gbkChar(b1, b2);
            QCOMPARE(ch.size(), 1);
            icu::UnicodeString u(char16_t(ch[0].unicode()));
            m_icu->transliterate(u);
            // A zero stands for an empty result, which then fails the letter check below.
            const char16_t first = u.length() ? u.charAt(0) : 0;
            QVERIFY2(first < 0x80 && QChar(first).isLetter(),
                     qPrintable(QStringLiteral("ICU has no reading for %1").arg(ch)));
            // Same packing as in the table: 0xB1 and 0xD9 give 0xB1D9. A listed reading takes
            // precedence over ICU's.
            const int code = (b1 << 8) | b2;
            const QChar expected = readings.contains(code) ? QChar(QLatin1Char(readings.value(code)))
                                                           : QChar(first).toUpper();
            const QString got = PinyinCode(ch);
            // Differences are collected instead of failing at the first one, so a single run lists
            // every character that is off.
            if (got != QString(expected))
                mismatches << QStringLiteral("%1 %2: %3, expected %4")
                                  .arg(code, 4, 16).arg(ch, got, QString(expected));
        }
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));

    // The unassigned code points stay as they are.
    for (int b2 = 0xFA; b2 <= 0xFE; ++b2) {
        const QString ch = gbkChar(0xD7, b2);
        QCOMPARE(PinyinCode(ch), ch);
    }
}

QTEST_GUILESS_MAIN(TestCorePinyin)
#include "test_core_pinyin.moc"
