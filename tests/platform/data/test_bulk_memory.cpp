// The storage of big tables: regions go back when their last block does,
// and a table's texts share chunks that outlive it while a text is kept.
#include "platform/data/bulk_memory.h"
#include "platform/data/memtable.h"

#include <QTest>

class TestBulkMemory : public QObject {
    Q_OBJECT

private slots:
    void regionsGoBackWithTheirLastBlock();
    void bigTableTextsAndCopies();
};

void TestBulkMemory::regionsGoBackWithTheirLastBlock()
{
    QCOMPARE(BulkMemory::mappedBytes(), size_t(0));
    {
        BulkVector<qint64> small(100); // from the heap
        QCOMPARE(BulkMemory::mappedBytes(), size_t(0));
        BulkVector<qint64> a(100000, 7);
        BulkVector<quint8> b(70000, 1);
        BulkVector<double> own(3 << 20, 0.5); // half a region or more: one of its own
        QVERIFY(BulkMemory::mappedBytes() > 0);
        // a block freed while its region lives on: its neighbours keep their values
        a = BulkVector<qint64>();
        QCOMPARE(b.front() + b.back(), 2);
        QCOMPARE(own[12345], 0.5);
        // grown past its block
        for (int i = 0; i < 100000; ++i)
            b.push_back(quint8(i));
        QCOMPARE(int(b[70000 + 99999]), 99999 % 256);
        QCOMPARE(int(small.size()), 100);
    }
    QCOMPARE(BulkMemory::mappedBytes(), size_t(0));
}

void TestBulkMemory::bigTableTextsAndCopies()
{
    QString kept;
    {
        MemTable t;
        t.setColumns({{QStringLiteral("id"), FieldType::Int32},
                      {QStringLiteral("a"), FieldType::WideString, 20},
                      {QStringLiteral("b"), FieldType::WideMemo}});
        const int rows = 30000;
        t.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            const int s = t.appendRawRow();
            t.setIntRaw(s, 0, i);
            // both columns written into the table's chunks, in turns
            for (int c = 1; c <= 2; ++c) {
                const QString text = QStringLiteral("%1-%2").arg(c).arg(i) + QString(c * 40, QChar(0x5408 + i % 40));
                char16_t *p = t.textRawBuffer(text.size());
                std::copy(text.utf16(), text.utf16() + text.size(), p);
                t.commitTextRaw(s, c, text.size());
            }
        }
        QVERIFY(BulkMemory::mappedBytes() > 0);
        const MemTable copy = t;
        MemTable moved = std::move(t);
        for (const int r : {0, 17, rows - 1}) {
            QCOMPARE(copy.value(r, 1).toString(), moved.value(r, 1).toString());
            QCOMPARE(moved.value(r, 2).toString(), QStringLiteral("2-%1").arg(r) + QString(80, QChar(0x5408 + r % 40)));
        }
        kept = moved.value(rows - 1, 2).toString();
        // a text changed in a cell leaves the others in the chunk as they were
        moved.setValue(5, 1, QStringLiteral("改"));
        QCOMPARE(moved.value(5, 1).toString(), QStringLiteral("改"));
        QCOMPARE(moved.value(6, 1).toString(), QStringLiteral("1-6") + QString(40, QChar(0x5408 + 6)));
    }
    QCOMPARE(kept, QStringLiteral("2-29999") + QString(80, QChar(0x5408 + 29999 % 40)));
    QCOMPARE(BulkMemory::mappedBytes(), size_t(0));
}

QTEST_GUILESS_MAIN(TestBulkMemory)
#include "test_bulk_memory.moc"
