/*
 * Drives MemTable through its cursor, its named fields, its raw slot calls and its change log,
 * checking values and row states after each step. Most cases start from makeTable(), which loads
 * three rows through the raw calls, so the table begins with no pending changes. Rows are
 * addressed in two ways: a row number counts the visible rows, while a slot also reaches deleted
 * ones and holds the original value beside the current one. Edits pile up in the change log until
 * mergeChangeLog() makes them the new baseline or cancelUpdates() goes back to the old one.
 */
#include "platform/data/memtable.h"

#include <QtTest>

namespace {

// Column numbers used throughout follow this order: 0 id, 1 Name, 2 amt, 3 billdate, 4 updatetime,
// 5 rate. The last three are not filled here. The cursor is left on the first row, so a test can
// read fields at once.
MemTable makeTable()
{
    MemTable t;
    t.setColumns({ColumnDef("id", FieldType::Int32), ColumnDef("Name", FieldType::WideString, 50),
                  ColumnDef("amt", FieldType::Currency), ColumnDef("billdate", FieldType::Date),
                  ColumnDef("updatetime", FieldType::DateTime), ColumnDef("rate", FieldType::Double)});
    for (int i = 1; i <= 3; ++i) {
        const int s = t.appendRawRow();
        t.setIntRaw(s, 0, i);
        t.setTextRaw(s, 1, QStringLiteral("行%1").arg(i));
        t.setIntRaw(s, 2, i * 12345); // 1.2345 * i
    }
    t.first();
    return t;
}

// Puts text the way the decoder does: into the table's shared buffer.
void putShared(MemTable &t, int slot, int col, const QString &v)
{
    // The buffer is asked for in UTF-16 units. The units must be written before commitTextRaw ties
    // that many of them to the cell; no terminator is written here.
    char16_t *p = t.textRawBuffer(v.size());
    std::copy(v.utf16(), v.utf16() + v.size(), p);
    t.commitTextRaw(slot, col, v.size());
}

// Turns each notification into one line of text, so that a single list comparison checks the kind,
// the row range and the order together.
struct Recorder : MemTableObserver {
    QStringList log;
    void tableAboutToReset() override { log << "aboutReset"; }
    void tableReset() override { log << "reset"; }
    void rowsAboutToBeInserted(int f, int l) override { log << QStringLiteral("aboutIns %1-%2").arg(f).arg(l); }
    void rowsInserted(int f, int l) override { log << QStringLiteral("ins %1-%2").arg(f).arg(l); }
    void rowsAboutToBeRemoved(int f, int l) override { log << QStringLiteral("aboutRem %1-%2").arg(f).arg(l); }
    void rowsRemoved(int f, int l) override { log << QStringLiteral("rem %1-%2").arg(f).arg(l); }
    void cellChanged(int r, int c) override { log << QStringLiteral("cell %1,%2").arg(r).arg(c); }
};

} // namespace

class TestMemTable : public QObject {
    Q_OBJECT
private slots:
    void cursorWalksEveryRowOnce()
    {
        MemTable t = makeTable();
        QStringList names;
        for (t.first(); !t.eof(); t.next())
            names << t.field(u"name").asString();
        QCOMPARE(names, QStringList({"行1", "行2", "行3"}));
        MemTable empty;
        empty.setColumns({ColumnDef("a", FieldType::Int32)});
        empty.first();
        QVERIFY(empty.eof());
        // Record numbers start at 0, so a table without rows reports -1 and not 0.
        QCOMPARE(empty.recNo(), -1);
    }

    void fieldLookupIsCaseInsensitiveAndUnknownIsHarmless()
    {
        MemTable t = makeTable();
        QCOMPARE(t.field(u"NAME").asString(), QStringLiteral("行1"));
        Field missing = t.field(u"nosuch");
        QVERIFY(!missing.isValid());
        QVERIFY(missing.isNull());
        missing.setValue(5); // ignored
        // Shows that the write to the missing field did not land in some other column.
        QVERIFY(!t.hasChanges());
    }

