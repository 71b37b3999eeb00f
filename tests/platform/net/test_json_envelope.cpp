// Request writer and answer reader of the server envelope.
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

// Checks both directions of a JSON exchange: the bytes JsonRequest writes, compared literally, and
// what ServerReply reads back from literal bodies. A slot ending in _data fills a table, and Qt
// Test then runs the slot of the same name once per row, fetching the columns by name. A reply is
// readable when the root object's first member is an array whose first element is an object; the
// accessors look up that object's members. No state is shared between slots, since each builds its
// own requests and replies.
class TestJsonEnvelope : public QObject {
    Q_OBJECT
private slots:
    void escapesStrings_data();
    void escapesStrings();
    void keepsMemberOrderAndTypes();
    void randomTextRoundTripsAsAscii();

    void readsShapes_data();
    void readsShapes();
    void readsTextForms_data();
    void readsTextForms();
    void readsStringList();
    void findsStringEndAnywhere_data();
    void findsStringEndAnywhere();
    void stringWithEscapesIsDecodedOnce();
    void takenMemberIsWritableAndSpent();
    void readsAnsiAnswer();
    void deepNestingFailsCleanly();
    void clearReleases();
};

// appendString adds to a buffer owned by the caller, so starting from an empty one leaves exactly
// one literal, its surrounding quotes included.
static QByteArray written(const QString &text)
{
    QByteArray out;
    JsonRequest::appendString(out, text);
    return out;
}

// The expected bytes are mostly raw string literals, so a backslash in them is a real backslash in
// the output and not a C++ escape.
void TestJsonEnvelope::escapesStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("plain") << QStringLiteral("a.goodsid=5") << QByteArray(R"("a.goodsid=5")");
    // A null QString is written as an empty JSON string, not as the word null.
    QTest::newRow("empty") << QString() << QByteArray(R"("")");
    QTest::newRow("quote and backslash") << QStringLiteral("say \"hi\" C:\\x") << QByteArray(R"("say \"hi\" C:\\x")");
    // JSON lets a slash stand unescaped, and the writer leaves it so. The reader must still accept
    // the escaped form, which its own tests cover.
    QTest::newRow("slash stays") << QStringLiteral("a/b") << QByteArray(R"("a/b")");
    QTest::newRow("sql quotes stay") << QStringLiteral("name='O''Neil'") << QByteArray(R"("name='O''Neil'")");
    // Control characters take the six-character form with upper-case hex digits, even those with a
    // short escape such as \r. The comparison is by bytes, so lower-case digits would fail too.
    QTest::newRow("line break") << QStringLiteral("a\r\nb") << QByteArray(R"("a\u000D\u000Ab")");
    // The zero character sits in the middle so that a writer stopping at a terminator would lose
    // the x behind it.
    QTest::newRow("tab and nul") << QString(QStringLiteral("\t") + QChar(0) + QStringLiteral("x"))
                                 << QByteArray(R"("\u0009\u0000x")");
    // This row and the next three pin both edges of the literal range: 0x1F is escaped, 0x20 and
    // 0x7F are copied, 0x80 is escaped again.
    QTest::newRow("unit separator") << QString(QChar(0x1F)) << QByteArray(R"("\u001F")");
    QTest::newRow("space is literal") << QStringLiteral(" ") << QByteArray(R"(" ")");
    QTest::newRow("DEL is literal") << QString(QChar(0x7F)) << QByteArray("\"\x7F\"");
    QTest::newRow("first above 127") << QString(QChar(0x80)) << QByteArray(R"("\u0080")");
    QTest::newRow("latin") << QStringLiteral("é") << QByteArray(R"("\u00E9")");
    QTest::newRow("chinese condition") << QStringLiteral("a.name like '%合同%'")
                                       << QByteArray(R"("a.name like '%\u5408\u540C%'")");
    QTest::newRow("full-width mark") << QStringLiteral("保存失败！") << QByteArray(R"("\u4FDD\u5B58\u5931\u8D25\uFF01")");
    // Characters above U+FFFF become two escapes, one for each UTF-16 unit. For U+20000,
    // subtracting 0x10000 leaves 0x10000; its upper ten bits give 0xD800 + 0x40 = 0xD840, its
    // lower ten give 0xDC00.
    QTest::newRow("non-BMP pair") << QStringLiteral("𠀀😀") << QByteArray(R"("\uD840\uDC00\uD83D\uDE00")");
    // A surrogate without its partner is replaced by U+FFFD, and the character behind it must not
    // be swallowed as if it were the second half.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral("a") << QByteArray(R"("\uFFFDa")");
    QTest::newRow("lone low surrogate") << QString(QChar(0xDE00)) << QByteArray(R"("\uFFFD")");
    // Here no unit follows the high surrogate, so the writer has to check the length before
    // looking for a partner.
    QTest::newRow("high at end") << QStringLiteral("x") + QChar(0xD800) << QByteArray(R"("x\uFFFD")");
    // U+FFFF is a noncharacter but not a surrogate, so it is kept and not replaced.
    QTest::newRow("BMP top") << QString(QChar(0xFFFF)) << QByteArray(R"("\uFFFF")");
}

