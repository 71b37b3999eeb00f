/*
 * Turns the key/value rows of one account set into the process-wide Cfg variables. A single table
 * of known keys drives this: the index of an entry also selects the variable to write, so
 * resetting and applying walk the same table. A load queries the server, puts every setting back
 * to its default and then applies the rows in order, so the last of several rows with the same key
 * wins. The account id remembered from the last load decides whether a load without an answer may
 * leave the settings alone.
 */
#include "core/account_settings.h"

#include "core/generic_senders.h"
#include "core/globals.h"
#include "platform/data/memtable.h"

#include <QStringList>
#include <atomic>

namespace {

using K = AccountSettingKey::Kind;

// The position of an entry ties it to its variable, so inserting or moving one here means changing
// the case numbers in flagTarget and the array in numberTarget as well.
const AccountSettingKey kKeys[] = {
    {"printpreview", K::Flag, 0},
    {"softname", K::Text, 0},
    {"defaultprint", K::Flag, 0},
    {"useaccountname", K::Flag, 0},
    {"printpicflag", K::Number, 0},
    {"zdytx_day", K::Number, 0},
    {"skfp_day", K::Number, 0},
    {"fkfp_day", K::Number, 0},
    {"htjz_day", K::Number, 0},
    {"ygsr_day", K::Number, 0},
    {"querytab", K::Number, 0},
    {"skjh_day", K::Number, 0},
    {"fkjh_day", K::Number, 0},
    {"zxqk_day", K::Number, 0},
    {"zbdq_day", K::Number, 0},
    {"point_qty", K::Number, 2},
    {"point_price", K::Number, 2},
    {"point_amt", K::Number, 2},
    {"point_ratio", K::Number, 2},
    {"point_taxrate", K::Number, 2},
    {"comma_qty", K::Number, 1},
    {"comma_price", K::Number, 1},
    {"comma_amt", K::Number, 1},
    {"group_linkcode_1", K::Number, 0},
    {"pactsortflag", K::Number, 0},
    {"pactpassflag", K::Number, 0},
};
constexpr int kKeyCount = int(sizeof(kKeys) / sizeof(kKeys[0]));

// Targets in the order of kKeys (the text key has none here).
bool *flagTarget(int i)
{
    switch (i) {
    case 0: return &CfgPrintPreview;
    case 2: return &CfgDefaultPrint;
    case 3: return &CfgUseAccountName;
    default: return nullptr;
    }
}

int *numberTarget(int i)
{
    // The first four places are null because they belong to the three flags and the text key.
    // Surplus entries would not compile against kKeyCount, but missing ones would silently become
    // null and their keys would set nothing.
    static int *const targets[kKeyCount] = {
        nullptr, nullptr, nullptr, nullptr, &CfgPrintPicFlag, &CfgZdytxDay, &CfgSkfpDay, &CfgFkfpDay,
        &CfgHtjzDay, &CfgYgsrDay, &CfgQueryTab, &CfgSkjhDay, &CfgFkjhDay, &CfgZxqkDay, &CfgZbdqDay,
        &CfgPointQty, &CfgPointPrice, &CfgPointAmt, &CfgPointRatio, &CfgPointTaxRate, &CfgCommaQty,
        &CfgCommaPrice, &CfgCommaAmt, &CfgGroupLinkCode1, &CfgPactSortFlag, &CfgPactPassFlag};
    return i >= 0 && i < kKeyCount ? targets[i] : nullptr;
}

// The account set whose settings were loaded last (-1 none yet).
std::atomic<int> g_loadedAccount{-1};

} // namespace

const AccountSettingKey *AccountSettingKeys(int *count)
{
    if (count)
        *count = kKeyCount;
    return kKeys;
}

void ResetAccountSettings()
{
    for (int i = 0; i < kKeyCount; ++i) {
        // The text key at index 1 has neither target, so it passes both tests untouched and is
        // cleared after the loop.
        if (bool *b = flagTarget(i))
            *b = kKeys[i].defaultValue != 0;
        else if (int *n = numberTarget(i))
            *n = kKeys[i].defaultValue;
    }
    CfgSoftName.clear();
}

bool ParseSettingNumber(const QString &text, int *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // One sign at most is skipped: "+-5" fails in the digit loop, a lone "-" at the length test.
    int start = (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    if (start == t.size())
        return false;
    for (int i = start; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    bool ok = false;
    // Only the range is left to check here: "2147483648" passes the digit loop but does not fit an
    // int.
    const int v = t.toInt(&ok, 10);
    if (!ok)
        return false;
    if (value)
        *value = v;
    return true;
}

bool ApplyAccountSetting(const QString &key, const QString &value)
{
    for (int i = 0; i < kKeyCount; ++i) {
        if (key != QLatin1String(kKeys[i].key))
            continue;
        if (kKeys[i].kind == K::Text) {
            CfgSoftName = value;
            return true;
        }
        int v = 0;
        const bool ok = ParseSettingNumber(value, &v);
        if (!ok)
            v = kKeys[i].defaultValue;
        // A flag is on for every number but 0. After a failed parse v holds the default, so "abc"
        // for "point_qty" writes 2 and returns false.
        if (bool *b = flagTarget(i))
            *b = v != 0;
        else if (int *n = numberTarget(i))
            *n = v;
        return ok;
    }
    return true;
}

QStringList ApplyAccountSettingRows(MemTable &table)
{
    QStringList bad;
    if (!table.isOpen())
        return bad;
    const int key = table.findColumn(u"cfgkey");
    const int val = table.findColumn(u"cfgvalues");
    if (key < 0)
        return bad;
    for (int row = 0; row < table.recordCount(); ++row) {
        const QString k = table.text(row, key);
        // Without a "cfgvalues" column each row counts as an empty text: number and flag keys take
        // their default and are reported, while "softname" is emptied.
        if (!ApplyAccountSetting(k, val >= 0 ? table.text(row, val) : QString()))
            bad.append(k);
    }
    return bad;
}

AccountSettingsLoad LoadAccountSettingsFromServer(HttpClient &client)
{
    AccountSettingsLoad out;
    MemTable table;
    out.answered = SrvGetPackData(table, client, 0, QStringLiteral("xt_accountset a"),
                                  QStringLiteral("cfgkey,cfgvalues"), QStringLiteral("accountsetid desc"), 1,
                                  QStringLiteral("typeflag=0"));
    if (out.answered) {
        ResetAccountSettings();
        out.badKeys = ApplyAccountSettingRows(table);
        g_loadedAccount = RequestSession().AccountId;
    } else if (g_loadedAccount != RequestSession().AccountId) {
        // Also reached when the very first load gets no answer, for an id other than the initial
        // -1. Recording the id afterwards lets a further failed load for the same account set keep
        // what is there.
        ResetAccountSettings();
        g_loadedAccount = RequestSession().AccountId;
    }
    return out;
}