    void decimalsStayExact()
    {
        MemTable t = makeTable();
        Decimal sum;
        for (t.first(); !t.eof(); t.next())
            sum += t.field(u"amt").asDecimal();
        // The raw integers count ten-thousandths: 12345 + 24690 + 37035 = 74070, which is 7.4070
        // with the trailing zero of the four-place scale kept.
        QCOMPARE(sum.toString(), QStringLiteral("7.4070"));
        t.first();
        t.field(u"amt").setValue(QStringLiteral("0.1"));
        t.next();
        t.field(u"amt").setValue(0.2);
        // One operand came from text and the other from a double, yet the sum equals Decimal(3,
        // 1), which is 0.3. Adding 0.1 and 0.2 as doubles would not give exactly 0.3.
        QCOMPARE((t.decimalValue(0, 2) + t.decimalValue(1, 2)), Decimal(3, 1));
        t.field(u"amt").setValue(QStringLiteral("1.23456")); // rounds half away at 4 places
        QCOMPARE(t.field(u"amt").asDecimal().toString(), QStringLiteral("1.2346"));
        // The negative half also moves away from zero: rounding upwards would give -1.2345 here.
        t.field(u"amt").setValue(QStringLiteral("-1.23455"));
        QCOMPARE(t.field(u"amt").asDecimal().toString(), QStringLiteral("-1.2346"));
    }

