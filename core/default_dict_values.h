#pragma once
// The default row (name and key) of eleven system dictionaries, the initial
// choices of the contract and follow-up editors. Read once at the first
// session start of the process and again after the dictionary window closes.
#include <QString>

class HttpClient;

inline QString DefaultChargeCurrencyName;
inline int DefaultChargeCurrencyId = 0;
inline QString DefaultChargeTypeName;
inline int DefaultChargeTypeId = 0;
inline QString DefaultChargeModeName;
inline int DefaultChargeModeId = 0;
inline QString DefaultFreightName;
inline int DefaultFreightId = 0;
inline QString DefaultDepositName;
inline int DefaultDepositId = 0;
inline QString DefaultPaymentName;
inline int DefaultPaymentId = 0;
inline QString DefaultExecNodeName;
inline int DefaultExecNodeId = 0;
inline QString DefaultCollectionsNodeName;
inline int DefaultCollectionsNodeId = 0;
inline QString DefaultExecAbnormalName;
inline int DefaultExecAbnormalId = 0;
inline QString DefaultInvoiceName;
inline int DefaultInvoiceId = 0;
inline QString DefaultAdviceName;
inline int DefaultAdviceId = 0;

struct DefaultDictEntry {
    const char *table;      // "aa_chargecurrency"
    const char *keyColumn;  // "chargecurrencyid"
    QString *name;
    int *id;
};
// The eleven dictionaries in the order they are read.
const DefaultDictEntry *DefaultDictEntries(int *count);

// Reads the default row of each dictionary in order ("defaultflag=1 and
// useflag=0", the name that sorts first). A dictionary without such a row
// gives an empty name and 0. A failed request ends the reading there: the
// dictionaries after it keep their values. Returns how many were read.
int ReadDefaultDictValues(HttpClient &client);
