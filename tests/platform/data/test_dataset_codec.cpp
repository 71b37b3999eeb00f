/*
 * Tests how MemTable contents are written as FDBS JSON text, plain or wrapped in Base64, and read
 * back. Base64 is checked alone first, against fixed vectors and Qt's codec. The data set tests
 * then either decode a hand-written text and check its cells, or fill a table through the raw
 * setters, encode it, decode the result and hand both tables to compareTables. Refused input has
 * to leave the target table closed, even one that was open before. The tests share no objects, but
 * the codec keeps a parser between decodes, so some tests vary sizes and threads to exercise that.
 */
#include "platform/data/base64.h"
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <limits>
#include <thread>

namespace {

// A data set of one column and one row whose cell is `value` (JSON text).
QByteArray oneCell(const QByteArray &dataType, const QByteArray &value, const QByteArray &extraAttrs = {})
{
    // extraAttrs lands right behind the closing quote of the type, so it has to start with a
    // comma, as in ,"Precision":10,"Scale":2. The value goes in as it stands: a text cell brings
    // its own quotes, and a broken token such as 12abc reaches the parser unchanged.
    return R"({"FDBS":{"Version":15,"Manager":{"TableList":[{"class":"Table","Name":"t","ColumnList":[)"
           R"({"class":"Column","Name":"v","DataType":")"
        + dataType + "\"" + extraAttrs + R"(}],"RowList":[{"RowID":0,"Original":{"v":)" + value
        + "}}]}]}}}";
}