void TestJsonEnvelope::escapesStrings()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, json);
    QCOMPARE(written(text), json);
}

// Compares the whole output as bytes, because parsing it into a QJsonObject would lose the member
// order that is being checked.
void TestJsonEnvelope::keepsMemberOrderAndTypes()
{
    JsonRequest req;
    req.addString(QStringLiteral("loginflag"), QStringLiteral("0"));
    req.addInt(QStringLiteral("accountid"), 3);
    req.addInt(QStringLiteral("opid"), -1);
    // Added before "alpha" on purpose: a writer that sorted its keys would swap the two.
    req.addString(QStringLiteral("zeta"), QStringLiteral("z"));
    req.addString(QStringLiteral("alpha"), QStringLiteral("名"));
    // This is 2^53 + 1, the first whole number a double cannot hold. Passing through a double
    // would turn the final 3 into a 2.
    req.addInt(QStringLiteral("big"), Q_INT64_C(9007199254740993));
    // The comma inside the first element must not split it, and the null string keeps its place as
    // an empty element.
    req.addStringArray(QStringLiteral("insertdata0"), {QStringLiteral("a,b"), QString(), QStringLiteral("键")});
    req.addStringArray(QStringLiteral("empty"), {});
    req.addString(QStringLiteral("键"), QString());
    QCOMPARE(req.toJson(),
             QByteArray(R"({"loginflag":"0","accountid":3,"opid":-1,"zeta":"z","alpha":"\u540D",)"
                        R"("big":9007199254740993,"insertdata0":["a,b","","\u952E"],"empty":[],"\u952E":""})"));
    QCOMPARE(JsonRequest().toJson(), QByteArray("{}"));
}

// Any text survives the writer and a standard parser, and the bytes are ASCII.
void TestJsonEnvelope::randomTextRoundTripsAsAscii()
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator rng(20231114);
    for (int round = 0; round < 300; ++round) {
        QString text;
        // Lengths run from 0 to 39, so empty text can occur as well.
        const int len = int(rng.bounded(40));
        for (int i = 0; i < len; ++i) {
            // The four kinds are ASCII with its control characters, U+4E00 to U+9DFF, surrogate
            // pairs for U+10000 to U+1FFFE, and U+0080 to U+D7FF. None yields a lone surrogate:
            // the writer would replace it with U+FFFD and the final comparison would fail.
            const quint32 kind = rng.bounded(4);
            if (kind == 0)
                text += QChar(char16_t(rng.bounded(128)));
            else if (kind == 1)
                text += QChar(char16_t(0x4E00 + rng.bounded(0x5000)));
            else if (kind == 2)
                text += QString::fromUcs4(std::u32string(1, char32_t(0x10000 + rng.bounded(0xFFFF))).data(), 1);
            else
                text += QChar(char16_t(0x80 + rng.bounded(0xD800 - 0x80)));
        }
        JsonRequest req;
        req.addString(QStringLiteral("k"), text);
        const QByteArray json = req.toJson();
        // The cast matters where char is signed: a byte above 127 would be negative there and pass
        // the comparison.
        for (char c : json)
            QVERIFY2(uchar(c) < 128, json.constData());
        // Qt's parser is used instead of ServerReply, so a mistake shared by this writer and this
        // reader cannot hide itself.
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
        QCOMPARE(err.error, QJsonParseError::NoError);
        QCOMPARE(doc.object().value(QStringLiteral("k")).toString(), text);
    }
}

