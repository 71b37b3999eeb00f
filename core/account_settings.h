#pragma once
// Settings of the signed-in account set: rows of "xt_accountset" with
// "typeflag" 0, read after every sign-in. Plain process values, written by
// the session start while the main window waits, read by every window.
#include <QString>

class HttpClient;
class MemTable;

inline bool CfgPrintPreview = false;    // "printpreview": reports preview first
inline QString CfgSoftName;             // "softname": main window caption
inline bool CfgDefaultPrint = false;    // "defaultprint": shipment editor prints after save
inline bool CfgUseAccountName = false;  // "useaccountname": report titles start with the account set
inline int CfgPrintPicFlag = 0;         // "printpicflag": 1 reports fetch pictures
inline int CfgZdytxDay = 0;             // reminder days ahead: custom reminders
inline int CfgSkfpDay = 0;              // receiving-side invoices
inline int CfgFkfpDay = 0;              // paying-side invoices
inline int CfgHtjzDay = 0;              // contract end dates
inline int CfgYgsrDay = 0;              // staff birthdays
inline int CfgQueryTab = 0;             // filter page shown first in the contract list
inline int CfgSkjhDay = 0;              // collection plans
inline int CfgFkjhDay = 0;              // payment plans
inline int CfgZxqkDay = 0;              // execution records
inline int CfgZbdqDay = 0;              // warranty expiry
inline int CfgPointQty = 2;             // decimals of quantities
inline int CfgPointPrice = 2;
inline int CfgPointAmt = 2;
inline int CfgPointRatio = 2;
inline int CfgPointTaxRate = 2;
inline int CfgCommaQty = 1;             // thousands separator on (1)
inline int CfgCommaPrice = 1;
inline int CfgCommaAmt = 1;
inline int CfgGroupLinkCode1 = 0;       // contract list groups by the linked master contract
inline int CfgPactSortFlag = 0;         // order of the contract list (0 to 3)
inline int CfgPactPassFlag = 0;         // contract approval on (1)

// One known key: its setting and the value it takes by default, which is
// also what a value that is not a whole number falls back to.
struct AccountSettingKey {
    enum class Kind { Flag, Number, Text };
    const char *key;
    Kind kind;
    int defaultValue;
};
// The 26 known keys in the order they are compared.
const AccountSettingKey *AccountSettingKeys(int *count);

// Every setting back to its default.
void ResetAccountSettings();
// A whole number as the settings store it: blanks around it and a sign
// allowed, decimal digits only, within 32 bits.
bool ParseSettingNumber(const QString &text, int *value);
// Sets the setting of one row. Unknown keys (exact comparison) are ignored.
// A value that is not a whole number sets the key's default and gives false;
// the other rows are still read.
bool ApplyAccountSetting(const QString &key, const QString &value);
// Reads the rows ("cfgkey", "cfgvalues") from the first to the last onto
// the current settings. Returns the keys whose value was not a whole number.
QStringList ApplyAccountSettingRows(MemTable &table);

struct AccountSettingsLoad {
    bool answered = false;     // the server sent the rows
    QStringList badKeys;       // keys whose value fell back to the default
};
// Reads "xt_accountset" of the signed-in account set. On an answer every
// setting starts from its default, so a key the account set lacks never
// keeps another account set's value. Without an answer the settings stay
// as they are, unless the account set changed since the last load: then
// they go back to the defaults.
AccountSettingsLoad LoadAccountSettingsFromServer(HttpClient &client);