// Compares two cells of tables with the same columns, in the raw form.
bool sameCell(const MemTable &a, int sa, const MemTable &b, int sb, int c)
{
    // Nulls are settled before the raw getters below are used: two nulls are equal, a null and a
    // value are not, and past this point both cells hold a value.
    if (a.rawIsNull(sa, c) || b.rawIsNull(sb, c))
        return a.rawIsNull(sa, c) == b.rawIsNull(sb, c);
    // The kind is taken from a alone, so both tables must have the same type in this column.
    // compareTables checks the type names before it compares a cell.
    switch (storageOf(a.column(c).type)) {
    case StorageKind::Float: {
        const double x = a.rawFloat(sa, c), y = b.rawFloat(sb, c);
        // 0.0 == -0.0 holds in C++, so the sign bit is compared as well. roundTripEveryType stores
        // -0.0 in a Single column, and a lost sign would pass unseen without this. A NaN would
        // count as different even from itself.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case StorageKind::Text: return a.rawText(sa, c) == b.rawText(sb, c);
    case StorageKind::Bytes: return a.rawBytes(sa, c) == b.rawBytes(sb, c);
    // Whole numbers, Boolean, decimals, dates and times share one raw 64-bit integer form. A
    // Currency of 1.2345 is compared as 12345, so no rounding can hide a difference.
    default: return a.rawInt(sa, c) == b.rawInt(sb, c);
    }
}

// One text form for a cell, used both for the expected strings of cellForms_data and for the
// messages and originals in compareTables. Changing a format here means changing those expected
// strings too.
QString variantText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<null>");
    // Decimal is a type registered by the project, so it is recognised by its meta type. Its text
    // keeps the zeros of the scale: a Currency of 0.1 gives 0.1000, which lets cellForms check the
    // scale along with the value.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    // Hex keeps NUL and unprintable bytes visible: the bytes 0, 1, 2 become 000102.
    if (v.metaType().id() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    // Milliseconds are part of the text, so a fraction dropped in decoding shows up as .000
    // instead of .123.
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    if (v.metaType().id() == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    return v.toString();
}

// Same columns, rows, states, values and originals.
void compareTables(const MemTable &a, const MemTable &b)
{
    // A failed QCOMPARE returns from this function. The counts are therefore compared ahead of the
    // loops that index b with the column and row numbers of a.
    QCOMPARE(b.isOpen(), a.isOpen());
    QCOMPARE(b.columnCount(), a.columnCount());
    for (int c = 0; c < a.columnCount(); ++c) {
        QCOMPARE(b.column(c).name, a.column(c).name);
        QCOMPARE(fieldTypeName(b.column(c).type), fieldTypeName(a.column(c).type));
        // The precision is not compared here; tests that care about it, such as
        // roundTripEveryType, look at it themselves.
        QCOMPARE(b.column(c).decimalScale(), a.column(c).decimalScale());
        QCOMPARE(b.column(c).allowNull, a.column(c).allowNull);
    }
    QCOMPARE(b.recordCount(), a.recordCount());
    // A failing check inside this lambda returns from the lambda alone, not from compareTables.
    // That is why currentTestFailed() is asked after the calls below.
    auto compareSlots = [&](int sa, int sb) {
        QCOMPARE(int(b.slotState(sb)), int(a.slotState(sa)));
        for (int c = 0; c < a.columnCount(); ++c) {
            if (!sameCell(a, sa, b, sb, c))
                QFAIL(qPrintable(QStringLiteral("slot %1 column %2: %3 != %4")
                                     .arg(sa)
                                     .arg(a.column(c).name, variantText(a.slotValue(sa, c)),
                                          variantText(b.slotValue(sb, c)))));
            // Originals are compared for the two states that can hold stored values apart from the
            // present ones. A row edited and then deleted has both, and the two sets have to
            // survive the trip.
            if (a.slotState(sa) == RowState::Modified || a.slotState(sa) == RowState::Deleted)
                QCOMPARE(variantText(b.slotOriginal(sb, c)), variantText(a.slotOriginal(sa, c)));
        }
    };
    for (int r = 0; r < a.recordCount(); ++r) {
        compareSlots(a.slotOfRow(r), b.slotOfRow(r));
        // Stops at the first row that differs; otherwise the loop would go on after a failure and
        // report one broken row after another.
        if (QTest::currentTestFailed())
            return;
    }
    // Deleted rows have no row number, so the loop over recordCount() cannot reach them. They are
    // picked out of the change log and paired by position, which means the order of deletion must
    // match as well.
    std::vector<int> da, db;
    for (int s : a.changedSlots())
        if (a.slotState(s) == RowState::Deleted)
            da.push_back(s);
    for (int s : b.changedSlots())
        if (b.slotState(s) == RowState::Deleted)
            db.push_back(s);
    // The loop below indexes db by the size of da, so unequal counts have to end the comparison
    // here.
    QCOMPARE(db.size(), da.size());
    for (size_t i = 0; i < da.size(); ++i) {
        compareSlots(da[i], db[i]);
        if (QTest::currentTestFailed())
            return;
    }
}

bool isAscii(const QByteArray &s)
{
    // Plain char may be signed: the byte 0xE4 would then be -28 and pass a test for more than 127.
    // The cast makes it 228.
    for (char c : s)
        if (static_cast<unsigned char>(c) > 127)
            return false;
    return true;
}

// Every type the format knows, in one table.
std::vector<ColumnDef> everyTypeColumns()
{
    // The order matters: the lines behind the list set precision, scale and allowNull by position,
    // and roundTripEveryType looks at column 13 by number. A new type is best added at the end.
    std::vector<ColumnDef> cols = {
        {QStringLiteral("sb"), FieldType::SByte},      {QStringLiteral("i16"), FieldType::Int16},
        {QStringLiteral("i32"), FieldType::Int32},     {QStringLiteral("i64"), FieldType::Int64},
        {QStringLiteral("ub"), FieldType::Byte},       {QStringLiteral("u16"), FieldType::UInt16},
        {QStringLiteral("u32"), FieldType::UInt32},    {QStringLiteral("u64"), FieldType::UInt64},
        {QStringLiteral("flag"), FieldType::Boolean},  {QStringLiteral("sgl"), FieldType::Single},
        {QStringLiteral("dbl"), FieldType::Double},    {QStringLiteral("ext"), FieldType::Extended},
        {QStringLiteral("amt"), FieldType::Currency},  {QStringLiteral("bcd"), FieldType::BCD},
        {QStringLiteral("fbcd"), FieldType::FmtBCD},   {QStringLiteral("d"), FieldType::Date},
        {QStringLiteral("t"), FieldType::Time},        {QStringLiteral("dt"), FieldType::DateTime},
        {QStringLiteral("ts"), FieldType::TimeStamp},  {QStringLiteral("ansi"), FieldType::AnsiString, 20},
        {QStringLiteral("名称"), FieldType::WideString, 50}, {QStringLiteral("memo"), FieldType::Memo},
        {QStringLiteral("wmemo"), FieldType::WideMemo}, {QStringLiteral("xml"), FieldType::XML},
        {QStringLiteral("blob"), FieldType::Blob},     {QStringLiteral("bytes"), FieldType::Bytes, 8},
        {QStringLiteral("vb"), FieldType::VarBytes, 16}, {QStringLiteral("pic"), FieldType::Graphic},
        {QStringLiteral("guid"), FieldType::Guid, 38},
    };
    // Positions 13 and 14 are bcd and fbcd. The scale decides how the raw integer is read: -99 in
    // bcd stands for -0.99, while 123456789012 in fbcd stands for 1234.56789012.
    cols[13].precision = 18;
    cols[13].scale = 2;
    cols[14].precision = 24;
    cols[14].scale = 8;
    // One column, i64, refuses null by its definition, so both values of the flag go through the
    // codec. The empty row in roundTripEveryType still holds null there, because the raw calls
    // that build it do not enforce the flag.
    cols[3].allowNull = false;
    return cols;
}

int col(const MemTable &t, const char *name) { return t.findColumn(QString::fromUtf8(name)); }

// Decodes a copy of the Base64 text where it lies, as the client decodes an answer.
bool decodeBase64InPlace(QByteArray text, MemTable &out, QString *error)
{
    // text is taken by value and data() detaches the QByteArray from the copies that share its
    // bytes. The decoder can therefore write over this buffer while the caller's text stays
    // intact, which the tests that decode one text several times depend on.
    return DatasetCodec::decodeBase64InPlace(std::span<char>(text.data(), size_t(text.size())), out, error);
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// is not a test of its own: it fills the rows for the slot of the same name without that ending,
// which then runs once per row and reads them with QFETCH. There are no fields, so a test cannot
// lean on what an earlier one set up.
class TestDatasetCodec : public QObject {
    Q_OBJECT

private slots:
    void base64Decode_data();
    void base64Decode();
    void base64EncodeVectors();
    void base64MatchesQt();

    void goldenDecode();
    void goldenEncode();
    void cellForms_data();
    void cellForms();
    void roundTripEveryType();
    void roundTripEmptyTable();
    void roundTripManyRows();
    void decodesInTurnAndAtOnce();
    void largeAndSmallInTurn();
    void roundTripChangedRows();
    void largeCopiedTextWithChangesThroughout();
    void decodeInPlace_data();
    void decodeInPlace();
    void exactCurrencySums();
    void base64Wrapped();
    void badInput_data();
    void badInput();
    void emptyInputIsNoData();
};

// ------------------------------------------------------------------ Base64

void TestDatasetCodec::base64Decode_data()
{
    // For refused texts the bytes column is empty, and base64Decode compares it in that case too:
    // a failed decode has to leave its output empty rather than half filled.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray() << true << QByteArray();
    // Z is 25 and g is 32, so the bits are 011001 100000. The first eight give 01100110, the
    // letter f, and the last four are spare zeros.
    QTest::newRow("one byte") << QByteArray("Zg==") << true << QByteArray("f");
    QTest::newRow("two bytes") << QByteArray("Zm8=") << true << QByteArray("fo");
    // A full group: Z, m, 9, v are 25, 38, 61, 47, that is 24 bits for the three bytes of foo,
    // with nothing left over.
    QTest::newRow("three bytes") << QByteArray("Zm9v") << true << QByteArray("foo");
    QTest::newRow("six bytes") << QByteArray("Zm9vYmFy") << true << QByteArray("foobar");
    QTest::newRow("all alphabet")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") << true
        << QByteArray::fromBase64("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    // Space, tab, CR and LF are skipped wherever they stand: between groups, inside a group and
    // even between two padding characters. The count of characters in a group goes on across them.
    QTest::newRow("CRLF wrapped") << QByteArray("Zm9v\r\nYmFy\r\n") << true << QByteArray("foobar");
    QTest::newRow("spaces inside a group") << QByteArray(" Z m 9 v\tYm Fy ") << true << QByteArray("foobar");
    QTest::newRow("white space around padding") << QByteArray("Zm8\n=\n") << true << QByteArray("fo");
    QTest::newRow("padding split by a line break") << QByteArray("Zg=\r\n=") << true << QByteArray("f");
    // White space alone is a valid text of zero bytes here. Whether that means no data is decided
    // by DatasetCodec, as emptyInputIsNoData shows.
    QTest::newRow("only white space") << QByteArray(" \r\n") << true << QByteArray();
    // 26 letters make eight groups of three and one of two, so 36 characters ending in a single
    // padding sign, followed by a line break behind the padding.
    QTest::newRow("long run then break")
        << QByteArray("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n") << true << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

    QTest::newRow("bad character") << QByteArray("Zm9v!mFy") << false << QByteArray();
    // The bad character is the sixteenth of 24, with good groups on both sides, so it has to be
    // noticed in the middle of a run and not just at the end.
    QTest::newRow("bad character in fast run") << QByteArray("Zm9vYmFyZm9vYmF*Zm9vYmFy") << false << QByteArray();
    // The URL variant of Base64 writes - and _ where the standard one has + and /. It is refused
    // rather than mapped.
    QTest::newRow("url alphabet") << QByteArray("Zm9v-_8=") << false << QByteArray();
    QTest::newRow("non-ASCII byte") << QByteArray("Zm9v\xc3\xa9") << false << QByteArray();
    // The length is given because the text would otherwise end at the NUL. With it the text has
    // eight characters, a whole number of groups, so the NUL itself is the reason for the refusal.
    QTest::newRow("NUL byte") << QByteArray("Zm9v\0AAA", 8) << false << QByteArray();
    QTest::newRow("length not multiple of four") << QByteArray("Zm9vY") << false << QByteArray();
    // Padding is required: leaving it out is refused even though the bytes could be worked out
    // without it.
    QTest::newRow("missing padding") << QByteArray("Zm8") << false << QByteArray();
    QTest::newRow("single padding where two needed") << QByteArray("Zg=") << false << QByteArray();
    // A single character carries six bits, too few for a byte, so no number of padding signs makes
    // it valid.
    QTest::newRow("three padding characters") << QByteArray("Z===") << false << QByteArray();
    QTest::newRow("padding first") << QByteArray("=Zm9") << false << QByteArray();
    QTest::newRow("padding inside") << QByteArray("Zm=v") << false << QByteArray();
    // Both halves are valid alone, but padding ends the text. Two coded texts put one after the
    // other are not read as one.
    QTest::newRow("data after padding") << QByteArray("Zg==Zm9v") << false << QByteArray();
    QTest::newRow("padding alone") << QByteArray("====") << false << QByteArray();
    // The vertical tab is white space to the C library but is not among the four characters
    // skipped here.
    QTest::newRow("other white space") << QByteArray("Zm9v\vYmFy") << false << QByteArray();
}

void TestDatasetCodec::base64Decode()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    // Starts with content of its own so that the comparison proves the output is replaced, on
    // success as well as on failure.
    QByteArray out("left over");
    QCOMPARE(Base64::decode(std::string_view(text.constData(), size_t(text.size())), out), ok);
    QCOMPARE(out, bytes);

    // decoded over its own text: the output never overtakes what is still to be read
    QByteArray buf = text;
    // decodeTo writes to a bare pointer and returns the number of bytes, or a negative number for
    // a bad text. It cannot shorten the buffer, so the result is compared through left(n).
    const std::ptrdiff_t n = Base64::decodeTo(std::string_view(buf.constData(), size_t(buf.size())), buf.data());
    QCOMPARE(n >= 0, ok);
    if (ok)
        QCOMPARE(buf.left(n), bytes);
}

void TestDatasetCodec::base64EncodeVectors()
{
    // Lengths 0 to 6 go through the three ways a text can end: one byte left over gives two
    // padding signs, two bytes give one, and a full group gives none.
    const std::pair<const char *, const char *> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto &[plain, coded] : vectors)
        QCOMPARE(Base64::encode(QByteArray(plain)), QByteArray(coded));
}

// Qt's own codec as the oracle, over every length up to a few blocks and
// every byte value.
void TestDatasetCodec::base64MatchesQt()
{
    // The fixed seed gives the same bytes in each run, so a failing length can be reproduced.
    QRandomGenerator rng(20231114);
    for (int len = 0; len < 200; ++len) {
        QByteArray data(len, Qt::Uninitialized);
        for (char &c : data)
            c = char(rng.bounded(256));
        // The coded text is compared with Qt's before it is decoded. A pair of matching mistakes
        // in encode and decode would pass the round trip but not this.
        const QByteArray coded = Base64::encode(data);
        QCOMPARE(coded, data.toBase64());
        QByteArray back;
        QVERIFY(Base64::decode(std::string_view(coded.constData(), size_t(coded.size())), back));
        QCOMPARE(back, data);
    }
    // The random data may miss a byte value, so the 256 values are coded once in order. 256 is 85
    // groups of three and one byte more, so this text ends in two padding signs.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QByteArray back;
    const QByteArray coded = Base64::encode(all);
    QVERIFY(Base64::decode(std::string_view(coded.constData(), size_t(coded.size())), back));
    QCOMPARE(back, all);
}

// ------------------------------------------------------------------ decoding

// A hand-written data set with every type, lenient forms and changed rows.
static const char kGolden[] = R"json({"FDBS":{"Version":15,"Manager":{"UpdatesRegistry":true,"TableList":[
{"class":"Table","Name":"v_test","SourceName":"v_test","SourceID":1,"TabID":0,"EnforceConstraints":false,"MinimumCapacity":50,
"ColumnList":[
 {"class":"Column","Name":"id","SourceName":"id","SourceID":1,"DataType":"Int32","Searchable":true,"AllowNull":false,"Base":true,"OInUpdate":true,"OInWhere":true,"OInKey":true,"OriginColName":"id","AutoInc":true,"ReadOnly":true},
 {"class":"Column","Name":"sb","DataType":"SByte"},
 {"class":"Column","Name":"i16","DataType":"Int16"},
 {"class":"Column","Name":"big","DataType":"Int64"},
 {"class":"Column","Name":"ub","DataType":"Byte"},
 {"class":"Column","Name":"u16","DataType":"UInt16"},
 {"class":"Column","Name":"u32","DataType":"UInt32"},
 {"class":"Column","Name":"u64","DataType":"UInt64"},
 {"class":"Column","Name":"flag","DataType":"Boolean"},
 {"class":"Column","Name":"ratio","DataType":"Single"},
 {"class":"Column","Name":"dbl","DataType":"Double"},
 {"class":"Column","Name":"ext","DataType":"Extended"},
 {"class":"Column","Name":"amt","DataType":"Currency"},
 {"class":"Column","Name":"price","DataType":"BCD","Precision":18,"Scale":2},
 {"class":"Column","Name":"qty","DataType":"FmtBCD","Precision":"20","Scale":"6"},
 {"class":"Column","Name":"billdate","DataType":"Date"},
 {"class":"Column","Name":"billtime","DataType":"Time"},
 {"class":"Column","Name":"updatetime","DataType":"DateTime"},
 {"class":"Column","Name":"stamp","DataType":"TimeStamp"},
 {"class":"Column","Name":"code","DataType":"AnsiString","Size":20,"OriginTabName":"aa_pact","OriginColName":"tablecode"},
 {"class":"Column","Name":"name","DataType":"WideString","Size":100},
 {"class":"Column","Name":"remark","DataType":"Memo"},
 {"class":"Column","Name":"content","DataType":"WideMemo"},
 {"class":"Column","Name":"xmltext","DataType":"XML"},
 {"class":"Column","Name":"pic","DataType":"Blob"},
 {"class":"Column","Name":"raw","DataType":"Bytes","Size":16},
 {"class":"Column","Name":"vb","DataType":"VarBytes"},
 {"class":"Column","Name":"img","DataType":"Graphic"},
 {"class":"Column","Name":"guid","DataType":"Guid","Size":38},
 {"class":"Column","Name":"future","DataType":"HyperText","SourceGenerator":{"kind":[1,2]}},
 {"class":"Column","Name":"\u5355\u4f4d","DataType":"WideString"}
],
"ConstraintList":[],"ViewList":[],
"RowList":[
 {"RowID":0,"Original":{"id":11,"sb":-128,"i16":-32768,"big":9007199254740993,"ub":255,"u16":65535,"u32":4294967295,
  "u64":18446744073709551615,"flag":true,"ratio":0.5,"dbl":-1.25e-7,"ext":3.141592653589793,
  "amt":12345678901234.5678,"price":0.1,"qty":123456.123456,"billdate":"20071229","billtime":"T235959",
  "updatetime":"20071229T000000","stamp":"20231114T083015.123","code":"HT-001","name":"\u4e2a\u4eba",
  "remark":"line1\nline2\t\"q\" \\ \/","content":"直接的UTF-8文本 😀 \ud83d\ude01","xmltext":"<a x=\"1\"/>",
  "pic":"AAECAwQ=","raw":"3q2+7w==","vb":"","img":"\/9j\/4A==","guid":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
  "future":"x","\u5355\u4F4D":"个"}},
 {"RowID":1,"RowState":null,"Original":{"NAME":"小写键","id":"42","flag":"false","sb":" 7 ","amt":"0.30","price":"2","qty":1e2,
  "billdate":"2023-02-28","billtime":"08:05:09","updatetime":"2007-12-29T08:30:00.250","stamp":"2023-11-14 08:30:15",
  "dbl":"2.5","big":12.0,"code":123,"i16":null,"extra":{"a":[1,2,{"b":null}]},"ub":"","u16":true,"future":7}},
 {"RowID":2,"RowState":"Modified","Original":{"id":3,"name":"旧","amt":1.5},"Current":{"id":3,"name":"新","amt":2.25}},
 {"RowID":3,"RowState":"Inserted","Current":{"id":4,"name":"插入"}},
 {"RowID":4,"RowState":"Deleted","Original":{"id":5,"name":"删除"}}
]}],
"RelationList":[],"UpdatesJournal":{"Changes":[{"RowID":2},{"RowID":3},{"RowID":4}]}}}}
)json";