// ---------------------------------------------------------------- reader

void TestJsonEnvelope::readsShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("msg");
    QTest::newRow("usual") << QByteArray(R"({"result":[{"msg":"","mytbid":57}]})") << true << QString();
    QTest::newRow("any root key") << QByteArray(R"({"x":[{"msg":"ok"}]})") << true << QStringLiteral("ok");
    // An ordinary literal, not a raw one, so that \r, \n and \t are real blank bytes between the
    // tokens.
    QTest::newRow("blanks everywhere") << QByteArray(" \r\n{ \"result\" :\t[ { \"msg\" : \"a\" } ] }\n ")
                                       << true << QStringLiteral("a");
    QTest::newRow("utf-8 BOM") << QByteArray("\xEF\xBB\xBF{\"r\":[{\"msg\":\"b\"}]}") << true << QStringLiteral("b");
    QTest::newRow("later elements ignored") << QByteArray(R"({"r":[{"msg":"x"},{"msg":"y"},5]})") << true
                                            << QStringLiteral("x");
    // Members behind the first are not looked up but still have to be sound JSON; the "bad later
    // member" row shows an error there spoiling the whole reply.
    QTest::newRow("later members ignored") << QByteArray(R"({"r":[{"msg":"x"}],"r2":{"a":[1,2]}})") << true
                                           << QStringLiteral("x");
    // Valid although it lacks msg: a missing member is no parse error, and its text is simply
    // empty.
    QTest::newRow("empty answer object") << QByteArray(R"({"r":[{}]})") << true << QString();
    // This row and the next five are well-formed JSON refused for shape alone. The reader does not
    // go on searching for a suitable array or object further along.
    QTest::newRow("first member an object") << QByteArray(R"({"result":{"msg":""}})") << false << QString();
    QTest::newRow("array in second member") << QByteArray(R"({"a":1,"result":[{"msg":""}]})") << false << QString();
    QTest::newRow("element 0 a string") << QByteArray(R"({"result":["msg",{"msg":""}]})") << false << QString();
    QTest::newRow("empty array") << QByteArray(R"({"result":[]})") << false << QString();
    QTest::newRow("empty root") << QByteArray("{}") << false << QString();
    QTest::newRow("root array") << QByteArray(R"([{"msg":""}])") << false << QString();
    QTest::newRow("html page") << QByteArray("<html><body>500</body></html>") << false << QString();
    QTest::newRow("empty body") << QByteArray() << false << QString();
    // The inner object is closed, but the array and the root are not. A complete first element is
    // not enough.
    QTest::newRow("truncated") << QByteArray(R"({"result":[{"msg":""})") << false << QString();
    QTest::newRow("trailing text") << QByteArray(R"({"result":[{"msg":""}]} x)") << false << QString();
    QTest::newRow("two documents") << QByteArray(R"({"r":[{"msg":""}]}{"r":[{}]})") << false << QString();
    QTest::newRow("single quotes") << QByteArray(R"({'r':[{'msg':''}]})") << false << QString();
    QTest::newRow("trailing comma") << QByteArray(R"({"r":[{"msg":"",}]})") << false << QString();
    QTest::newRow("bad escape") << QByteArray(R"({"r":[{"msg":"\x"}]})") << false << QString();
    QTest::newRow("short unicode escape") << QByteArray(R"({"r":[{"msg":"\u12"}]})") << false << QString();
    QTest::newRow("raw line break in string") << QByteArray("{\"r\":[{\"msg\":\"a\nb\"}]}") << false << QString();
    QTest::newRow("leading zero number") << QByteArray(R"({"r":[{"n":01}]})") << false << QString();
    QTest::newRow("bare word") << QByteArray(R"({"r":[{"n":nope}]})") << false << QString();
    QTest::newRow("bad later member") << QByteArray(R"({"r":[{"msg":""}],"x":[1,}]})") << false << QString();
}

