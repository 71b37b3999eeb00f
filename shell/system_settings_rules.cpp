/*
 * Corrects and checks rows of two tables, account settings and number rules, and sends their
 * changes to the server in one request. The row rules write straight into the given MemTable, so
 * they have to run before the save collects the changes. CheckSettingValues only reports the first
 * bad value, and SrvSaveSysCfg does not call it, so that is left to the caller. The save returns a
 * text in every case, where empty means saved.
 */
#include "shell/system_settings_rules.h"

#include "core/data_changes.h"
#include "core/account_settings.h"
#include "core/change_capture.h"
#include "core/error_log.h"
#include "core/messages.h"
#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "platform/net/json_request.h"
#include "platform/net/server_reply.h"


namespace {

// A column the table lacks reads as an empty text, so callers need no test of their own.
QString cellText(const MemTable &t, int row, QStringView column)
{
    const int c = t.findColumn(column);
    return c >= 0 ? t.text(row, c) : QString();
}

// The flag may be held as text or as a number: "1", "true" in upper or lower case and a number
// other than 0 count as set. A null cell or a missing column counts as not set.
bool cellBool(const MemTable &t, int row, QStringView column)
{
    const int c = t.findColumn(column);
    if (c < 0 || t.isNull(row, c))
        return false;
    const QVariant v = t.value(row, c);
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s == u"1" || s.compare(u"true", Qt::CaseInsensitive) == 0;
    }
    return v.toLongLong() != 0 || v.toBool();
}

// Writes a text only when it differs, so an untouched value is not marked changed.
void setText(MemTable &t, int row, QStringView column, const QString &value)
{
    // A null cell is written even when the new text is empty, because null and empty are kept
    // apart here.
    const int c = t.findColumn(column);
    if (c >= 0 && (t.isNull(row, c) || t.text(row, c) != value))
        t.setValue(row, c, value);
}

// Keys are compared exactly, including case; nullptr makes CheckSettingValues skip the row.
const AccountSettingKey *knownKey(const QString &key)
{
    int count = 0;
    const AccountSettingKey *keys = AccountSettingKeys(&count);
    for (int i = 0; i < count; ++i)
        if (key == QLatin1String(keys[i].key))
            return &keys[i];
    return nullptr;
}

} // namespace

const QStringList &CodeTypeChoices()
{
    static const QStringList c = {QStringLiteral("年"), QStringLiteral("年月"), QStringLiteral("月年"),
                                  QStringLiteral("年月日"), QStringLiteral("月日年"), QStringLiteral("自定义")};
    return c;
}

const QStringList &SeparatorChoices()
{
    static const QStringList c = {QString(), QStringLiteral("-"), QStringLiteral(".")};
    return c;
}

const QStringList &StartNoChoices()
{
    static const QStringList c = {QStringLiteral("01"),     QStringLiteral("001"),     QStringLiteral("0001"),
                                  QStringLiteral("00001"),  QStringLiteral("000001"),  QStringLiteral("0000001"),
                                  QStringLiteral("00000001")};
    return c;
}

QString NormalizeCodeType(const QString &codeType)
{
    return CodeTypeChoices().contains(codeType) ? codeType : QStringLiteral("自定义");
}

QString NormalizeStartNo(const QString &startNo)
{
    return StartNoChoices().contains(startNo) ? startNo : QStringLiteral("0001");
}

// With prefix "XS", type "年月", separator "-", start number "0001" and a day in March 2024 the
// result is "XS-2024-03-0001"; without dateSeparator it is "XS-202403-0001". The flag affects only
// the inside of the date, not the separators around it.
QString NumberRuleExample(const QString &billMark, const QString &codeType, const QString &separator,
                          const QString &startNo, bool dateSeparator, const QDate &today)
{
    const QString s = dateSeparator ? separator : QString();
    const QString yyyy = today.toString(QStringLiteral("yyyy"));
    const QString mm = today.toString(QStringLiteral("MM"));
    const QString dd = today.toString(QStringLiteral("dd"));
    QString date;
    if (codeType == u"年")
        date = yyyy;
    else if (codeType == u"年月")
        date = yyyy + s + mm;
    else if (codeType == u"月年")
        date = mm + s + yyyy;
    else if (codeType == u"年月日")
        date = yyyy + s + mm + s + dd;
    else if (codeType == u"月日年")
        date = mm + s + dd + s + yyyy;
    // Without a date part only one separator is placed, giving "XS-0001" and not "XS--0001".
    if (date.isEmpty())
        return billMark + separator + startNo;
    return billMark + separator + date + separator + startNo;
}