void TestDatasetCodec::goldenDecode()
{
    MemTable t;
    QString error;
    // Several things in the text are there to be ignored: members such as MinimumCapacity, the
    // nested SourceGenerator object, the unknown row member "extra" and the UpdatesJournal. A
    // decoder that cannot skip a nested value fails right here.
    QVERIFY2(DatasetCodec::decodeJson(kGolden, t, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QVERIFY(t.isOpen());
    QCOMPARE(t.columnCount(), 31);
    // RowList has five entries. The one marked Deleted is kept in the change log and not among the
    // live rows, so four are counted.
    QCOMPARE(t.recordCount(), 4);
    QCOMPARE(t.recNo(), 0);

    // columns, in the order given
    QCOMPARE(t.column(0).name, QStringLiteral("id"));
    QVERIFY(!t.column(0).allowNull);
    QVERIFY(t.column(0).autoInc);
    QVERIFY(t.column(0).readOnly);
    QCOMPARE(t.column(12).type, FieldType::Currency);
    QCOMPARE(t.column(13).type, FieldType::BCD);
    QCOMPARE(t.column(13).precision, 18);
    // Scale turns the number into a whole raw value, so a wrong one would shift the decimals of a
    // column without an error.
    QCOMPARE(t.column(13).decimalScale(), 2);
    // Precision and Scale of this column are written as texts, "20" and "6", and are read like
    // numbers.
    QCOMPARE(t.column(14).decimalScale(), 6);
    QCOMPARE(t.column(19).size, 20);
    QCOMPARE(t.column(19).originTable, QStringLiteral("aa_pact"));
    QCOMPARE(t.column(19).originColumn, QStringLiteral("tablecode"));
    QCOMPARE(t.column(28).type, FieldType::Guid);
    QCOMPARE(t.column(29).type, FieldType::WideString); // unknown type read as text
    QCOMPARE(t.column(30).name, QStringLiteral("单位"));
    // HyperText is not a type the format knows; it has to end up as some usable type instead of
    // Unknown.
    for (int c = 0; c < t.columnCount(); ++c)
        QVERIFY2(t.column(c).type != FieldType::Unknown, qPrintable(t.column(c).name));

    // row 0: the canonical forms
    const int s0 = t.slotOfRow(0);
    QCOMPARE(t.rowState(0), RowState::Unchanged);
    QCOMPARE(t.rawInt(s0, col(t, "id")), 11);
    QCOMPARE(t.rawInt(s0, col(t, "sb")), -128);
    QCOMPARE(t.rawInt(s0, col(t, "i16")), -32768);
    // This is 2^53 + 1, the first whole number a double cannot hold. Read by way of a double it
    // would come back as 9007199254740992.
    QCOMPARE(t.rawInt(s0, col(t, "big")), Q_INT64_C(9007199254740993)); // not through double
    QCOMPARE(t.rawInt(s0, col(t, "ub")), 255);
    QCOMPARE(t.rawInt(s0, col(t, "u16")), 65535);
    QCOMPARE(t.rawInt(s0, col(t, "u32")), Q_INT64_C(4294967295));
    // The raw form is a signed 64-bit integer, so the largest UInt64 lies there as -1. The cast
    // brings back the unsigned value.
    QCOMPARE(quint64(t.rawInt(s0, col(t, "u64"))), std::numeric_limits<quint64>::max());
    QCOMPARE(t.value(0, col(t, "flag")).toBool(), true);
    QCOMPARE(t.rawFloat(s0, col(t, "ratio")), 0.5);
    QCOMPARE(t.rawFloat(s0, col(t, "dbl")), -1.25e-7);
    QCOMPARE(t.rawFloat(s0, col(t, "ext")), 3.141592653589793);
    // The number has 18 digits, more than a double keeps. It has to be read digit by digit to give
    // exactly 123456789012345678 at scale 4.
    QCOMPARE(t.decimalValue(0, col(t, "amt")), Decimal(Q_INT64_C(123456789012345678), 4));
    // The price 0.1 is widened to the scale of the column: 10 hundredths.
    QCOMPARE(t.decimalValue(0, col(t, "price")), Decimal(10, 2));
    QCOMPARE(t.decimalValue(0, col(t, "qty")), Decimal(Q_INT64_C(123456123456), 6));
    QCOMPARE(t.value(0, col(t, "billdate")).toDate(), QDate(2007, 12, 29));
    QCOMPARE(t.value(0, col(t, "billtime")).toTime(), QTime(23, 59, 59));
    QCOMPARE(t.value(0, col(t, "updatetime")).toDateTime(), QDateTime(QDate(2007, 12, 29), QTime(0, 0)));
    QCOMPARE(t.value(0, col(t, "stamp")).toDateTime(), QDateTime(QDate(2023, 11, 14), QTime(8, 30, 15, 123)));
    QCOMPARE(t.text(0, col(t, "code")), QStringLiteral("HT-001"));
    QCOMPARE(t.text(0, col(t, "name")), QStringLiteral("个人"));
    QCOMPARE(t.text(0, col(t, "remark")), QStringLiteral("line1\nline2\t\"q\" \\ /"));
    // The second emoji is written as a surrogate pair: d83d and de01 join to 0x10000 + 0x3D *
    // 0x400 + 0x201 = 0x1F601. The first one stands in the text as plain UTF-8, so both ways meet
    // in one cell.
    QCOMPARE(t.text(0, col(t, "content")), QStringLiteral("直接的UTF-8文本 😀 😁"));
    QCOMPARE(t.text(0, col(t, "xmltext")), QStringLiteral("<a x=\"1\"/>"));
    QCOMPARE(t.value(0, col(t, "pic")).toByteArray(), QByteArray::fromHex("0001020304"));
    QCOMPARE(t.value(0, col(t, "raw")).toByteArray(), QByteArray::fromHex("deadbeef"));
    // An empty text in a byte column is a value of zero bytes, not null. In a number column the
    // same empty text means null, as ub in the next row shows.
    QVERIFY(!t.isNull(0, col(t, "vb")));
    QCOMPARE(t.value(0, col(t, "vb")).toByteArray(), QByteArray());
    // The slashes are written as \/ in the JSON. The escapes must be undone before the text is
    // read as Base64, where a backslash is a bad character.
    QCOMPARE(t.value(0, col(t, "img")).toByteArray(), QByteArray::fromHex("ffd8ffe0"));
    QCOMPARE(t.text(0, col(t, "guid")), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    QCOMPARE(t.text(0, col(t, "future")), QStringLiteral("x"));
    QCOMPARE(t.text(0, 30), QStringLiteral("个")); // key escaped in upper case
    for (int c = 0; c < t.columnCount(); ++c)
        QVERIFY2(!t.isNull(0, c), qPrintable(t.column(c).name));

    // row 1: lenient forms, JSON null, absent members, unknown members
    QCOMPARE(t.rowState(1), RowState::Unchanged);
    // The member is written as NAME while the column is called name: keys match columns without
    // regard to case.
    QCOMPARE(t.text(1, col(t, "name")), QStringLiteral("小写键"));
    QCOMPARE(t.rawInt(t.slotOfRow(1), col(t, "id")), 42);
    QCOMPARE(t.value(1, col(t, "flag")).toBool(), false);
    QVERIFY(!t.isNull(1, col(t, "flag")));
    QCOMPARE(t.rawInt(t.slotOfRow(1), col(t, "sb")), 7);
    // The text "0.30" becomes 3000 at scale 4; decimals given as text take the same exact way as
    // decimals given as numbers.
    QCOMPARE(t.decimalValue(1, col(t, "amt")), Decimal(3000, 4));
    QCOMPARE(t.decimalValue(1, col(t, "price")), Decimal(200, 2));
    // 1e2 is 100, and at scale 6 that is 100 * 1000000 = 100000000.
    QCOMPARE(t.decimalValue(1, col(t, "qty")), Decimal(100000000, 6));
    QCOMPARE(t.value(1, col(t, "billdate")).toDate(), QDate(2023, 2, 28));
    QCOMPARE(t.value(1, col(t, "billtime")).toTime(), QTime(8, 5, 9));
    QCOMPARE(t.value(1, col(t, "updatetime")).toDateTime(), QDateTime(QDate(2007, 12, 29), QTime(8, 30, 0, 250)));
    QCOMPARE(t.value(1, col(t, "stamp")).toDateTime(), QDateTime(QDate(2023, 11, 14), QTime(8, 30, 15)));
    QCOMPARE(t.rawFloat(t.slotOfRow(1), col(t, "dbl")), 2.5);
    QCOMPARE(t.rawInt(t.slotOfRow(1), col(t, "big")), 12);
    QCOMPARE(t.text(1, col(t, "code")), QStringLiteral("123"));
    QCOMPARE(t.text(1, col(t, "future")), QStringLiteral("7"));
    // JSON true in a whole number column counts as 1.
    QCOMPARE(t.rawInt(t.slotOfRow(1), col(t, "u16")), 1);
    // Three roads to null meet here: i16 is an explicit null, ub is an empty text, and the others
    // are missing from the row.
    for (const char *name : {"i16", "ub", "u32", "u64", "ratio", "ext", "remark", "content", "pic", "guid"})
        QVERIFY2(t.isNull(1, col(t, name)), name);

    // row 2: modified, current values live, originals kept
    QCOMPARE(t.rowState(2), RowState::Modified);
    QCOMPARE(t.text(2, col(t, "name")), QStringLiteral("新"));
    QCOMPARE(t.decimalValue(2, col(t, "amt")), Decimal(22500, 4));
    const int s2 = t.slotOfRow(2);
    // The slot is the lasting handle of a row; the originals are reached through it and not
    // through the row number.
    QCOMPARE(t.slotOriginal(s2, col(t, "name")).toString(), QStringLiteral("旧"));
    QCOMPARE(t.slotOriginal(s2, col(t, "amt")).value<Decimal>(), Decimal(15000, 4));

    // row 3: inserted
    QCOMPARE(t.rowState(3), RowState::Inserted);
    QCOMPARE(t.text(3, col(t, "name")), QStringLiteral("插入"));

    // the deleted row is not live but in the change log
    QVERIFY(t.hasChanges());
    const std::vector<int> changed = t.changedSlots();
    QCOMPARE(changed.size(), size_t(3));
    // The Deleted row stands last in RowList, and the change log lists the changed rows in the
    // order they were read, so the last entry is that row.
    const int deleted = changed.back();
    QCOMPARE(t.slotState(deleted), RowState::Deleted);
    // -1 says the slot has no live row, so calls that take a row number cannot be used for it.
    QCOMPARE(t.rowOfSlot(deleted), -1);
    QCOMPARE(t.slotOriginal(deleted, col(t, "name")).toString(), QStringLiteral("删除"));
    QCOMPARE(t.slotOriginal(deleted, col(t, "id")).toInt(), 5);

    // what was read is written back and read again unchanged
    const QByteArray again = DatasetCodec::encodeJson(t);
    // The source text holds Chinese letters and an emoji as plain UTF-8, so ASCII output means the
    // writer has escaped them. The second decode then reads the same cells from a different
    // spelling.
    QVERIFY(isAscii(again));
    MemTable t2;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(again.constData(), size_t(again.size())), t2, &error),
             qPrintable(error));
    compareTables(t, t2);
}

// The writer's exact shape for a small table.
void TestDatasetCodec::goldenEncode()
{
    MemTable t;
    std::vector<ColumnDef> cols = {{QStringLiteral("unitid"), FieldType::Int32},
                                   {QStringLiteral("name"), FieldType::WideString, 20},
                                   {QStringLiteral("amt"), FieldType::BCD},
                                   {QStringLiteral("billdate"), FieldType::DateTime}};
    // The third column stores hundredths from here on, which the raw values set below rely on.
    cols[2].precision = 18;
    cols[2].scale = 2;
    t.setColumns(cols);
    int s = t.appendRawRow();
    t.setIntRaw(s, 0, 11);
    t.setTextRaw(s, 1, QStringLiteral("个\"😀"));
    // Raw -5 at scale 2 is -0.05 and has to be written with its leading zero and sign.
    t.setIntRaw(s, 2, -5);
    t.setIntRaw(s, 3, MemTable::dateTimeToRaw(QDateTime(QDate(2007, 12, 29), QTime(0, 0))));
    // The name is left unset in this row. It stays null, and the member is missing from the
    // expected text rather than written as null.
    s = t.appendRawRow();
    t.setIntRaw(s, 0, 12);
    // 123400 hundredths are 1234.00, written as 1234: zeros behind the point are dropped.
    t.setIntRaw(s, 2, 123400);
    // 60 milliseconds are written as .060, with three digits. The first row has no milliseconds
    // and gets no fraction at all.
    t.setIntRaw(s, 3, MemTable::dateTimeToRaw(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5, 60))));

    // Compared byte for byte, so the order of members and the escapes in lower case are fixed as
    // well. Size appears just for the sized text, Precision and Scale just for the BCD column, and
    // unchanged rows carry no RowState.
    const QByteArray expected =
        R"({"FDBS":{"Version":15,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table","Name":"v_unit",)"
        R"("SourceName":"v_unit","SourceID":1,"TabID":0,"EnforceConstraints":false,"MinimumCapacity":50,"ColumnList":[)"
        R"({"class":"Column","Name":"unitid","SourceName":"unitid","SourceID":1,"DataType":"Int32","Searchable":true,)"
        R"("AllowNull":true,"Base":true,"OInUpdate":true,"OInWhere":true,"OInKey":false,"OriginColName":"unitid"},)"
        R"({"class":"Column","Name":"name","SourceName":"name","SourceID":2,"DataType":"WideString","Size":20,)"
        R"("Searchable":true,"AllowNull":true,"Base":true,"OInUpdate":true,"OInWhere":true,"OInKey":false,)"
        R"("OriginColName":"name"},)"
        R"({"class":"Column","Name":"amt","SourceName":"amt","SourceID":3,"DataType":"BCD","Precision":18,"Scale":2,)"
        R"("Searchable":true,"AllowNull":true,"Base":true,"OInUpdate":true,"OInWhere":true,"OInKey":false,)"
        R"("OriginColName":"amt"},)"
        R"({"class":"Column","Name":"billdate","SourceName":"billdate","SourceID":4,"DataType":"DateTime",)"
        R"("Searchable":true,"AllowNull":true,"Base":true,"OInUpdate":true,"OInWhere":true,"OInKey":false,)"
        R"("OriginColName":"billdate"}],)"
        R"("ConstraintList":[],"ViewList":[],"RowList":[)"
        R"({"RowID":0,"Original":{"unitid":11,"name":"\u4e2a\"\ud83d\ude00","amt":-0.05,"billdate":"20071229T000000"}},)"
        R"({"RowID":1,"Original":{"unitid":12,"amt":1234,"billdate":"20230102T030405.060"}}]}],)"
        R"("RelationList":[],"UpdatesJournal":{"Changes":[]}}}})";
    QCOMPARE(DatasetCodec::encodeJson(t, QStringLiteral("v_unit")), expected);
    // Equality with toBase64() also says that the writer adds no line breaks.
    QCOMPARE(DatasetCodec::encodeBase64(t, QStringLiteral("v_unit")), expected.toBase64());
}