// Validity and error text are tied together: the text is empty exactly when the reply is valid. On
// a refused body the accessors must still be callable and find nothing.
void TestJsonEnvelope::readsShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(QString, msg);
    const ServerReply r = ServerReply::parse(body);
    QCOMPARE(r.isValid(), valid);
    QCOMPARE(r.errorText().isEmpty(), valid);
    bool found = false;
    QCOMPARE(r.text(u"msg", &found), msg);
    // found is checked only for refused bodies, because the valid row with an empty object has no
    // msg either.
    if (!valid) {
        QVERIFY(!found);
        QVERIFY(!r.has(u"msg"));
        QVERIFY(r.keys().isEmpty());
    }
}

// Each value is a JSON token pasted in as it stands, with the text and the int it should give. The
// text of a number or a nested value keeps its source spelling, while a string is unescaped.
void TestJsonEnvelope::readsTextForms_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("intOk");
    QTest::addColumn<int>("intValue");
    QTest::newRow("empty string") << QByteArray(R"("")") << QString() << false << 0;
    QTest::newRow("number") << QByteArray("57") << QStringLiteral("57") << true << 57;
    QTest::newRow("number as string") << QByteArray(R"("57")") << QStringLiteral("57") << true << 57;
    // Blanks stay in the text but do not stop the conversion to int.
    QTest::newRow("blanks around") << QByteArray(R"(" 57 ")") << QStringLiteral(" 57 ") << true << 57;
    QTest::newRow("negative") << QByteArray("-3") << QStringLiteral("-3") << true << -3;
    QTest::newRow("zero") << QByteArray("0") << QStringLiteral("0") << true << 0;
    // The conversion goes by value, not spelling: 5.0 gives 5 and 1e2 gives 100, while 5.5 is
    // refused and not rounded.
    QTest::newRow("whole fraction") << QByteArray("5.0") << QStringLiteral("5.0") << true << 5;
    QTest::newRow("exponent") << QByteArray("1e2") << QStringLiteral("1e2") << true << 100;
    QTest::newRow("fraction") << QByteArray("5.5") << QStringLiteral("5.5") << false << 0;
    // Above 2147483647, the largest 32-bit int, so the result is 0 with ok false and not a wrapped
    // number.
    QTest::newRow("too big for int") << QByteArray("3000000000") << QStringLiteral("3000000000") << false << 0;
    QTest::newRow("text") << QByteArray(R"("abc")") << QStringLiteral("abc") << false << 0;
    QTest::newRow("digits then text") << QByteArray(R"("12ab")") << QStringLiteral("12ab") << false << 0;
    QTest::newRow("true") << QByteArray("true") << QStringLiteral("true") << false << 0;
    QTest::newRow("null") << QByteArray("null") << QStringLiteral("null") << false << 0;
    // The blank after the comma must survive: a nested value comes back as its source text, not
    // written anew.
    QTest::newRow("object") << QByteArray(R"({"a":[1, "b"]})") << QStringLiteral(R"({"a":[1, "b"]})") << false << 0;
    // Mixes upper-case and lower-case hex digits, both of which are legal in an escape.
    QTest::newRow("chinese escapes") << QByteArray(R"("\u4FDD\u5b58")") << QStringLiteral("保存") << false << 0;
    QTest::newRow("raw utf-8") << QByteArray("\"保存\"") << QStringLiteral("保存") << false << 0;
    QTest::newRow("surrogate pair") << QByteArray(R"("\uD83D\uDE00")") << QStringLiteral("😀") << false << 0;
    QTest::newRow("lone surrogate") << QByteArray(R"("\uD83Dx")") << QStringLiteral("\uFFFDx") << false << 0;
    QTest::newRow("lone low surrogate") << QByteArray(R"("\uDE00")") << QStringLiteral("\uFFFD") << false << 0;
    QTest::newRow("simple escapes") << QByteArray(R"("a\/b\"c\\d\r\n\t\b\f")")
                                    << QStringLiteral("a/b\"c\\d\r\n\t\b\f") << false << 0;
    QTest::newRow("escaped digits") << QByteArray(R"("\u0035\u0037")") << QStringLiteral("57") << true << 57;
}