// Only a row whose remark equals YesNoRemark exactly is touched. An empty value, "2" and " 1" all
// become "1", so a cleared cell ends up as yes.
bool ApplyYesNoRule(MemTable &settings, int row)
{
    if (row < 0 || row >= settings.recordCount() || cellText(settings, row, u"remark") != YesNoRemark)
        return false;
    const QString v = cellText(settings, row, u"cfgvalues");
    if (v == u"0" || v == u"1")
        return false;
    // A missing value column was read as empty above, so it gets this far and must be stopped
    // before setValue.
    const int c = settings.findColumn(u"cfgvalues");
    if (c < 0)
        return false;
    settings.setValue(row, c, QStringLiteral("1"));
    return true;
}

// The example is built from the normalised texts, so it agrees with what the row now holds. As it
// also depends on the day, a row can change here although nobody edited it.
void ApplyNumberRule(MemTable &rules, int row, const QDate &today)
{
    if (row < 0 || row >= rules.recordCount())
        return;
    const QString codeType = NormalizeCodeType(cellText(rules, row, u"codetype"));
    const QString startNo = NormalizeStartNo(cellText(rules, row, u"startno"));
    setText(rules, row, u"codetype", codeType);
    setText(rules, row, u"startno", startNo);
    setText(rules, row, u"example",
            NumberRuleExample(cellText(rules, row, u"billmark"), codeType, cellText(rules, row, u"separator"),
                              startNo, cellBool(rules, row, u"dateseparator"), today));
}

SettingProblem CheckSettingValues(const MemTable &settings)
{
    SettingProblem p;
    const int keyCol = settings.findColumn(u"cfgkey");
    const int valueCol = settings.findColumn(u"cfgvalues");
    if (keyCol < 0 || valueCol < 0)
        return p;
    const int nameCol = settings.findColumn(u"name");
    for (int row = 0; row < settings.recordCount(); ++row) {
        const AccountSettingKey *key = knownKey(settings.text(row, keyCol));
        if (!key || key->kind == AccountSettingKey::Kind::Text)
            continue;
        const QString value = settings.text(row, valueCol);
        int number = 0;
        // Both tests count: a text that does not parse and a parsed negative such as -3 are
        // refused alike.
        if (ParseSettingNumber(value, &number) && number >= 0)
            continue;
        QString name = nameCol >= 0 ? settings.text(row, nameCol) : QString();
        if (name.isEmpty())
            name = settings.text(row, keyCol);
        p.row = row;
        p.message = QStringLiteral("【") + name + QStringLiteral("】的值“") + value
                    + QStringLiteral("”不是有效的数值，请输入不小于0的整数！");
        return p;
    }
    return p;
}

// The request passed in is overwritten, not extended. "tbcnt" has to agree with the two tables
// added below as numbers 0 and 1.
bool BuildSysCfgSaveRequest(const MemTable &settings, const MemTable &rules, JsonRequest &request, QString *error)
{
    request = ServerRequestHead();
    request.addString(QStringLiteral("modalflag"), QStringLiteral("100"));
    request.addString(QStringLiteral("billflag"), QStringLiteral("0"));
    request.addString(QStringLiteral("updateflag"), QStringLiteral("0"));
    request.addString(QStringLiteral("tbid"), QStringLiteral("0"));
    request.addString(QStringLiteral("masterpk"), QString());
    request.addString(QStringLiteral("masterfldname"), QString());
    request.addString(QStringLiteral("masterfldcontent"), QString());
    request.addString(QStringLiteral("passflag"), QStringLiteral("0"));
    request.addString(QStringLiteral("tbcnt"), QStringLiteral("2"));
    request.addString(QStringLiteral("picfilecnt"), QStringLiteral("0"));
    request.addString(QStringLiteral("billid"), QString());
    DeltaRequest delta;
    // A failure in the first table skips the second, so error keeps the first message. The request
    // is then incomplete and must not be sent.
    const bool ok =
        AddDetailDeltaToJson(settings, request, 0, QStringLiteral("xt_accountset"), QStringLiteral("accountsetid"),
                             delta, error)
        && AddDetailDeltaToJson(rules, request, 1, QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid"),
                                delta, error);
    ResetDeltaCounters(delta);
    return ok;
}

QString SrvSaveSysCfg(HttpClient &client, const MemTable &settings, const MemTable &rules)
{
    try {
        JsonRequest request;
        QString error;
        if (!BuildSysCfgSaveRequest(settings, rules, request, &error))
            return error.isEmpty() ? SysCfgSaveFailedText : error;
        const ServerReply reply = PostToServer(client, QStringLiteral("AA_EditBill/"), request);
        // found separates an answer without "msg" from one with an empty "msg"; only the latter
        // means saved. Without it a broken reply would look like success.
        bool found = false;
        const QString msg = reply.isValid() ? reply.text(u"msg", &found) : QString();
        if (found && msg.isEmpty())
            DataChanges::announce(QStringLiteral("xt_accountset"));
        return found ? LangText(msg) : SysCfgSaveFailedText;
    } catch (...) {
        LogCaughtException("saving the system settings");
        return SysCfgSaveFailedText;
    }
}