void TestDatasetCodec::cellForms_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("attrs");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // variantText of the cell

    // json is the raw cell text, quotes included, and expected is compared with variantText of the
    // decoded cell. attrs is needed just for rows that set a scale.
    auto add = [](const char *name, const char *type, const char *json, bool ok, const QString &expected,
                  const char *attrs = "") {
        QTest::newRow(name) << QByteArray(type) << QByteArray(attrs) << QByteArray(json) << ok << expected;
    };
    const QString null = QStringLiteral("<null>");
    // A placeholder for refused cells. cellForms returns before it compares expected in that case,
    // so the content does not matter.
    const QString bad;

    add("int", "Int32", "42", true, "42");
    add("int as string", "Int32", R"(" 42 ")", true, "42");
    // A fraction of zero is harmless, so 42.0 is taken as 42, and 1e3 as 1000. 42.5 would lose
    // something and is refused instead of rounded.
    add("int written 42.0", "Int32", "42.0", true, "42");
    add("int with exponent", "Int64", "1e3", true, "1000");
    add("int with fraction", "Int32", "42.5", false, bad);
    add("int text", "Int32", R"("abc")", false, bad);
    // The value is not a JSON token at all: reading the digits and stopping at the letter would
    // accept it as 12.
    add("int glued token", "Int32", "12abc", false, bad);
    add("int from true", "Int32", "true", true, "1");
    // Empty text means null for numbers and dates. In text and byte columns it is a value, as
    // "text empty" and "bytes empty" below show.
    add("int empty text", "Int32", R"("")", true, null);
    add("int null", "Int32", "null", true, null);
    // The limits are tried one step outside: 32767, -128 and 4294967295 are the last values that
    // fit. A value outside is refused and not wrapped around.
    add("Int16 too big", "Int16", "32768", false, bad);
    add("SByte too small", "SByte", "-129", false, bad);
    add("Byte negative", "Byte", "-1", false, bad);
    add("UInt32 too big", "UInt32", "4294967296", false, bad);
    // 9223372036854775808 is 2^63, one more than fits. The same digits with a minus sign do fit,
    // so the sign has to be known before the range is judged.
    add("Int64 too big", "Int64", "9223372036854775808", false, bad);
    add("Int64 smallest", "Int64", "-9223372036854775808", true, "-9223372036854775808");
    add("UInt64 negative", "UInt64", "-1", false, bad);

    add("bool true", "Boolean", "true", true, "true");
    add("bool 0", "Boolean", "0", true, "false");
    add("bool 1 as text", "Boolean", R"("1")", true, "true");
    add("bool TRUE text", "Boolean", R"("TRUE")", true, "true");
    // 0 and 1 are the two numbers a Boolean takes; 2 is not read as true.
    add("bool 2", "Boolean", "2", false, bad);
    add("bool maybe", "Boolean", R"("maybe")", false, bad);

    add("double", "Double", "1.5e300", true, "1.5e+300");
    add("double text", "Double", R"(" -0.25 ")", true, "-0.25");
    add("double bad text", "Double", R"("1,5")", false, bad);
    // Whole number columns take true as 1, but a Double column refuses a Boolean.
    add("double from bool", "Double", "false", false, bad);

    add("currency 0.1", "Currency", "0.1", true, "0.1000");
    add("currency text", "Currency", R"("12.34")", true, "12.3400");
    // 1.23455 is 12345.5 ten-thousandths and becomes 12346, so 1.2346. The next row mirrors it
    // below zero: -0.5 becomes -1, giving -0.0001 and not 0.
    add("currency rounds half away", "Currency", "1.23455", true, "1.2346");
    add("currency negative rounds away", "Currency", "-0.00005", true, "-0.0001");
    add("currency exponent", "Currency", "1e2", true, "100.0000");
    // Without the point this is 2^63 - 1, the largest raw value there is. The row after it is one
    // ten-thousandth more and is refused as an overflow.
    add("currency 19 digits exact", "Currency", "922337203685477.5807", true, "922337203685477.5807");
    add("currency overflow", "Currency", "922337203685477.5808", false, bad);
    add("currency text garbage", "Currency", R"("12a")", false, bad);
    // 0.005 is half a hundredth and rounds up to 0.01, so rounding follows the scale of the column
    // and not a fixed four places.
    add("BCD scale 2", "BCD", "0.005", true, "0.01", R"(,"Precision":10,"Scale":2)");
    add("BCD scale 0", "BCD", "-17", true, "-17", R"(,"Precision":10,"Scale":0)");
    // With no Scale given, a BCD column keeps four decimals.
    add("BCD without scale keeps 4", "BCD", "1.5", true, "1.5000");

    add("date compact", "Date", R"("20071229")", true, "2007-12-29");
    add("date ISO", "Date", R"("2007-12-29")", true, "2007-12-29");
    add("date slashes", "Date", R"("2007/12/29")", true, "2007-12-29");
    // A time part behind the date is accepted and dropped in a Date column.
    add("date with time part", "Date", R"("20071229T000000")", true, "2007-12-29");
    // The number is read as the digits of year, month and day, not as a count of days.
    add("date as number", "Date", "20071229", true, "2007-12-29");
    add("date leap day", "Date", R"("20240229")", true, "2024-02-29");
    // The day is checked against the calendar: 2024 has a 29 February, 2023 does not.
    add("date no leap day", "Date", R"("2023-02-29")", false, bad);
    add("date month 13", "Date", R"("20071301")", false, bad);
    // Separators are optional, but the fields keep their width: 2007-01-02 would pass, 2007-1-2
    // does not.
    add("date short fields", "Date", R"("2007-1-2")", false, bad);
    add("date year 0", "Date", R"("00000101")", false, bad);
    add("date empty", "Date", R"("")", true, null);

    add("time T compact", "Time", R"("T235959")", true, "23:59:59.000");
    add("time compact", "Time", R"("235959")", true, "23:59:59.000");
    add("time colons", "Time", R"("08:30:15")", true, "08:30:15.000");
    // Seconds may be missing when the parts are set off by a colon. The compact 1230 further down
    // is refused.
    add("time without seconds", "Time", R"("T08:05")", true, "08:05:00.000");
    // The digits behind the point are a fraction, so .5 is 500 milliseconds and not 5.
    add("time fraction", "Time", R"("083015.5")", true, "08:30:15.500");
    // Without a point, the three digits behind the first six are the milliseconds.
    add("time milliseconds glued", "Time", R"("T083015123")", true, "08:30:15.123");
    add("time hour 24", "Time", R"("240000")", false, bad);
    add("time too short", "Time", R"("1230")", false, bad);

    add("datetime compact", "DateTime", R"("20071229T000000")", true, "2007-12-29T00:00:00.000");
    add("datetime milliseconds", "DateTime", R"("20071229T083015.123")", true, "2007-12-29T08:30:15.123");
    add("datetime ISO", "DateTime", R"("2007-12-29T08:30:15")", true, "2007-12-29T08:30:15.000");
    add("datetime space", "DateTime", R"("2007-12-29 08:30:15.5")", true, "2007-12-29T08:30:15.500");
    // A closing Z is accepted and the clock time kept as written. An offset such as +08:00 is
    // refused below instead of being dropped or worked in.
    add("datetime Z", "DateTime", R"("2007-12-29T08:30:15Z")", true, "2007-12-29T08:30:15.000");
    // A date alone in a column with a time part means midnight.
    add("datetime date only", "TimeStamp", R"("20071229")", true, "2007-12-29T00:00:00.000");
    add("datetime hour 25", "DateTime", R"("2007-12-29T25:00:00")", false, bad);
    add("datetime offset", "DateTime", R"("2007-12-29T08:30:15+08:00")", false, bad);
    add("datetime number", "DateTime", "1.5", false, bad);

    add("text escape", "WideString", R"("a\u4e2ab")", true, QStringLiteral("a个b"));
    add("text pair", "WideString", R"("\ud83d\ude00")", true, QStringLiteral("😀"));
    // Half a surrogate pair is replaced by U+FFFD and reading goes on: the x behind it is kept. A
    // wrong escape such as \x is an error instead.
    add("text lone surrogate", "WideString", R"("\ud83dx")", true, QStringLiteral("\uFFFDx"));
    add("text lone low surrogate", "WideString", R"("\ude00")", true, QStringLiteral("\uFFFD"));
    // The escaped quote comes after 32 plain characters, with 16 more behind it, so a reader that
    // copies long plain runs in one go has to stop and start again at the right place.
    add("text long ASCII run", "Memo", R"("0123456789abcdef0123456789abcdef\"0123456789abcdef")", true,
        QStringLiteral("0123456789abcdef0123456789abcdef\"0123456789abcdef"));
    // A number in a text column keeps its spelling. Reading it as a number first would turn 123.50
    // into 123.5.
    add("text from number", "WideString", "123.50", true, "123.50");
    add("text from bool", "AnsiString", "true", true, "true");
    add("text bad escape", "WideString", R"("\x")", false, bad);
    add("text short unicode escape", "WideString", R"("\u12")", false, bad);
    add("text object", "WideString", "{}", false, bad);
    add("text array", "WideString", "[1]", false, bad);
    add("text empty", "WideString", R"("")", true, "");
    add("guid", "Guid", R"("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")", true,
        "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

    add("bytes", "Blob", R"("AAEC")", true, "000102");
    // After the escapes are undone the text is AA//, that is 0, 0, 63, 63, which gives the bytes
    // 00 0f ff.
    add("bytes escaped slashes", "Bytes", R"("AA\/\/")", true, "000fff");
    // The \r\n are JSON escapes here, so the line break exists only after unescaping and is then
    // skipped as white space of the Base64 text.
    add("bytes wrapped", "Graphic", R"("AAEC\r\nAwQF")", true, "000102030405");
    add("bytes bad padding", "VarBytes", R"("AA=")", false, bad);
    add("bytes number", "Blob", "5", false, bad);
    add("bytes empty", "Blob", R"("")", true, "");

    add("unknown type as text", "HyperText", R"("x")", true, "x");
    // The fallback to text keeps the spelling of numbers too: -1.5e3 does not become -1500.
    add("unknown type number", "HyperText", "-1.5e3", true, "-1.5e3");
}