void TestJsonEnvelope::readsTextForms()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QFETCH(bool, intOk);
    QFETCH(int, intValue);
    // The members on both sides show that the scan finds the value's exact end and picks up the
    // next key after it.
    const ServerReply r = ServerReply::parse(R"({"result":[{"before":1,"v":)" + value + R"(,"after":"x"}]})");
    QVERIFY2(r.isValid(), qPrintable(r.errorText()));
    bool found = false;
    QCOMPARE(r.text(u"v", &found), text);
    QVERIFY(found);
    // Starts as the opposite of the expected flag, so an intValue that never wrote to ok would
    // fail.
    bool ok = !intOk;
    QCOMPARE(r.intValue(u"v", &ok), intValue);
    QCOMPARE(ok, intOk);
    QCOMPARE(r.text(u"after"), QStringLiteral("x"));
    QCOMPARE(r.keys(), (QStringList{QStringLiteral("before"), QStringLiteral("v"), QStringLiteral("after")}));
    // Keys are matched exactly.
    QVERIFY(!r.has(u"V"));
    QVERIFY(!r.has(u"missing"));
    ok = true;
    QCOMPARE(r.intValue(u"missing", &ok), 0);
    QVERIFY(!ok);
}

// A list is returned only when the member is an array without nested arrays. The number 3 is taken
// as its text, whereas a plain string or an inner array gives an empty list and ok false.
void TestJsonEnvelope::readsStringList()
{
    const ServerReply r = ServerReply::parse(R"({"r":[{"a":["x","\u540D",3],"b":"x","c":[["x"]]}]})");
    bool ok = false;
    QCOMPARE(r.stringList(u"a", &ok), (QStringList{QStringLiteral("x"), QStringLiteral("名"), QStringLiteral("3")}));
    QVERIFY(ok);
    QVERIFY(r.stringList(u"b", &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(r.stringList(u"c", &ok).isEmpty());
    QVERIFY(!ok);
}

// Strings are crossed many bytes at a time: what ends a string, an escape
// in it or a byte refused in it counts wherever it falls, at the first or the
// last byte of a step or between steps, and refused bytes are reported at
// their own position.
void TestJsonEnvelope::findsStringEndAnywhere_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text"); // of member "v" when the body is valid
    QTest::addColumn<int>("errorAt"); // -1: valid
    const QByteArray head = R"({"r":[{"v":")";
    // a long member behind: the scan of "v" takes its widest steps
    const QByteArray tail = R"(","w":"x","pad":")" + QByteArray(300, 'p') + R"("}]})";
    // The head is 12 bytes long, so a tab after 3 letters is expected at byte 15.
    const int at = int(head.size()); // where the string's content starts
    // The 71 consecutive lengths put the interesting byte at each position of a step, for steps of
    // up to 64 bytes.
    for (int n = 0; n <= 70; ++n) {
        QByteArray plain;
        // Cycling through the alphabet makes a dropped, doubled or shifted byte visible in the
        // comparison.
        for (int i = 0; i < n; ++i)
            plain += char('A' + i % 26);
        const QString plainText = QString::fromLatin1(plain);
        QTest::addRow("plain %d", n) << head + plain + tail << plainText << -1;
        // The letters repeated behind the escape check that the fast scan resumes properly after
        // it.
        QTest::addRow("escaped quote after %d", n)
            << head + plain + R"(\"z)" + plain + tail << plainText + QStringLiteral("\"z") + plainText << -1;
        QTest::addRow("unicode escape after %d", n)
            << head + plain + R"(\u4FDD)" + tail << plainText + QStringLiteral("保") << -1;
        // bytes of multi-byte characters are not control characters
        QTest::addRow("utf-8 after %d", n) << head + plain + "保存" + plain + tail
                                           << plainText + QStringLiteral("保存") + plainText << -1;
        QTest::addRow("space and delete after %d", n)
            << head + plain + " \x7F" + tail << plainText + QStringLiteral(" \x7F") << -1;
        QTest::addRow("tab after %d", n) << head + plain + "\tz" + tail << QString() << at + n;
        QTest::addRow("unit separator after %d", n) << head + plain + "\x1Fz" + tail << QString() << at + n;
        // The zero byte is built with a count because a string literal would end at it when
        // converted to QByteArray.
        QTest::addRow("zero byte after %d", n) << head + plain + QByteArray(1, '\0') + "z" + tail << QString() << at + n;
        // A bad escape is reported at its backslash, not at the letter that makes it bad.
        QTest::addRow("bad escape after %d", n) << head + plain + R"(\x)" + tail << QString() << at + n;
        const QByteArray cut = head + plain;
        // A string that never closes is reported at the body's size, one past its last byte.
        QTest::addRow("unterminated after %d", n) << cut << QString() << int(cut.size());
        const QByteArray longCut = cut + QByteArray(300, 'q');
        QTest::addRow("long unterminated after %d", n) << longCut << QString() << int(longCut.size());
        const QByteArray cutEscape = head + plain + "\\";
        // Differs from the unterminated rows: the error is placed at the backslash, not at the
        // end. With no letters that is byte 12 of a 13-byte body.
        QTest::addRow("cut in an escape after %d", n) << cutEscape << QString() << at + n;
    }
}

