/*
 * Fills the process-wide default choices by asking the server for one row per dictionary, driven
 * by a fixed table that ties each server table and key column to the two globals receiving the
 * result. ReadDefaultDictValues walks that table in order, one query per entry, and writes
 * straight through the pointers, so the order of the entries also decides which globals a partial
 * read has already renewed. DefaultDictEntries hands out the same table read-only.
 */
#include "core/default_dict_values.h"

#include "core/generic_senders.h"
#include "platform/data/memtable.h"

namespace {

const DefaultDictEntry kEntries[] = {
    {"aa_chargecurrency", "chargecurrencyid", &DefaultChargeCurrencyName, &DefaultChargeCurrencyId},
    {"aa_chargetype", "chargetypeid", &DefaultChargeTypeName, &DefaultChargeTypeId},
    {"aa_chargemode", "chargemodeid", &DefaultChargeModeName, &DefaultChargeModeId},
    {"aa_freight", "freightid", &DefaultFreightName, &DefaultFreightId},
    {"aa_deposit", "depositid", &DefaultDepositName, &DefaultDepositId},
    {"aa_payment", "paymentid", &DefaultPaymentName, &DefaultPaymentId},
    {"aa_execnode", "execnodeid", &DefaultExecNodeName, &DefaultExecNodeId},
    {"aa_collectionsnode", "collectionsnodeid", &DefaultCollectionsNodeName, &DefaultCollectionsNodeId},
    {"aa_execabnormal", "execabnormalid", &DefaultExecAbnormalName, &DefaultExecAbnormalId},
    {"aa_invoice", "invoiceid", &DefaultInvoiceName, &DefaultInvoiceId},
    {"aa_advice", "adviceid", &DefaultAdviceName, &DefaultAdviceId},
};
constexpr int kCount = int(sizeof(kEntries) / sizeof(kEntries[0]));

} // namespace

const DefaultDictEntry *DefaultDictEntries(int *count)
{
    if (count)
        *count = kCount;
    return kEntries;
}

int ReadDefaultDictValues(HttpClient &client)
{
    MemTable table;
    for (int i = 0; i < kCount; ++i) {
        const DefaultDictEntry &e = kEntries[i];
        const QString key = QLatin1String(e.keyColumn);
        // The condition pins defaultflag to 1, so the first sort key is constant and the name
        // alone picks the row. Returning i gives the number finished: a failure at aa_freight,
        // index 3, returns 3.
        if (!SrvGetPackData(table, client, 0, QLatin1String(e.table) + QStringLiteral(" a"),
                            QStringLiteral("top 1 name,") + key, QStringLiteral("defaultflag asc,name asc"), 1,
                            QStringLiteral("defaultflag=1 and useflag=0")))
            return i;
        // The table stays open on this path; the next SrvGetPackData closes it before loading.
        if (table.recordCount() == 0) {
            e.name->clear();
            *e.id = 0;
            continue;
        }
        const int nameCol = table.findColumn(u"name");
        const int keyCol = table.findColumn(key);
        if (nameCol < 0 || keyCol < 0)
            return i; // an answer without the asked columns: stop as on a failure
        *e.name = table.text(0, nameCol);
        *e.id = table.value(0, keyCol).toInt();
        table.close();
    }
    return kCount;
}