void TestDatasetCodec::cellForms()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, attrs);
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    const QByteArray doc = oneCell(type, json, attrs);
    MemTable t;
    QString error;
    const bool got = DatasetCodec::decodeJson(std::string_view(doc.constData(), size_t(doc.size())), t, &error);
    QVERIFY2(got == ok, qPrintable(error));
    // The three things a caller may rely on after a refusal: a message, a closed table and no
    // columns left over from the part already read.
    if (!ok) {
        QVERIFY(!error.isEmpty());
        QVERIFY(!t.isOpen());
        QCOMPARE(t.columnCount(), 0);
        return;
    }
    QCOMPARE(t.recordCount(), 1);
    QVariant v = t.value(0, 0);
    // variantText has no branch for plain dates, so the date is turned into ISO text here.
    if (v.metaType().id() == QMetaType::QDate)
        v = v.toDate().toString(Qt::ISODate);
    QCOMPARE(variantText(v), expected);
}

void TestDatasetCodec::roundTripEveryType()
{
    MemTable t;
    t.setColumns(everyTypeColumns());
    const int n = t.columnCount();
    // Cells are set by column name and stored by the kind of the column. Integers go in raw: 12345
    // for amt means 1.2345, and dates are given as Julian days.
    auto setRow = [&](int slot, std::initializer_list<std::pair<const char *, QVariant>> cells) {
        for (const auto &[name, v] : cells) {
            const int c = t.findColumn(QString::fromUtf8(name));
            // A misspelt name leaves the lambda at once, as the raw setters below need a valid
            // column number.
            QVERIFY2(c >= 0, name);
            switch (storageOf(t.column(c).type)) {
            case StorageKind::Float: t.setFloatRaw(slot, c, v.toDouble()); break;
            case StorageKind::Text: t.setTextRaw(slot, c, v.toString()); break;
            case StorageKind::Bytes: t.setBytesRaw(slot, c, v.toByteArray()); break;
            default: t.setIntRaw(slot, c, v.toLongLong()); break;
            }
        }
    };
    // The 256 byte values in falling order, used as the content of the blob column, so that no
    // byte value gets lost on its way through Base64 inside JSON.
    QByteArray allBytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        allBytes[i] = char(255 - i);

    // ordinary values
    setRow(t.appendRawRow(),
           {{"sb", -5}, {"i16", 1234}, {"i32", -7654321}, {"i64", Q_INT64_C(1) << 60}, {"ub", 200}, {"u16", 60000},
            {"u32", Q_INT64_C(4000000000)}, {"u64", Q_INT64_C(1) << 62}, {"flag", 1}, {"sgl", double(0.1f)},
            {"dbl", 0.1}, {"ext", 1.0 / 3}, {"amt", 12345}, {"bcd", -99}, {"fbcd", Q_INT64_C(123456789012)},
            {"d", QDate(2007, 12, 29).toJulianDay()}, {"t", 8 * 3600000 + 30 * 60000 + 15123},
            {"dt", MemTable::dateTimeToRaw(QDateTime(QDate(2023, 11, 14), QTime(8, 30, 15, 7)))},
            {"ts", MemTable::dateTimeToRaw(QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59, 999)))},
            {"ansi", QStringLiteral("HT-2023-001")}, {"名称", QStringLiteral("合同\"名称\"\\ 😀")},
            {"memo", QStringLiteral("第一行\r\n第二行\t\u0001\u001f\u007f")}, {"wmemo", QString(3000, QChar(0x4e2a))},
            {"xml", QStringLiteral("<x a='1'>&amp;</x>")}, {"blob", allBytes}, {"bytes", QByteArray("\0\1", 2)},
            {"vb", QByteArray("abc")}, {"pic", QByteArray(1000, '\xff')},
            {"guid", QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")}});
    // all null (a fresh row is null everywhere)
    t.appendRawRow();
    // edges of each kind
    setRow(t.appendRawRow(),
           {{"sb", -128}, {"i16", -32768}, {"i32", std::numeric_limits<qint32>::min()},
            {"i64", std::numeric_limits<qint64>::min()}, {"ub", 0}, {"u16", 65535},
            {"u32", Q_INT64_C(4294967295)}, {"u64", -1}, {"flag", 0}, {"sgl", -0.0},
            {"dbl", std::numeric_limits<double>::denorm_min()}, {"ext", std::numeric_limits<double>::max()},
            {"amt", std::numeric_limits<qint64>::min() + 1}, {"bcd", std::numeric_limits<qint64>::max()},
            {"fbcd", -1}, {"d", QDate(1, 1, 1).toJulianDay()}, {"t", 0},
            {"dt", MemTable::dateTimeToRaw(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)))},
            {"ts", MemTable::dateTimeToRaw(QDateTime(QDate(1899, 12, 30), QTime(0, 0)))}, {"ansi", QString()},
            {"名称", QStringLiteral("\U0001F600\U00010000\U0010FFFF")}, {"memo", QString()},
            {"wmemo", QStringLiteral(" ")}, {"xml", QStringLiteral("\\\"/")}, {"blob", QByteArray()},
            {"bytes", QByteArray(1, '\0')}, {"vb", QByteArray("\xfb\xff", 2)}, {"pic", QByteArray()},
            {"guid", QString()}});
    QCOMPARE(t.recordCount(), 3);
    // The cell was set from a null QString. If it became a null cell, the round trip below would
    // still match and the case of empty text would go untested.
    QVERIFY(!t.rawIsNull(t.slotOfRow(2), t.findColumn(u"ansi"))); // empty text is a value, not null
    for (int c = 0; c < n; ++c)
        QVERIFY(t.rawIsNull(t.slotOfRow(1), c));

    const QByteArray json = DatasetCodec::encodeJson(t);
    QVERIFY(isAscii(json));
    MemTable back;
    QString error;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(json.constData(), size_t(json.size())), back, &error),
             qPrintable(error));
    compareTables(t, back);
    // compareTables looks at the scale but not at the precision, so that one is checked by hand.
    QCOMPARE(back.column(13).precision, 18);

    // the same through Base64
    const QByteArray coded = DatasetCodec::encodeBase64(t);
    MemTable back64;
    QVERIFY2(DatasetCodec::decodeBase64(std::string_view(coded.constData(), size_t(coded.size())), back64, &error),
             qPrintable(error));
    compareTables(t, back64);

    // an independent JSON reader agrees on the text: nulls are absent
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject table = root[u"FDBS"][u"Manager"][u"TableList"][0].toObject();
    QCOMPARE(root[u"FDBS"][u"Version"].toInt(), 15);
    QCOMPARE(table[u"ColumnList"].toArray().size(), n);
    // The row of nulls is still written, with an Original that has no members, so the row count is
    // kept.
    QCOMPARE(table[u"RowList"].toArray()[1][u"Original"].toObject().size(), 0);
    QCOMPARE(table[u"RowList"].toArray()[0][u"Original"][u"名称"].toString(), QStringLiteral("合同\"名称\"\\ 😀"));
    // The cell was set to raw -1 and has to appear as 18446744073709551615. Qt reads it as a
    // double, which rounds the number in the same way on both sides of the comparison.
    QCOMPARE(table[u"RowList"].toArray()[2][u"Original"][u"u64"].toDouble(), 18446744073709551615.0);
}