void TestJsonEnvelope::findsStringEndAnywhere()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(int, errorAt);
    const ServerReply r = ServerReply::parse(body);
    QCOMPARE(r.isValid(), errorAt < 0);
    if (errorAt >= 0) {
        // The position is checked through the end of the message, so its " at byte N" ending must
        // be kept. The blank before the number stops 15 from matching 115.
        QVERIFY2(r.errorText().endsWith(QStringLiteral(" at byte %1").arg(errorAt)), qPrintable(r.errorText()));
        return;
    }
    QCOMPARE(r.text(u"v"), text);
    // Reading the next member shows that the scan of "v" stopped at the right quote.
    QCOMPARE(r.text(u"w"), QStringLiteral("x"));
}

// Base64 from some servers comes with "\/" and "\r\n" escapes.
void TestJsonEnvelope::stringWithEscapesIsDecodedOnce()
{
    const ServerReply r = ServerReply::parse(R"({"r":[{"datacontent":"QUJD\/+\r\nREVG","plain":"QUJD"}]})");
    QVERIFY(r.isValid());
    // The view owns nothing, so r has to outlive it. The 15 source bytes of this value shrink to
    // 12 once the escapes are resolved.
    const std::string_view v = r.utf8(u"datacontent");
    QCOMPARE(QByteArray(v.data(), qsizetype(v.size())), QByteArray("QUJD/+\r\nREVG"));
    // Asking again gives the same bytes.
    QCOMPARE(r.utf8(u"datacontent").data(), v.data());
    QCOMPARE(QByteArray(r.utf8(u"plain").data(), 4), QByteArray("QUJD"));
    QVERIFY(r.utf8(u"missing").empty());
}

