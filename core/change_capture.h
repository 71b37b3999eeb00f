#pragma once
// Change capture for master-detail saves: the pending changes of a detail
// table become SQL fragments in "DetailDelta" members of one request.
//
// The lists and running numbers belong to one request (DeltaRequest), not to
// the process, so two saves can never mix their rows; the caller resets them
// when its request is done, whatever the outcome (ResetDeltaCounters).
#include <QString>
#include <QStringList>

class MemTable;
class JsonRequest;

struct DeltaLists {
    QStringList DeltaInsertList;  // five texts per inserted row
    QStringList DeltaEditList;    // four texts per modified row
    QStringList DeltaDeleteList;  // one text per deleted row
    int DeltaInsertCount = 0;
    int DeltaEditCount = 0;
    int DeltaDeleteCount = 0;
};

struct DeltaRequest {
    DeltaLists lists;             // of the table collected last
    int InsertDataNo = 0;         // running numbers across the tables of the request
    int EditDataNo = 0;
    int DelDataNo = 0;
};

// Fills `out` from the pending changes of `table`; the key column is named by
// `keyField`. Returns false (with `error`) when a modified or deleted row has
// no usable key, in which case the save must not be sent.
bool CollectDeltaSql(const MemTable &table, const QString &keyField, DeltaLists &out,
                     QString *error = nullptr);

// Collects `table` and adds its members ("detailtbname"+n, "insertcnt"+n,
// "insertdata"+k..., "editcnt"+n, "editdata"+k..., "delcnt"+n, "deldata"+k...)
// to `request`, continuing the running numbers of `state`.
bool AddDetailDeltaToJson(const MemTable &table, JsonRequest &request, int tableNo,
                          const QString &tableName, const QString &keyField, DeltaRequest &state,
                          QString *error = nullptr);

void ResetDeltaCounters(DeltaRequest &state);

// Empty when every row has a value in `column`; else
// title + "：第(" + row + ")行为空，请删除！" for the first empty row.
QString CheckEmptyDetailRows(const MemTable &table, const QString &title, const QString &column);

// Sets the read-only flag of every column.
void SetFieldsReadOnly(MemTable &table, bool readOnly);

// Part of `text` from the 1-based position `start`, at most `count` characters.
QString SubStr(const QString &text, int start, int count);
// `text` without its last character.
QString DropLastChar(const QString &text);

// The SQL value text of one cell as the change capture writes it.
QString DeltaValueText(const MemTable &table, int slot, int col);