void TestDatasetCodec::roundTripEmptyTable()
{
    MemTable t;
    t.setColumns(everyTypeColumns());
    const QByteArray json = DatasetCodec::encodeJson(t);
    // Even without rows the list is written as an empty array, not left out.
    QVERIFY(json.contains(R"("RowList":[])"));
    MemTable back;
    QString error;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(json.constData(), size_t(json.size())), back, &error),
             qPrintable(error));
    QVERIFY(back.isOpen());
    QCOMPARE(back.recordCount(), 0);
    compareTables(t, back);

    // without a "RowList" the columns still come through
    const QByteArray noRows = R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":[{"Name":"a","DataType":"Date"}]}]}}})";
    // back still holds the 29 columns of the previous decode; they have to be replaced and not
    // added to.
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(noRows.constData(), size_t(noRows.size())), back, &error),
             qPrintable(error));
    QVERIFY(back.isOpen());
    QCOMPARE(back.columnCount(), 1);
    QCOMPARE(back.column(0).type, FieldType::Date);
    QCOMPARE(back.recordCount(), 0);

    // a table with no columns at all is still a data set
    MemTable none;
    // Being open does not depend on having columns. A table set to an empty list counts as open,
    // and the decoder has to bring that state back.
    none.setColumns({});
    const QByteArray bare = DatasetCodec::encodeJson(none);
    QVERIFY(DatasetCodec::decodeJson(std::string_view(bare.constData(), size_t(bare.size())), back, &error));
    QVERIFY(back.isOpen());
    QCOMPARE(back.columnCount(), 0);
}

// Enough rows for the writer to size its buffer from the first ones; the
// later rows are much longer, so it still has to grow.
void TestDatasetCodec::roundTripManyRows()
{
    MemTable t;
    t.setColumns({{QStringLiteral("id"), FieldType::Int32}, {QStringLiteral("memo"), FieldType::WideMemo},
                  {QStringLiteral("amt"), FieldType::Currency}});
    for (int i = 0; i < 6000; ++i) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, i);
        // The first 2000 rows have one letter, the later ones 300 to 306. Those letters are
        // written as six characters each, so a later row takes at least 1800 bytes, far more than
        // any guess from the first rows.
        t.setTextRaw(s, 1, i < 2000 ? QStringLiteral("x") : QString(300 + i % 7, QChar(0x5408 + i % 50)));
        t.setIntRaw(s, 2, qint64(i) * 12345);
    }
    const QByteArray json = DatasetCodec::encodeJson(t);
    QVERIFY(isAscii(json));
    MemTable back;
    QString error;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(json.constData(), size_t(json.size())), back, &error),
             qPrintable(error));
    compareTables(t, back);
}

// Decodes share what they keep between them (the parser): texts of other
// sizes in turn, and decodes on several threads at once, read as alone.
void TestDatasetCodec::decodesInTurnAndAtOnce()
{
    std::vector<MemTable> tables(3);
    std::vector<QByteArray> texts;
    // A large, a tiny and a middle-sized text, so that leftovers of a longer text could show up in
    // a shorter one.
    const int rows[] = {4000, 3, 900};
    for (size_t k = 0; k < tables.size(); ++k) {
        MemTable &t = tables[k];
        t.setColumns({{QStringLiteral("id"), FieldType::Int32},
                      {QStringLiteral("name"), FieldType::WideString, 40},
                      {QStringLiteral("amt"), FieldType::Currency},
                      {QStringLiteral("d"), FieldType::Date}});
        for (int i = 0; i < rows[k]; ++i) {
            const int s = t.appendRawRow();
            t.setIntRaw(s, 0, i);
            // The length depends on k as well, so equal row numbers hold different names in the
            // three tables and a mix-up between texts is noticed.
            t.setTextRaw(s, 1, QString(1 + (i + int(k)) % 9, QChar(0x5408 + i % 40)));
            t.setIntRaw(s, 2, qint64(i) * 1001 * qint64(k + 1));
            // Dates are raw Julian days, counted up by one from 2460000, which is 24 February
            // 2023.
            t.setIntRaw(s, 3, 2460000 + i);
        }
        texts.push_back(DatasetCodec::encodeBase64(t));
    }
    // The order goes large, tiny, large, middle, tiny: the kept parser has to shrink and grow, and
    // texts it has read before must give the same table again.
    for (const size_t k : {size_t(0), size_t(1), size_t(0), size_t(2), size_t(1)}) {
        MemTable back;
        QString error;
        QVERIFY2(decodeBase64InPlace(texts[k], back, &error), qPrintable(error));
        compareTables(tables[k], back);
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    // Sized before the threads start, so the outer vector does not move. A thread appends to its
    // own inner vector and needs no lock.
    std::vector<std::vector<MemTable>> results(kThreads);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([&, n] {
            for (int r = 0; r < kRounds; ++r) {
                MemTable back;
                // The result of the decode is not checked here. A failed one leaves a closed
                // table, which the first check of compareTables catches later. With (n + r) % 3,
                // threads 0 and 3 read the same text in the same round while the others read
                // different ones.
                decodeBase64InPlace(texts[size_t(n + r) % texts.size()], back, nullptr);
                results[size_t(n)].push_back(std::move(back));
            }
        });
    // The results may be read once the threads are joined. The comparisons wait for that too and
    // run in the test's own thread.
    for (std::thread &t : threads)
        t.join();
    for (int n = 0; n < kThreads; ++n)
        for (int r = 0; r < kRounds; ++r)
            compareTables(tables[size_t(n + r) % texts.size()], results[size_t(n)][size_t(r)]);
}

// Texts past the parser kept between decodes get one of their own, let go
// at the end, and large tables keep their columns and texts apart from the
// heap: large, small and large again, the previous large table still alive.
void TestDatasetCodec::largeAndSmallInTurn()
{
    std::vector<MemTable> tables(2);
    std::vector<QByteArray> texts;
    const int rows[] = {20000, 40};
    for (size_t k = 0; k < tables.size(); ++k) {
        MemTable &t = tables[k];
        t.setColumns({{QStringLiteral("id"), FieldType::Int32},
                      {QStringLiteral("memo"), FieldType::WideMemo},
                      {QStringLiteral("name"), FieldType::WideString, 40},
                      {QStringLiteral("amt"), FieldType::Currency}});
        for (int i = 0; i < rows[k]; ++i) {
            const int s = t.appendRawRow();
            t.setIntRaw(s, 0, i);
            // 60 to 72 letters of six characters each come to at least 360 bytes of JSON a row,
            // which makes the 20000 rows a text of several megabytes.
            t.setTextRaw(s, 1, QString(60 + i % 13, QChar(0x5408 + i % 40)));
            // One row in five keeps a null name, so the large table has gaps between its texts.
            if (i % 5)
                t.setTextRaw(s, 2, QStringLiteral("名称%1").arg(i));
            t.setIntRaw(s, 3, qint64(i) * 1001);
        }
        texts.push_back(DatasetCodec::encodeBase64(t));
    }
    QVERIFY(texts[0].size() > (8 << 20)); // its JSON past the size of the kept parser
    MemTable previous;
    for (const size_t k : {size_t(0), size_t(1), size_t(0), size_t(1), size_t(0)}) {
        MemTable back;
        QString error;
        QVERIFY2(decodeBase64InPlace(texts[k], back, &error), qPrintable(error));
        compareTables(tables[k], back);
        if (QTest::currentTestFailed())
            return;
        if (k == 0) {
            // The earlier large table is compared again after two further decodes. If its texts
            // lay in memory that a later decode reuses or frees, this is where it would show.
            if (previous.isOpen())
                compareTables(tables[0], previous);
            previous = std::move(back);
        }
    }
    // a text taken from a large table outlives it
    const QString kept = previous.value(19999, 1).toString();
    previous = MemTable();
    QCOMPARE(kept, QString(60 + 19999 % 13, QChar(0x5408 + 19999 % 40)));
}

void TestDatasetCodec::decodeInPlace_data()
{
    // rows whose first one is far smaller or larger than the rest: the room
    // for the rows is guessed from the first
    QTest::addColumn<int>("rows");
    // 1 makes the first row short and the rest long, 0 the other way round; decodeInPlace works
    // the lengths out from it.
    QTest::addColumn<int>("smallFirst");
    QTest::addColumn<int>("padding");
    QTest::newRow("no rows") << 0 << 0 << int(DatasetCodec::JsonPadding);
    QTest::newRow("one row") << 1 << 0 << int(DatasetCodec::JsonPadding);
    QTest::newRow("small first row") << 3000 << 1 << int(DatasetCodec::JsonPadding);
    QTest::newRow("large first row") << 3000 << 0 << int(DatasetCodec::JsonPadding) + 1000;
    // Three bytes are less than the decoder asks for behind the text, so it has to work on a copy.
    // The result must be the same.
    QTest::newRow("too little padding: copied") << 300 << 1 << 3;
}

void TestDatasetCodec::decodeInPlace()
{
    QFETCH(int, rows);
    QFETCH(int, smallFirst);
    QFETCH(int, padding);
    MemTable t;
    t.setColumns({{QStringLiteral("id"), FieldType::Int32}, {QStringLiteral("memo"), FieldType::WideMemo}});
    for (int i = 0; i < rows; ++i) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, i);
        // With smallFirst 1, row 0 gives true == true and is short, while row 5 gives false ==
        // true and is long. With 0 both turn round.
        const bool small = (i == 0) == bool(smallFirst);
        t.setTextRaw(s, 1, small ? QStringLiteral("x") : QString(200 + i % 7, QChar(0x5408 + i % 50)));
    }
    QByteArray buffer = DatasetCodec::encodeJson(t);
    // Taken before the padding is added: len is where the JSON ends, while buffer.size() tells the
    // decoder how far it may read. Closing braces counted as part of the text would make it
    // invalid.
    const qsizetype len = buffer.size();
    // the padding is only read: whatever it holds
    buffer.append(QByteArray(padding, '}'));
    MemTable back;
    QString error;
    QVERIFY2(DatasetCodec::decodeJsonInPlace(std::string_view(buffer.constData(), size_t(len)), size_t(buffer.size()),
                                             back, &error),
             qPrintable(error));
    compareTables(t, back);

    // a text cut short fails as decodeJson does, the table closed
    QVERIFY(!DatasetCodec::decodeJsonInPlace(std::string_view(buffer.constData(), size_t(len - 2)),
                                             size_t(buffer.size()), back, &error));
    // The two bytes cut off still lie right behind the shorter text, so a reader that ran past its
    // end would find a whole document and succeed. back held the rows of the first decode and has
    // to be closed now.
    QVERIFY(!back.isOpen());
    QVERIFY(!error.isEmpty());
}

