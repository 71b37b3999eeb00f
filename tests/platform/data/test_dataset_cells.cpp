// Cells read on the plain fast forms against the general path: the same text
// with every character escaped takes the long way (unescaped first), so the
// two must agree on every value and every refusal.
#include "platform/data/dataset_codec.h"
#include "platform/data/memtable.h"

#include <QtTest>

namespace {

// Decodes small datasets with one column and one row and checks what the table keeps for the
// value, or that the document is refused. The document is put together around a type, optional
// column attributes and a quoted value, then decoded and turned into a string that can be
// compared. Each data row goes through this three times, as plain text, with every character
// escaped and with spaces around it, and the three results must all equal the same expected
// string.
QByteArray oneCell(const QByteArray &dataType, const QByteArray &value, const QByteArray &extraAttrs = {})
{
    return R"({"FDBS":{"Version":15,"Manager":{"TableList":[{"class":"Table","Name":"t","ColumnList":[)"
           R"({"class":"Column","Name":"v","DataType":")"
        + dataType + "\"" + extraAttrs + R"(}],"RowList":[{"RowID":0,"Original":{"v":)" + value + "}}]}]}}}";
}

QByteArray everyCharEscaped(const QByteArray &text)
{
    QByteArray out;
    for (char c : text)
        out += "\\u" + QByteArray::number(unsigned(static_cast<unsigned char>(c)), 16).rightJustified(4, '0');
    return out;
}

// "<bad>" or the cell as the table keeps it (raw integer or double).
QString cell(const QByteArray &doc)
{
    MemTable t;
    if (!DatasetCodec::decodeJson(std::string_view(doc.constData(), size_t(doc.size())), t))
        return QStringLiteral("<bad>");
    // Asked before the raw value is read, so that a null cell is not mistaken for a zero.
    if (t.rawIsNull(0, 0))
        return QStringLiteral("<null>");
    if (storageOf(t.column(0).type) == StorageKind::Float)
        return QString::number(t.rawFloat(0, 0), 'g', 17);
    return QString::number(t.rawInt(0, 0));
}

} // namespace

class TestDatasetCells : public QObject {
    Q_OBJECT
private slots:
    void plainAndEscapedAgree_data();
    void plainAndEscapedAgree();
};

void TestDatasetCells::plainAndEscapedAgree_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("attrs");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    const QString bad = QStringLiteral("<bad>");
    // Rows are named by type and text. attrs is needed only where the column has a precision and a
    // scale.
    auto add = [](const char *type, const char *text, const QString &expected, const char *attrs = "") {
        QTest::addRow("%s %s", type, text) << QByteArray(type) << QByteArray(attrs) << QByteArray(text) << expected;
    };
    add("Int32", "0", "0");
    add("Int32", "-0", "0");
    add("Int32", "007", "7");
    add("Int32", "2147483647", "2147483647");
    // One above the largest Int32, so it is refused rather than wrapped.
    add("Int32", "2147483648", bad);
    add("Int64", "999999999999999999", "999999999999999999");
    add("Int64", "-999999999999999999", "-999999999999999999");
    add("Int64", "9223372036854775807", "9223372036854775807");
    add("Int64", "-9223372036854775808", "-9223372036854775808");
    add("Int64", "9223372036854775808", bad);
    // A fraction of zero is accepted for an integer column.
    add("Int64", "12.0", "12");
    add("Int64", "-", bad);
    add("Int64", "1-2", bad);
    add("UInt64", "18446744073709551615", "-1"); // kept bit for bit
    add("UInt64", "-0", "0");
    add("UInt64", "-5", bad);

    add("Currency", "0", "0");
    add("Currency", "-0.0", "0");
    // Currency is kept as an integer count of ten-thousandths: 12.5 * 10000 = 125000.
    add("Currency", "12.5", "125000");
    add("Currency", "-12.3456", "-123456");
    add("Currency", "12.34565", "123457"); // rounded: more places than kept
    add("Currency", "99999999999999.9999", "999999999999999999");
    // The largest signed 64-bit integer once scaled. The next row is one ten-thousandth more and
    // must be refused.
    add("Currency", "922337203685477.5807", "9223372036854775807");
    add("Currency", "922337203685477.5808", bad);
    add("Currency", "1234567890123456789012", bad);
    add("Currency", "1.", "10000");
    add("Currency", ".5", "5000");
    add("Currency", "1.2.3", bad);
    add("Currency", "1e2", "1000000");
    add("Currency", "0.000000000000000000001", "0");
    add("BCD", "0.01", "1", R"(,"Precision":18,"Scale":2)");
    // With scale 2 the value is half of the last place kept, and it rounds up to 1, that is 0.01.
    add("BCD", "0.005", "1", R"(,"Precision":18,"Scale":2)");
    add("BCD", "123456789012345678", "123456789012345678", R"(,"Precision":18,"Scale":0)");
    add("FmtBCD", "0.123456", "123456", R"(,"Precision":18,"Scale":6)");

    // Dates are kept as Julian day numbers, and 29 February is valid only in a leap year.
    add("Date", "20240229", "2460370");
    add("Date", "20230229", bad);
    add("Date", "20231301", bad);
    add("Date", "00010101", "1721426");
    add("Date", "99991231", "5373484");
    add("Date", "2024022", bad);
    add("Date", "2024-02-29", "2460370");
    add("Date", "2024022x", bad);
    add("Date", "202402290", bad);
    // Milliseconds: the day number times 86400000, plus the time of day, here the last millisecond
    // before midnight.
    add("DateTime", "20240229T235959.999", QString::number(2460370LL * 86400000 + 86399999));
    add("DateTime", "20240229T240000", bad);
    // Milliseconds since midnight: 12 * 3600 * 1000 = 43200000.
    add("Time", "T120000", "43200000");
    add("Boolean", "true", "1");
    add("Boolean", "0", "0");
    add("Double", "-0.25", "-0.25");
}

void TestDatasetCells::plainAndEscapedAgree()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, attrs);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(cell(oneCell(type, '"' + text + '"', attrs)), expected);
    QCOMPARE(cell(oneCell(type, '"' + everyCharEscaped(text) + '"', attrs)), expected);
    // Spaces around a value are ignored and must not turn a refused value into an accepted one.
    QCOMPARE(cell(oneCell(type, "\" " + text + " \"", attrs)), expected);
}

QTEST_GUILESS_MAIN(TestDatasetCells)
#include "test_dataset_cells.moc"
