/*
 * Feeds string contents, without their quotes, to the JSON text decoder and compares the UTF-16
 * result with the expected text. The cases come from a fixed table, from generated runs of escapes
 * and from seeded random texts that first go through the writer. They all pass through decoded(),
 * which turns a negative return into the text "<bad>", so refused and accepted inputs share one
 * comparison. Surrogates without a partner are not refused: they are expected as U+FFFD.
 */
#include "platform/data/json_text.h"

#include <QRandomGenerator>
#include <QtTest>

#include <string>
#include <vector>

namespace {

// The content decoded, or "<bad>" when refused.
QString decoded(const QByteArray &content)
{
    // decodeContent gets no output length, so the buffer must be sized from decodedCapacity
    // beforehand.
    std::vector<char16_t> out(JsonText::decodedCapacity(size_t(content.size())));
    const std::ptrdiff_t n = JsonText::decodeContent(content.constData(), size_t(content.size()), out.data());
    if (n < 0)
        return QStringLiteral("<bad>");
    // The explicit length keeps a decoded U+0000 inside the text; without it the string would end
    // there.
    return QString(reinterpret_cast<const QChar *>(out.data()), qsizetype(n));
}

QByteArray escaped(char16_t u)
{
    return "\\u" + QByteArray::number(unsigned(u), 16).rightJustified(4, '0');
}

} // namespace

class TestJsonText : public QObject {
    Q_OBJECT
private slots:
    void decodeContent_data();
    void decodeContent();
    void escapedRunsOfEveryLength();
    void writeThenDecode();
};

void TestJsonText::decodeContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    const QString bad = QStringLiteral("<bad>");
    auto add = [](const char *name, const QByteArray &content, const QString &expected) {
        QTest::newRow(name) << content << expected;
    };
    add("empty", "", "");
    add("ASCII", "abc", "abc");
    add("one escape", R"(\u4e2a)", QStringLiteral("个"));
    add("upper-case hex", R"(\u4E2A\u4E2a)", QStringLiteral("个个"));
    add("run then ASCII", R"(\u5408\u540cABC-12)", QStringLiteral("合同ABC-12"));
    add("ASCII then run", R"(HT\u5408\u540c)", QStringLiteral("HT合同"));
    add("pair inside a run", R"(\u5408\ud83d\ude00\u540c)", QStringLiteral("合😀同"));
    add("pair at the start", R"(\ud83d\ude00)", QStringLiteral("😀"));
    add("lone high inside a run", R"(\u5408\ud83d\u540c)", QStringLiteral("合\uFFFD同"));
    add("lone high at the end", R"(\u5408\ud83d)", QStringLiteral("合\uFFFD"));
    // The first high unit is replaced alone and the second still pairs with the low one, so a
    // failed pairing must not swallow the unit after it.
    add("high then high then low", R"(\ud83d\ud83d\ude00)", QStringLiteral("\uFFFD😀"));
    add("lone low inside a run", R"(\u5408\ude00\u540c)", QStringLiteral("合\uFFFD同"));
    add("escaped ASCII in a run", R"(\u5408\u0041\u000a)", QStringLiteral("合A\n"));
    add("NUL escape", R"(\u0000)", QString(QChar(0)));
    // U+D7FF and U+E000 lie directly beside the surrogate range D800 to DFFF and must pass
    // unchanged.
    add("last BMP units", R"(\uffff\ue000\ud7ff)", QStringLiteral("\uFFFF\uE000\uD7FF"));
    add("short escapes in a run", R"(\u5408\n\t\"\\\/\u540c)", QStringLiteral("合\n\t\"\\/同"));
    add("bad hex inside a run", R"(\u5408\u54g0)", bad);
    add("bad hex first digit", R"(\u5408\ug408)", bad);
    add("cut escape at the end", R"(\u5408\u54)", bad);
    add("cut after backslash u", R"(\u5408\u)", bad);
    add("cut after backslash", R"(\u5408\)", bad);
    add("unknown escape after a run", R"(\u5408\x)", bad);
    add("raw UTF-8", "\xe5\x90\x88\xe5\x90\x8c", QStringLiteral("合同"));
    add("raw UTF-8 then run", "\xe5\x90\x88\\u540c", QStringLiteral("合同"));
    add("raw four-byte UTF-8", "\xf0\x9f\x98\x80", QStringLiteral("😀"));
    // The cut three-byte sequence gives one U+FFFD for each of its two bytes, and the z after it
    // is kept.
    add("broken UTF-8", "a\xe5\x90z", QStringLiteral("a\uFFFD\uFFFDz"));
}

void TestJsonText::decodeContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QCOMPARE(decoded(content), expected);
}

// Runs of escapes of every length, alone and between ASCII of every length,
// so that every split between the block and the escape paths is met.
void TestJsonText::escapedRunsOfEveryLength()
{
    const QString han = QStringLiteral("合同编号客户名称产品规格型号单位数量金额备注说明北京上海广州深圳有限公司");
    for (int ascii = 0; ascii < 20; ++ascii) {
        for (int run = 0; run <= han.size(); ++run) {
            QByteArray content(ascii, 'a');
            QString expected(ascii, QLatin1Char('a'));
            for (int k = 0; k < run; ++k) {
                content += escaped(han[k].unicode());
                expected += han[k];
            }
            // The tail is 0 to 2 letters long, so a run also ends right at the end of the content:
            // 5 leading letters give 2 trailing ones, 6 give none.
            content += QByteArray(ascii % 3, 'z');
            expected += QString(ascii % 3, QLatin1Char('z'));
            QCOMPARE(decoded(content), expected);
        }
    }
}

// Random texts with pairs, lone surrogates and control characters, written
// by the writer and read back (lone surrogates come back as U+FFFD).
void TestJsonText::writeThenDecode()
{
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    const char16_t pool[] = {u'a', u'Z', u' ', u'"', u'\\', u'\n', 0x01, 0x7F, 0xE9, 0x4E2A, 0x5408, 0xFFFD,
                             0xD83D, 0xDE00, 0xD800, 0xDFFF};
    for (int i = 0; i < 2000; ++i) {
        std::u16string s(size_t(rng.bounded(60)), u'\0');
        for (auto &c : s)
            c = pool[rng.bounded(int(std::size(pool)))];
        QString expected;
        for (size_t k = 0; k < s.size(); ++k) {
            const char16_t c = s[k];
            // Pairs are taken first, from the left: D83D D83D DE00 gives U+FFFD and then one whole
            // pair.
            if (c >= 0xD800 && c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
                expected += QChar(c);
                expected += QChar(s[++k]);
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                expected += QChar(0xFFFD);
            } else {
                expected += QChar(c);
            }
        }
        std::string json(JsonText::maxEscapedSize(s.size()), '\0');
        char *end = JsonText::writeString(json.data(), s.data(), s.size());
        // Drops the quotes the writer puts around the text. An empty text is written as two
        // characters, which leaves a length of 0.
        const QByteArray content(json.data() + 1, end - json.data() - 2);
        QCOMPARE(decoded(content), expected);
    }
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "test_json_text.moc"