// A decode of its own copy gives the text behind the parser back while it
// reads: megabytes of rows, changed rows all through, members after the rows.
void TestDatasetCodec::largeCopiedTextWithChangesThroughout()
{
    MemTable t;
    t.setColumns({{QStringLiteral("id"), FieldType::Int32}, {QStringLiteral("memo"), FieldType::WideMemo},
                  {QStringLiteral("name"), FieldType::WideString, 40}});
    for (int i = 0; i < 7000; ++i) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, i);
        t.setTextRaw(s, 1, QString(250 + i % 11, QChar(0x5408 + i % 50)));
        t.setTextRaw(s, 2, QStringLiteral("名称%1").arg(i));
    }
    t.mergeChangeLog();
    // Rows 0, 97, 194 and so on up to 6984 are edited, 73 of them, so changed rows turn up through
    // the whole length of the text.
    for (int r = 0; r < t.recordCount(); r += 97)
        t.setValue(r, 2, QStringLiteral("改%1").arg(r));
    // Deleting a row moves the later ones up, so the rows hit are 50, 551, 1052 and so on in the
    // first numbering, 14 in total. One of them, 4559 = 47 * 97, was edited above, which adds a
    // row that is both edited and deleted.
    for (int r = 50; r < t.recordCount(); r += 500)
        t.deleteRow(r);
    QByteArray json = DatasetCodec::encodeJson(t);
    // Keeps the test honest about size: 7000 rows of at least 250 letters at six bytes each are
    // more than 10 MB.
    QVERIFY(json.size() > 8 << 20);
    // a member after the whole data set, still checked
    QVERIFY(json.endsWith('}'));
    // Goes in front of the last brace, so it becomes a second member of the root, behind FDBS. Its
    // value nests a list, an escape and an object, so skipping it takes real parsing.
    json.insert(json.size() - 1, R"(,"After":{"list":[1,"\u5408",{"x":null}]})");

    MemTable back;
    QString error;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(json.constData(), size_t(json.size())), back, &error),
             qPrintable(error));
    compareTables(t, back);
    if (QTest::currentTestFailed())
        return;
    const QByteArray base64 = json.toBase64();
    // The same table by a second way in, and decodeBase64InPlace below is the third. back is used
    // again without being cleared, so each decode also has to replace an open table.
    QVERIFY2(DatasetCodec::decodeBase64(std::string_view(base64.constData(), size_t(base64.size())), back, &error),
             qPrintable(error));
    compareTables(t, back);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(decodeBase64InPlace(base64, back, &error), qPrintable(error));
    compareTables(t, back);
    if (QTest::currentTestFailed())
        return;

    // broken far behind the released text: refused, nothing half read kept
    QByteArray broken = json;
    // Twelve characters reach back into the object inside "After", so the data set itself is
    // complete and the fault lies in a member that is otherwise ignored. The rows already read
    // must still be thrown away.
    broken.chop(12);
    QVERIFY(!DatasetCodec::decodeJson(std::string_view(broken.constData(), size_t(broken.size())), back, &error));
    QVERIFY(!back.isOpen());
    QVERIFY(!error.isEmpty());
}

void TestDatasetCodec::roundTripChangedRows()
{
    MemTable t;
    std::vector<ColumnDef> cols = {{QStringLiteral("id"), FieldType::Int32},
                                   {QStringLiteral("name"), FieldType::WideString, 50},
                                   {QStringLiteral("amt"), FieldType::Currency},
                                   {QStringLiteral("billdate"), FieldType::Date},
                                   {QStringLiteral("pic"), FieldType::Blob}};
    t.setColumns(cols);
    for (int i = 0; i < 5; ++i) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, i + 1);
        t.setTextRaw(s, 1, QStringLiteral("行%1").arg(i + 1));
        t.setIntRaw(s, 2, (i + 1) * 1000);
        t.setIntRaw(s, 3, QDate(2023, 1, i + 1).toJulianDay());
        t.setBytesRaw(s, 4, QByteArray(i, 'x'));
    }
    // modify row 1 (also to null), insert one, delete an unchanged and a modified row
    t.moveTo(1);
    // The row with id 2. Its date is cleared as well, so the current values lack a member that the
    // original has.
    t.edit();
    t.field(u"name").setValue(QStringLiteral("改过"));
    // 1234.56 comes with two decimals and is stored in a column of four.
    t.field(u"amt").setValue(QVariant::fromValue(Decimal(123456, 2)));
    t.field(u"billdate").clear();
    t.post();
    t.append();
    t.field(u"id").setValue(99);
    t.field(u"name").setValue(QStringLiteral("新行"));
    t.post();
    // Row 3 has id 4. It is edited and posted first, then deleted, so it has to keep an edited
    // amount beside its stored one.
    t.moveTo(3);
    t.edit();
    t.field(u"amt").setValue(QVariant::fromValue(Decimal(-1, 4)));
    t.post();
    t.moveTo(3);
    t.deleteRecord();
    t.moveTo(0);
    t.deleteRecord();
    // Five rows, one added and two deleted, leave ids 2, 3, 5 and 99. The four changes are the
    // edit, the insert and the two deletions; the edit made before the deletion is not counted
    // apart.
    QCOMPARE(t.recordCount(), 4);
    QCOMPARE(t.changedSlots().size(), size_t(4));

    const QByteArray json = DatasetCodec::encodeJson(t);
    QVERIFY(isAscii(json));
    const QJsonArray rows =
        QJsonDocument::fromJson(json).object()[u"FDBS"][u"Manager"][u"TableList"][0][u"RowList"].toArray();
    // The four live rows come first in table order, then the two deleted ones.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0][u"RowState"].toString(), QStringLiteral("Modified"));
    QVERIFY(rows[0].toObject().contains(u"Original") && rows[0].toObject().contains(u"Current"));
    // No RowState at all stands for unchanged, so the reader has to take its absence, or null as
    // in kGolden, to mean that.
    QVERIFY(!rows[1].toObject().contains(u"RowState"));
    QVERIFY(!rows[1].toObject().contains(u"Current"));
    QCOMPARE(rows[3][u"RowState"].toString(), QStringLiteral("Inserted"));
    QVERIFY(!rows[3].toObject().contains(u"Original"));
    // deleted rows follow in the order of deletion; a row edited before its
    // deletion keeps both its stored and its edited values
    QCOMPARE(rows[4][u"RowState"].toString(), QStringLiteral("Deleted"));
    // The stored amount of id 4 is raw 4000, that is 0.4. The edit set -0.0001.
    QCOMPARE(rows[4][u"Original"][u"amt"].toDouble(), 0.4);
    QCOMPARE(rows[4][u"Current"][u"amt"].toDouble(), -0.0001);
    QCOMPARE(rows[5][u"RowState"].toString(), QStringLiteral("Deleted"));
    QCOMPARE(rows[5][u"Original"][u"id"].toInt(), 1);

    MemTable back;
    QString error;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(json.constData(), size_t(json.size())), back, &error),
             qPrintable(error));
    compareTables(t, back);
    // Row 0 is the edited one with the cleared date: null now, with 2 January as its original. A
    // missing member in Current must mean null and must not fall back on the original.
    QVERIFY(back.isNull(0, 3));
    QCOMPARE(back.slotOriginal(back.slotOfRow(0), 3).toDate(), QDate(2023, 1, 2));

    // undoing the changes of the decoded table gives the stored rows back
    back.cancelUpdates();
    // From four live rows the inserted one goes and the two deleted ones return.
    QCOMPARE(back.recordCount(), 5);
    // Keyed by id, so the check does not depend on the place where the restored rows come back.
    QMap<int, QString> stored;
    for (int r = 0; r < back.recordCount(); ++r)
        stored.insert(int(back.intValue(r, 0)), back.text(r, 1) + QLatin1Char('/')
                                                    + back.decimalValue(r, 2).toString() + QLatin1Char('/')
                                                    + back.text(r, 3));
    // For id 2 the text is 行2/0.2000/2023-01-02: the name, the amount and the date are the ones
    // stored before the edit.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(stored.value(i + 1), QStringLiteral("行%1/%2/%3")
                                          .arg(i + 1)
                                          .arg(Decimal((i + 1) * 1000, 4).toString(),
                                               QDate(2023, 1, i + 1).toString(Qt::ISODate)));
}

void TestDatasetCodec::exactCurrencySums()
{
    // Numbers, texts and exponents are mixed on purpose: 0.000001 and 1e-6 must add up as the same
    // value. The last row has no rate.
    const QByteArray json = R"({"FDBS":{"Version":15,"Manager":{"TableList":[{"ColumnList":[)"
                            R"({"Name":"amt","DataType":"Currency"},{"Name":"rate","DataType":"FmtBCD","Scale":6}],)"
                            R"("RowList":[{"Original":{"amt":0.1,"rate":0.000001}},{"Original":{"amt":0.2,"rate":"0.1"}},)"
                            R"({"Original":{"amt":"0.7","rate":0.2}},{"Original":{"amt":1234567890123.4567,"rate":1e-6}},)"
                            R"({"Original":{"amt":-1234567890123.4567,"rate":-0.3}},{"Original":{"amt":0.0001}}]}]}}})";
    MemTable t;
    QString error;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(json.constData(), size_t(json.size())), t, &error),
             qPrintable(error));
    // The sums start at the scales of their columns, four and six, so adding a cell needs no
    // rounding.
    Decimal amt(0, 4), rate(0, 6);
    for (int r = 0; r < t.recordCount(); ++r) {
        amt += t.decimalValue(r, 0);
        // The last row has no rate; it is null and is left out of the sum.
        if (!t.isNull(r, 1))
            rate += t.decimalValue(r, 1);
    }
    // 0.1 + 0.2 + 0.7 + 0.0001, with the two large amounts cancelling out. In doubles the large
    // amounts would swallow some of the last digits on the way.
    QCOMPARE(amt, Decimal(10001, 4));  // 1.0001 exactly
    QCOMPARE(rate, Decimal(2, 6));     // 0.000002 exactly
    // 17 digits, checked alone because the sum above would hide an error that the positive and the
    // negative amount share.
    QCOMPARE(t.decimalValue(3, 0), Decimal(Q_INT64_C(12345678901234567), 4));
}