// A member handed over for decoding in place: its own bytes (the unescaped
// copy when it had escapes), writable, and gone from the reply afterwards
// while the other members still read.
void TestJsonEnvelope::takenMemberIsWritableAndSpent()
{
    ServerReply r = ServerReply::parse(R"({"r":[{"datacontent":"QUJD\/+","plain":"QUJD","n":5,"msg":"好"}]})");
    QVERIFY(r.isValid());
    std::span<char> escaped = r.takeUtf8(u"datacontent");
    QCOMPARE(QByteArray(escaped.data(), qsizetype(escaped.size())), QByteArray("QUJD/+"));
    // Taken while the first span is still in use: handing over one member must not disturb the
    // bytes of another.
    std::span<char> plain = r.takeUtf8(u"plain");
    QCOMPARE(QByteArray(plain.data(), qsizetype(plain.size())), QByteArray("QUJD"));
    plain[0] = 'X';
    escaped[0] = 'Y';
    QVERIFY(!r.has(u"plain"));
    QVERIFY(!r.has(u"datacontent"));
    QVERIFY(r.utf8(u"plain").empty());
    QVERIFY(r.takeUtf8(u"plain").empty());
    // The remaining keys keep their order, and the reads below come after the writes, so changing
    // a taken member must not reach its neighbours.
    QCOMPARE(r.keys(), QStringList({QStringLiteral("n"), QStringLiteral("msg")}));
    QCOMPARE(r.text(u"msg"), QStringLiteral("好"));
    QCOMPARE(r.intValue(u"n"), 5);
    // not a string, or absent: nothing handed over, the member stays
    QVERIFY(r.takeUtf8(u"n").empty());
    QVERIFY(r.has(u"n"));
    QVERIFY(r.takeUtf8(u"missing").empty());
    QVERIFY(ServerReply::failure(QStringLiteral("x")).takeUtf8(u"datacontent").empty());
}

// A body that is not UTF-8 is read in the Chinese ANSI code page.
void TestJsonEnvelope::readsAnsiAnswer()
{
    QStringEncoder gbk("GB18030");
    // long enough to be crossed in the widest steps, ASCII around the
    // characters so that only the steps over them see bytes above 127
    const QString msg = QString(40, u'x') + QStringLiteral("合同编号重复，请换一个编号再保存").repeated(20);
    const QByteArray body = "{\"r\":[{\"msg\":\"" + QByteArray(gbk.encode(msg)) + "\",\"pad\":\"" + QByteArray(80, 'p') + "\"}]}";
    const ServerReply r = ServerReply::parse(body);
    QVERIFY2(r.isValid(), qPrintable(r.errorText()));
    QCOMPARE(r.text(u"msg"), msg);
    // a character whose second byte is a backslash, last in its string: read
    // as bytes it would escape the closing quote
    const QByteArray tricky = "{\"r\":[{\"msg\":\"" + QByteArray(gbk.encode(QStringLiteral("乗嘰"))) + "\",\"n\":1}]}";
    // Makes sure the sample really holds byte 0x5C right before the closing quote. With another
    // encoding the checks below would pass without testing anything.
    QVERIFY(tricky.contains("\x5C\""));
    const ServerReply t = ServerReply::parse(tricky);
    QVERIFY2(t.isValid(), qPrintable(t.errorText()));
    QCOMPARE(t.text(u"msg"), QStringLiteral("乗嘰"));
    // This member lies behind the string, so it is found only if the string ended at its true
    // closing quote.
    QCOMPARE(t.intValue(u"n"), 1);
}

void TestJsonEnvelope::deepNestingFailsCleanly()
{
    // The brackets balance and the JSON is well formed, so it is the depth that must be refused. A
    // parser recursing once per level without a limit could exhaust the stack here.
    const QByteArray deep = R"({"r":[{"a":)" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}]}";
    const ServerReply r = ServerReply::parse(deep);
    QVERIFY(!r.isValid());
    QVERIFY(!r.errorText().isEmpty());
}

// A cleared reply behaves like a refused one and can be filled again by move assignment. failure()
// gives an invalid reply that carries the caller's text unchanged, without a byte position.
void TestJsonEnvelope::clearReleases()
{
    ServerReply r = ServerReply::parse(R"({"r":[{"msg":"a"}]})");
    QVERIFY(r.isValid());
    r.clear();
    QVERIFY(!r.isValid());
    QVERIFY(!r.has(u"msg"));
    ServerReply moved = ServerReply::parse(R"({"r":[{"msg":"b"}]})");
    r = std::move(moved);
    QCOMPARE(r.text(u"msg"), QStringLiteral("b"));
    QVERIFY(!ServerReply::failure(QStringLiteral("Connection refused")).isValid());
    QCOMPARE(ServerReply::failure(QStringLiteral("Connection refused")).errorText(), QStringLiteral("Connection refused"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestJsonEnvelope)
#include "test_json_envelope.moc"
