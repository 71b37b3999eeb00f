/*
 * Turns the pending row changes of a table into SQL text fragments and packs them into a request.
 * AddDetailDeltaToJson handles one detail table per call: CollectDeltaSql rebuilds the flat lists,
 * which are then cut into one array per row. The lists start afresh with each table while the
 * running numbers in DeltaRequest carry on, so calls that fill the same request must share one
 * state. Small helpers for checking rows, locking columns and cutting text complete the code.
 */
#include "change_capture.h"

#include "platform/data/memtable.h"
#include "platform/net/json_request.h"

namespace {

// Doubles each quote inside the text before adding the outer ones: O'Neil becomes 'O''Neil'.
QString quoted(const QString &s)
{
    QString out = s;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// "by_" counts anywhere in the name and in any case, so "standby_qty" is left out as well, while
// "picfile" must match exactly. Both inserts and updates use this test.
bool skippedByName(const QString &name)
{
    return name.contains(QLatin1String("by_"), Qt::CaseInsensitive) || name == QLatin1String("picfile");
}

bool readKey(const MemTable &table, int slot, int keyCol, qint64 *id)
{
    if (keyCol < 0 || table.slotIsNull(slot, keyCol))
        return false;
    const QVariant v = table.slotValue(slot, keyCol);
    bool ok = false;
    *id = v.toLongLong(&ok);
    if (!ok) {
        // Second try for a key that QVariant does not convert to an integer: its text is parsed
        // with scale 0 and the units become the id.
        const auto d = Decimal::parse(v.toString().trimmed(), 0);
        if (!d)
            return false;
        *id = d->units;
    }
    return true;
}

} // namespace

QString DeltaValueText(const MemTable &table, int slot, int col)
{
    const FieldType t = table.column(col).type;
    // Tested before the storage kind, so an empty cell gives the bare word null and never a quoted
    // text.
    if (table.slotIsNull(slot, col))
        return QStringLiteral("null");
    const QVariant v = table.slotValue(slot, col);
    switch (storageOf(t)) {
    case StorageKind::Text:
        return quoted(v.toString());
    case StorageKind::Date:
        return quoted(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case StorageKind::DateTime:
        // Time stamps keep their time of day: a date alone would drop it on every save.
        return quoted(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    case StorageKind::Time:
        return quoted(v.toTime().toString(QStringLiteral("hh:mm:ss")));
    case StorageKind::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case StorageKind::Bytes:
        // Binary content has no text form here. CollectDeltaSql leaves such columns out of updates
        // before it gets this far; an insert with a filled one writes null.
        return QStringLiteral("null");
    case StorageKind::Decimal:
        return v.value<Decimal>().toPlainString();
    case StorageKind::Float:
        // The shortest digits that read back as the same double, so 0.1 stays "0.1" without a tail
        // of rounding digits.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case StorageKind::Int:
        return QString::number(v.toLongLong());
    }
    return QStringLiteral("null");
}

bool CollectDeltaSql(const MemTable &table, const QString &keyField, DeltaLists &out, QString *error)
{
    // Cleared before the early return, so a table without changes reports zero counts and not the
    // rows of the table collected before it.
    out = DeltaLists();
    if (!table.hasChanges())
        return true;
    const int keyCol = table.findColumn(keyField);
    const int cols = table.columnCount();
    for (int slot : table.changedSlots()) {
        const RowState st = table.slotState(slot);
        if (st == RowState::Inserted) {
            QStringList names, values;
            // Column 0 is not written, here or in the update below.
            for (int c = 1; c < cols; ++c) {
                const ColumnDef &def = table.column(c);
                if (skippedByName(def.name))
                    continue;
                // A null column is missing from both names and values, which keeps the two lists
                // in step. TimeStamp columns are the exception and go out as null.
                if (table.slotIsNull(slot, c) && def.type != FieldType::TimeStamp)
                    continue;
                names << def.name;
                values << DeltaValueText(table, slot, c);
            }
            // Five texts per row, for example "qty,price", "5,2.50", "id=0", an empty text and
            // "id". AddDetailDeltaToJson cuts the list in steps of five, so the empty text must
            // stay and both places must change together.
            out.DeltaInsertList << names.join(QLatin1Char(',')) << values.join(QLatin1Char(','))
                                << keyField + QStringLiteral("=0") << QString() << keyField;
            ++out.DeltaInsertCount;
        } else if (st == RowState::Modified) {
            // Takes in the columns with a value whether or not they were changed; the original
            // value is consulted only for columns that are null now.
            QStringList sets;
            for (int c = 1; c < cols; ++c) {
                const ColumnDef &def = table.column(c);
                if (skippedByName(def.name))
                    continue;
                // Binary values never travel in this text form: writing them
                // as null would wipe the stored data on every save.
                if (storageOf(def.type) == StorageKind::Bytes)
                    continue;
                if (table.slotIsNull(slot, c) && def.type != FieldType::TimeStamp) {
                    // A value cleared by the user must reach the server as NULL;
                    // a column that was null all along stays out.
                    if (table.slotOriginal(slot, c).isNull())
                        continue;
                }
                sets << def.name + QLatin1Char('=') + DeltaValueText(table, slot, c);
            }
            qint64 id = 0;
            if (!readKey(table, slot, keyCol, &id)) {
                if (error)
                    *error = QStringLiteral("明细表缺少主键列：") + keyField;
                // Drops the rows collected so far, so the caller never holds part of a table after
                // a failure.
                out = DeltaLists();
                return false;
            }
            const QString keyEq = keyField + QLatin1Char('=') + QString::number(id);
            // Four texts per row, matching the steps of four in AddDetailDeltaToJson; the key
            // condition stands in the second and the fourth.
            out.DeltaEditList << sets.join(QLatin1Char(',')) << keyEq << keyField + QStringLiteral("=0")
                              << keyEq;
            ++out.DeltaEditCount;
        } else if (st == RowState::Deleted) {
            qint64 id = 0;
            // Deleted rows are identified by their stored key.
            const QVariant orig = keyCol >= 0 ? table.slotOriginal(slot, keyCol) : QVariant();
            bool ok = false;
            // An original value that does not convert sends the search on to the current one
            // through readKey. Without a key column both attempts fail and the collection ends
            // with the error.
            id = orig.toLongLong(&ok);
            if (!ok && !readKey(table, slot, keyCol, &id)) {
                if (error)
                    *error = QStringLiteral("明细表缺少主键列：") + keyField;
                out = DeltaLists();
                return false;
            }
            out.DeltaDeleteList << keyField + QLatin1Char('=') + QString::number(id);
            ++out.DeltaDeleteCount;
        }
    }
    return true;
}

bool AddDetailDeltaToJson(const MemTable &table, JsonRequest &request, int tableNo, const QString &tableName,
                          const QString &keyField, DeltaRequest &state, QString *error)
{
    // On failure nothing has been added to the request yet and the running numbers are unchanged.
    if (!CollectDeltaSql(table, keyField, state.lists, error))
        return false;
    const QString n = QString::number(tableNo);
    const DeltaLists &l = state.lists;
    request.addString(QStringLiteral("detailtbname") + n, tableName);
    request.addInt(QStringLiteral("insertcnt") + n, l.DeltaInsertCount);
    // The row numbers run on across tables. With two inserts in table 1 and one in table 2,
    // "insertcnt1" is 2 and "insertcnt2" is 1, while the rows are "insertdata0", "insertdata1" and
    // "insertdata2"; the counts tell which belong to which table. The second row of a table is the
    // slice from 5 to 9.
    for (int i = 0; i < l.DeltaInsertCount; ++i)
        request.addStringArray(QStringLiteral("insertdata") + QString::number(state.InsertDataNo++),
                               l.DeltaInsertList.mid(i * 5, 5));
    request.addInt(QStringLiteral("editcnt") + n, l.DeltaEditCount);
    for (int i = 0; i < l.DeltaEditCount; ++i)
        request.addStringArray(QStringLiteral("editdata") + QString::number(state.EditDataNo++),
                               l.DeltaEditList.mid(i * 4, 4));
    request.addInt(QStringLiteral("delcnt") + n, l.DeltaDeleteCount);
    for (int i = 0; i < l.DeltaDeleteCount; ++i)
        request.addStringArray(QStringLiteral("deldata") + QString::number(state.DelDataNo++),
                               l.DeltaDeleteList.mid(i, 1));
    return true;
}

void ResetDeltaCounters(DeltaRequest &state)
{
    state = DeltaRequest();
}

QString CheckEmptyDetailRows(const MemTable &table, const QString &title, const QString &column)
{
    const int col = table.findColumn(column);
    // An unknown column gives the same empty result as a table with no empty rows.
    if (col < 0)
        return QString();
    for (int row = 0; row < table.recordCount(); ++row) {
        if (table.text(row, col).isEmpty())
            return title + QStringLiteral("：第(") + QString::number(row + 1) + QStringLiteral(")行为空，请删除！");
    }
    return QString();
}

void SetFieldsReadOnly(MemTable &table, bool readOnly)
{
    for (int c = 0; c < table.columnCount(); ++c)
        table.setColumnReadOnly(c, readOnly);
}

QString SubStr(const QString &text, int start, int count)
{
    if (start > text.size() || count < 1)
        return QString();
    // Raising the start does not shorten the count: SubStr("abcd", -1, 2) gives "ab".
    if (start < 1)
        start = 1;
    return text.mid(start - 1, count);
}

QString DropLastChar(const QString &text)
{
    // An empty text asks for -1 characters and a single character for 0; SubStr answers both with
    // an empty text.
    return SubStr(text, 1, text.size() - 1);
}