void TestDatasetCodec::base64Wrapped()
{
    // servers wrap Base64 text at 76 characters with CR LF
    const QByteArray coded = QByteArray(kGolden).toBase64();
    // 76 is 19 groups of four, so these breaks fall between groups. Breaks inside a group are
    // covered by base64Decode_data.
    QByteArray wrapped;
    for (qsizetype i = 0; i < coded.size(); i += 76)
        wrapped += coded.mid(i, 76) + "\r\n";
    MemTable a, b;
    QString error;
    QVERIFY2(DatasetCodec::decodeBase64(std::string_view(wrapped.constData(), size_t(wrapped.size())), a, &error),
             qPrintable(error));
    QVERIFY(DatasetCodec::decodeJson(kGolden, b, &error));
    compareTables(b, a);
    MemTable inPlace;
    QVERIFY2(decodeBase64InPlace(wrapped, inPlace, &error), qPrintable(error));
    compareTables(b, inPlace);

    // with a UTF-8 byte order mark in front
    const QByteArray marked = QByteArray("\xEF\xBB\xBF") + kGolden;
    MemTable c;
    QVERIFY2(DatasetCodec::decodeJson(std::string_view(marked.constData(), size_t(marked.size())), c, &error),
             qPrintable(error));
    compareTables(b, c);
    const QByteArray markedCoded = marked.toBase64();
    QVERIFY2(DatasetCodec::decodeBase64(std::string_view(markedCoded.constData(), size_t(markedCoded.size())), c,
                                        &error),
             qPrintable(error));
    compareTables(b, c);
    QVERIFY2(decodeBase64InPlace(markedCoded, c, &error), qPrintable(error));
    compareTables(b, c);
}

void TestDatasetCodec::badInput_data()
{
    QTest::addColumn<bool>("base64");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("errorHas");

    // head stops just inside the RowList array and tail closes what head opened, so a case needs
    // nothing but its own rows between them. good is the valid document from which the cut and
    // extended cases are made.
    const QByteArray head = R"({"FDBS":{"Version":15,"Manager":{"TableList":[{"ColumnList":[{"Name":"id","DataType":"Int32"}],"RowList":[)";
    const QByteArray tail = "]}]}}}";
    const QByteArray good = head + R"({"RowID":0,"Original":{"id":1}})" + tail;

    QTest::newRow("bad base64") << true << QByteArray("eyJGREJTIjp7fX0*") << "Base64";
    QTest::newRow("base64 of no JSON") << true << QByteArray("bm90IGpzb24=") << "JSON";
    QTest::newRow("truncated JSON") << false << good.left(good.size() - 3) << "JSON";
    // Cut before it is coded, so the Base64 is in order and the message has to blame the JSON.
    QTest::newRow("truncated base64 JSON") << true << good.left(good.size() - 2).toBase64() << "JSON";
    QTest::newRow("root is an array") << false << QByteArray("[1,2]") << "root";
    QTest::newRow("root is a number") << false << QByteArray("15") << "root";
    QTest::newRow("missing FDBS") << false << QByteArray(R"({"fdbs2":{}})") << "FDBS";
    QTest::newRow("FDBS not an object") << false << QByteArray(R"({"FDBS":[]})") << "FDBS";
    // The message names the member that is missing at the deepest level reached, so the Version
    // beside it does not matter.
    QTest::newRow("missing Manager") << false << QByteArray(R"({"FDBS":{"Version":15}})") << "Manager";
    QTest::newRow("missing TableList") << false << QByteArray(R"({"FDBS":{"Manager":{"UpdatesRegistry":true}}})")
                                       << "TableList";
    QTest::newRow("TableList empty") << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[]}}})") << "TableList";
    QTest::newRow("TableList not an array") << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":{}}}})")
                                            << "TableList";
    QTest::newRow("table not an object") << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[7]}}})")
                                         << "table";
    QTest::newRow("ColumnList missing") << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"RowList":[]}]}}})")
                                        << "ColumnList";
    QTest::newRow("ColumnList not an array")
        << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":{"Name":"id"}}]}}})") << "ColumnList";
    // Messages about a list carry the index, counted from 0, so the place can be found in a long
    // text.
    QTest::newRow("column not an object")
        << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":["id"]}]}}})") << "ColumnList[0]";
    QTest::newRow("column without name")
        << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":[{"DataType":"Int32"}]}]}}})")
        << "Name";
    QTest::newRow("column name not a text")
        << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":[{"Name":{}}]}]}}})") << "Name";
    // id and ID count as the same column. Since row members are matched without regard to case,
    // two such columns could not be told apart.
    QTest::newRow("column twice")
        << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":[{"Name":"id"},{"Name":"ID"}]}]}}})")
        << "twice";
    QTest::newRow("bad Size")
        << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":[{"Name":"a","Size":"big"}]}]}}})")
        << "Size";
    QTest::newRow("negative Scale")
        << false
        << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"ColumnList":[{"Name":"a","DataType":"BCD","Scale":-3}]}]}}})")
        << "Scale";
    // Rows can be read once the columns are known, so the order of the two members is part of the
    // format. Even an empty RowList in front is refused.
    QTest::newRow("RowList before ColumnList")
        << false << QByteArray(R"({"FDBS":{"Manager":{"TableList":[{"RowList":[],"ColumnList":[]}]}}})") << "RowList";
    // The bracket at the end of head and the one at the start of tail are taken off, which turns
    // the value into an object.
    QTest::newRow("RowList not an array") << false << head.left(head.size() - 1) + "{}" + tail.mid(1) << "RowList";
    QTest::newRow("row not an object") << false << head + "[1]" + tail << "RowList[0]";
    QTest::newRow("Original not an object") << false << head + R"({"Original":[1]})" + tail << "Original";
    QTest::newRow("row value of wrong type") << false << head + R"({"Original":{"id":"abc"}})" + tail << "id";
    QTest::newRow("row value an object") << false << head + R"({"Original":{"id":{"v":1}}})" + tail << "id";
    // The first row is fine, so the index in the message has to be the one of the second. The
    // table must end empty although a row was already read.
    QTest::newRow("second row bad") << false << head + R"({"Original":{"id":1}},{"Original":{"id":1.5}})" + tail
                                    << "RowList[1]";
    QTest::newRow("unknown RowState") << false << head + R"({"RowState":"Merged","Original":{"id":1}})" + tail
                                      << "RowState";
    QTest::newRow("RowState not a text") << false << head + R"({"RowState":1,"Original":{"id":1}})" + tail
                                         << "RowState";
    // There is no column x, but the text of an unknown member is still checked for valid escapes.
    // The same goes for the broken values in the ignored members below.
    QTest::newRow("bad escape in value") << false << head + R"({"Original":{"id":1,"x":"\q"}})" + tail << "JSON";
    QTest::newRow("broken literal") << false << head + R"({"Original":{"id":nul}})" + tail << "JSON";
    QTest::newRow("broken ignored member") << false << head + R"({"RowID":0,"Extra":[1 2],"Original":{"id":1}})" + tail
                                           << "JSON";
    // Taking off the last brace and adding a member puts the fault behind the complete data set,
    // so the reader may not stop at the end of FDBS.
    QTest::newRow("broken literal in ignored member") << false << good.left(good.size() - 1) + R"(,"x":tru})"
                                                      << "JSON";
    QTest::newRow("text after root") << false << good + " {}" << "JSON";
    // The byte 0xFF does not occur in UTF-8. It stands in the member n, which has no column, so
    // even skipped text is checked.
    QTest::newRow("invalid UTF-8") << false << head + "{\"Original\":{\"id\":1,\"n\":\"\xff\"}}" + tail << "JSON";
    // replace changes its object, so it works on a copy of good. The length 7 counts the NUL
    // behind the six visible characters. The message names the column because the fault lies in
    // its value.
    QTest::newRow("NUL inside") << false << QByteArray(good).replace("\"id\":1", QByteArray("\"id\":1\0", 7)) << "id";
    // The 2000 brackets are properly closed, so the depth is the one thing to object to. A reader
    // that called itself for each level without a limit could run out of stack.
    QTest::newRow("deep nesting in ignored member")
        << false << head + R"({"Original":{"id":1},"deep":)" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}" + tail
        << "";
}

void TestDatasetCodec::badInput()
{
    QFETCH(bool, base64);
    QFETCH(QByteArray, input);
    QFETCH(QString, errorHas);

    // the table held data before: it must end closed and empty
    MemTable t;
    // Filled on purpose: on a fresh table the checks for closed and empty would hold even if the
    // decoder did nothing.
    t.setColumns({{QStringLiteral("old"), FieldType::Int32}});
    t.setIntRaw(t.appendRawRow(), 0, 1);

    QString error;
    const std::string_view text(input.constData(), size_t(input.size()));
    const bool ok = base64 ? DatasetCodec::decodeBase64(text, t, &error) : DatasetCodec::decodeJson(text, t, &error);
    QVERIFY(!ok);
    QVERIFY(!t.isOpen());
    QCOMPARE(t.columnCount(), 0);
    QCOMPARE(t.recordCount(), 0);
    QVERIFY(!error.isEmpty());
    QVERIFY2(error.contains(errorHas), qPrintable(error));

    // the same decoded where the text lies; the JSON as Base64 with blanks
    // behind, long enough for the parser to read it in place
    MemTable u;
    u.setColumns({{QStringLiteral("old"), FieldType::Int32}});
    u.setIntRaw(u.appendRawRow(), 0, 1);
    // Blanks behind a JSON text do not change its meaning, so the same fault is found. Inputs that
    // are Base64 already go in as they are, since blanks coded into them would repair nothing and
    // the bad one has no valid decoded form.
    const QByteArray coded = base64 ? input : (input + QByteArray(300, ' ')).toBase64();
    // A string of its own, so that the message left by the first decode cannot satisfy the check.
    QString inPlaceError;
    QVERIFY(!decodeBase64InPlace(coded, u, &inPlaceError));
    QVERIFY(!u.isOpen());
    QCOMPARE(u.columnCount(), 0);
    QVERIFY2(inPlaceError.contains(errorHas) && !inPlaceError.isEmpty(), qPrintable(inPlaceError));
}

void TestDatasetCodec::emptyInputIsNoData()
{
    // An answer without data is told apart from a broken one: both return false, but here the
    // message stays empty. Callers can use that to treat the case as no data and not as an error.
    const char *inputs[] = {"", "  \r\n"};
    for (const char *in : inputs) {
        for (bool base64 : {false, true}) {
            MemTable t;
            t.setColumns({{QStringLiteral("old"), FieldType::Int32}});
            t.appendRawRow();
            // Filled beforehand, so the check proves that the decoder clears an old message.
            QString error = QStringLiteral("stale");
            const bool ok = base64 ? DatasetCodec::decodeBase64(in, t, &error) : DatasetCodec::decodeJson(in, t, &error);
            QVERIFY(!ok);
            QVERIFY(error.isEmpty());
            QVERIFY(!t.isOpen());
            // Decoding in place starts from Base64, so it is tried in that half alone. The first
            // decode closed the table, hence the new columns and the new old message.
            if (base64) {
                t.setColumns({{QStringLiteral("old"), FieldType::Int32}});
                error = QStringLiteral("stale");
                QVERIFY(!decodeBase64InPlace(QByteArray(in), t, &error));
            }
            QVERIFY(error.isEmpty());
            QVERIFY(!t.isOpen());
            QCOMPARE(t.recordCount(), 0);
        }
    }
}

// Builds a main() around a QCoreApplication, so the test runs without a display. The .moc file
// behind it holds the generated code for the class; it has to be included here because the class
// with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDatasetCodec)
#include "test_dataset_codec.moc"