    void decimalParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("expected"); // empty = refused
        QTest::newRow("plain") << "123.45" << 4 << "123.45";
        QTest::newRow("negative") << "-0.5" << 4 << "-0.5";
        QTest::newRow("exponent") << "1.5e3" << 4 << "1500";
        QTest::newRow("neg exponent") << "15e-3" << 4 << "0.015";
        QTest::newRow("round") << "2.00005" << 4 << "2.0001";
        QTest::newRow("blanks") << "  7 " << 4 << "7";
        QTest::newRow("garbage") << "12a" << 4 << "";
        QTest::newRow("empty") << "" << 4 << "";
        QTest::newRow("only sign") << "-" << 4 << "";
        // The number is beyond a signed 64-bit integer (about 9.2e18), and parsing has to refuse
        // it instead of returning a wrapped value.
        QTest::newRow("overflow") << "99999999999999999999999" << 4 << "";
    }
    void decimalParse()
    {
        QFETCH(QString, text);
        QFETCH(int, scale);
        QFETCH(QString, expected);
        const auto d = Decimal::parse(text, scale);
        if (expected.isEmpty()) {
            QVERIFY(!d.has_value());
            return;
        }
        QVERIFY(d.has_value());
        // The plain form is not padded to the scale: 123.45 parsed at scale 4 reads back as
        // 123.45, not 123.4500.
        QCOMPARE(d->toPlainString(), expected);
    }

    void changeLogTracksInsertEditDelete()
    {
        MemTable t = makeTable();
        t.moveTo(1);
        t.edit();
        t.field(u"name").setValue(QStringLiteral("改"));
        t.post();
        // Row 2 holds id 3. After its deletion two rows are left, and the append below brings the
        // count back to three.
        t.moveTo(2);
        t.deleteRecord();
        t.append();
        t.field(u"id").setValue(9);
        t.post();
        QCOMPARE(t.recordCount(), 3);
        // The deletion came before the append, yet the deleted slot is listed last, after the
        // modified and the inserted one. The deleted row has no row number any more, so its state
        // and its original id are read by slot.
        const auto changed = t.changedSlots();
        QCOMPARE(int(changed.size()), 3);
        QCOMPARE(t.slotState(changed[0]), RowState::Modified);
        QCOMPARE(t.slotOriginal(changed[0], 1).toString(), QStringLiteral("行2"));
        QCOMPARE(t.slotValue(changed[0], 1).toString(), QStringLiteral("改"));
        QCOMPARE(t.slotState(changed[1]), RowState::Inserted);
        QCOMPARE(t.slotState(changed[2]), RowState::Deleted);
        QCOMPARE(t.slotOriginal(changed[2], 0).toInt(), 3);

        // Merging accepts the current rows as they are: the appended row with id 9 stays at row 2,
        // and only the record of changes goes.
        t.mergeChangeLog();
        QVERIFY(!t.hasChanges());
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.value(2, 0).toInt(), 9);
    }

    void deletingAnInsertedRowLeavesNoTrace()
    {
        MemTable t = makeTable();
        t.append();
        t.field(u"id").setValue(4);
        t.post();
        // The cursor still stands on the row just posted. Inserting and then deleting a row cancel
        // out, so no deleted slot is left to report.
        t.deleteRecord();
        QVERIFY(!t.hasChanges());
        QCOMPARE(t.recordCount(), 3);
    }

    void cancelUndoesAppendAndEdit()
    {
        MemTable t = makeTable();
        t.append();
        t.field(u"id").setValue(4);
        // The append was not posted, so cancelling removes the whole row and not just the id typed
        // into it.
        t.cancel();
        QCOMPARE(t.recordCount(), 3);
        t.first();
        t.edit();
        t.field(u"name").setValue(QStringLiteral("x"));
        t.cancel();
        QCOMPARE(t.field(u"name").asString(), QStringLiteral("行1"));
        QVERIFY(!t.hasChanges());
    }

    void cancelUpdatesRestoresEverything()
    {
        MemTable t = makeTable();
        t.setValue(0, 1, QStringLiteral("x"));
        t.deleteRow(1);
        t.append();
        t.post();
        // Unlike cancel(), this also undoes posted work: the edit in row 0, the deletion and the
        // appended row. The deleted row returns to its old place at index 1.
        t.cancelUpdates();
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.text(0, 1), QStringLiteral("行1"));
        QCOMPARE(t.text(1, 1), QStringLiteral("行2"));
        QVERIFY(!t.hasChanges());
    }

    void clearedValueIsNullNotEmpty()
    {
        MemTable t = makeTable();
        t.field(u"amt").clear();
        QVERIFY(t.field(u"amt").isNull());
        // Clearing touches the current value only; the slot still has the amount it was loaded
        // with.
        QVERIFY(!t.slotOriginal(t.slotOfRow(0), 2).isNull());
        t.field(u"name").setValue(QString(""));
        QVERIFY(!t.field(u"name").isNull()); // empty text is a value
    }

    void datesConvertFromTextAndKeepTime()
    {
        MemTable t = makeTable();
        t.field(u"billdate").setValue(QStringLiteral("2023-11-14"));
        QCOMPARE(t.field(u"billdate").asString(), QStringLiteral("2023-11-14"));
        t.field(u"updatetime").setValue(QStringLiteral("2023-11-14 08:09:10"));
        QCOMPARE(t.field(u"updatetime").asString(), QStringLiteral("2023-11-14 08:09:10"));
        QCOMPARE(t.field(u"updatetime").asDateTime().time(), QTime(8, 9, 10));
        t.field(u"billdate").setValue(QStringLiteral("not a date"));
        // Text that is no date leaves null behind, not the date set a few lines above.
        QVERIFY(t.field(u"billdate").isNull());
    }

    void locateFindsByValue()
    {
        MemTable t = makeTable();
        QVERIFY(t.locate(u"id", 3));
        QCOMPARE(t.recNo(), 2);
        // Both the column name and the value are matched loosely: ID finds id, and the text 2
        // finds the integer 2.
        QVERIFY(t.locate(u"ID", QStringLiteral("2")));
        QCOMPARE(t.recNo(), 1);
        QVERIFY(!t.locate(u"id", 7));
        // A search that finds nothing leaves the cursor where it was.
        QCOMPARE(t.recNo(), 1);
        QVERIFY(t.locate(u"amt", QStringLiteral("2.469")));
        QCOMPARE(t.recNo(), 1);
    }

    void observersSeeRowAndCellChanges()
    {
        MemTable t = makeTable();
        Recorder r;
        t.addObserver(&r);
        t.append();
        t.setValue(3, 0, 4);
        t.deleteRow(0);
        // Between beginUpdate and endUpdate the cell change and the append are not reported one by
        // one; the observer gets a single aboutReset and reset pair for both.
        t.beginUpdate();
        t.setValue(0, 0, 1);
        t.append();
        t.endUpdate();
        t.removeObserver(&r);
        // Made after the observer was taken off, so it must add nothing to the log.
        t.setValue(0, 0, 2);
        QCOMPARE(r.log, QStringList({"aboutIns 3-3", "ins 3-3", "cell 3,0", "aboutRem 0-0", "rem 0-0",
                                     "aboutReset", "reset"}));
    }

    void moveKeepsObserversAndResets()
    {
        Recorder r; // outlives the table it observes
        MemTable t = makeTable();
        t.addObserver(&r);
        MemTable other = makeTable();
        other.append();
        // The target takes over the four rows but keeps its own observer, which sees the exchange
        // as a reset. The source is left closed.
        t = std::move(other);
        QCOMPARE(t.recordCount(), 4);
        QCOMPARE(r.log, QStringList({"aboutReset", "reset"}));
        QVERIFY(!other.isOpen());
    }

    void appendRowFromMatchesColumnsByName()
    {
        MemTable src;
        src.setColumns({ColumnDef("name", FieldType::WideString), ColumnDef("ID", FieldType::Int64),
                        ColumnDef("extra", FieldType::Int32)});
        const int s = src.appendRawRow();
        src.setTextRaw(s, 0, QStringLiteral("新"));
        src.setIntRaw(s, 1, 42);
        MemTable t = makeTable();
        // Name and ID stand in another order and case here, and extra has no counterpart in the
        // target. The state passed in keeps the new row out of the change log.
        const int row = t.appendRowFrom(src, 0, RowState::Unchanged);
        QCOMPARE(t.value(row, 0).toInt(), 42);
        QCOMPARE(t.text(row, 1), QStringLiteral("新"));
        QVERIFY(!t.hasChanges());
    }
    void sharedTextsOutliveTheirTableAndStayApart()
    {
        // lengths around and above the buffer's chunk, so that cells span chunks
        const QList<int> lengths = {0, 1, 7, 40000, 30000, 70000, 3, 0, 65535, 2};
        QStringList expected;
        QString kept;
        {
            MemTable t;
            t.setColumns({ColumnDef("id", FieldType::Int32), ColumnDef("memo", FieldType::WideMemo)});
            for (int i = 0; i < lengths.size(); ++i) {
                // Each cell repeats a character of its own, so text read from a neighbouring cell
                // cannot compare equal by chance.
                const QString v = QString(lengths[i], QChar(u'甲' + i));
                expected << v;
                const int s = t.appendRawRow();
                t.setIntRaw(s, 0, i);
                putShared(t, s, 1, v);
            }
            for (int i = 0; i < lengths.size(); ++i) {
                QCOMPARE(t.textRef(i, 1), expected[i]);
                // Cells 0 and 7 have length zero: committing no characters still gives a value,
                // not null.
                QCOMPARE(t.isNull(i, 1), false);
                // the text ends where QString expects its terminator
                QCOMPARE(t.textRef(i, 1).utf16()[lengths[i]], u'\0');
            }

            // a copied table fills its own buffer: neither sees the other's rows
            MemTable copy(t);
            const int a = t.appendRawRow();
            putShared(t, a, 1, QStringLiteral("原表"));
            const int b = copy.appendRawRow();
            putShared(copy, b, 1, QStringLiteral("副本"));
            // Both tables are read only after both have written. If they still filled the same
            // tail, the second write would show up in the first table.
            QCOMPARE(t.textRef(t.recordCount() - 1, 1), QStringLiteral("原表"));
            QCOMPARE(copy.textRef(copy.recordCount() - 1, 1), QStringLiteral("副本"));

            // editing one cell leaves its neighbours in the buffer alone
            t.setValue(1, 1, QStringLiteral("改"));
            QCOMPARE(t.textRef(1, 1), QStringLiteral("改"));
            QCOMPARE(t.textRef(2, 1), expected[2]);
            QCOMPARE(copy.textRef(1, 1), expected[1]);
            // Taken out of the block so that it is read after both tables have been destroyed.
            kept = t.text(2, 1);
        }
        // the tables are gone: the kept text still reads, and growing it
        // writes nowhere it should not
        QCOMPARE(kept, expected[2]);
        kept += QStringLiteral("尾");
        QCOMPARE(kept, expected[2] + QStringLiteral("尾"));
    }

    void sharedTextsSurviveCompactionAndCancel()
    {
        MemTable t;
        t.setColumns({ColumnDef("name", FieldType::WideString, 20)});
        for (int i = 0; i < 6; ++i)
            putShared(t, t.appendRawRow(), 0, QStringLiteral("名%1").arg(i));
        t.moveTo(0);
        // After each deletion the cursor stands on the row that moved up, so four calls at row 0
        // remove 名0 to 名3.
        for (int i = 0; i < 4; ++i)
            t.deleteRecord();
        t.mergeChangeLog(); // drops most slots: the storage is rebuilt
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.textRef(0, 0), QStringLiteral("名4"));
        QCOMPARE(t.textRef(1, 0), QStringLiteral("名5"));
        t.setValue(0, 0, QStringLiteral("新"));
        t.cancelUpdates();
        // The merge made 名4 the baseline, so cancelling returns to it from the rebuilt storage.
        QCOMPARE(t.textRef(0, 0), QStringLiteral("名4"));
    }
};

// Runs the slots under a QCoreApplication, without a display. The moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMemTable)
#include "test_memtable.moc"
