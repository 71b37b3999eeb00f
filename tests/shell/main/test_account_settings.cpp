/*
 * Checks how account settings and default dictionary values get from table rows into global
 * variables. Rows are either passed straight to the parser or queued as replies on a fake HTTP
 * server that a client then queries. The globals outlive a test, so they are reset before each
 * one. Where a server is used, the session must point at it and the reply must be queued before
 * the load is called. The tests then compare the globals and, in places, the exact request that
 * was sent.
 */
#include "core/account_settings.h"
#include "core/default_dict_values.h"
#include "core/globals.h"
#include "platform/data/memtable.h"
#include "platform/net/http_client.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QTest>

namespace {

// One row per pair, in the order given and with repeated keys kept. The tests rely on that order,
// since a later row may override an earlier one.
MemTable settingsRows(const QList<QPair<QString, QString>> &rows)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("cfgkey"), FieldType::WideString, 50),
                  ColumnDef(QStringLiteral("cfgvalues"), FieldType::WideString, 200)});
    for (const auto &r : rows) {
        t.append();
        t.field(u"cfgkey").setString(r.first);
        t.field(u"cfgvalues").setString(r.second);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

// A null name gives a table that has its columns but no row, which is how a dictionary without a
// default is played. The test is isNull, so an empty but non-null name would still add a row.
MemTable dictRow(const QString &keyColumn, const QString &name, int id)
{
    MemTable t;
    t.setColumns({ColumnDef(QStringLiteral("name"), FieldType::WideString, 50),
                  ColumnDef(keyColumn, FieldType::Int32)});
    if (!name.isNull()) {
        t.append();
        t.field(u"name").setString(name);
        t.field(keyColumn).setInteger(id);
        t.post();
    }
    t.mergeChangeLog();
    return t;
}

// Lets a data-driven test read a setting by its key. The tables are static but hold addresses, so
// each call sees the current value of the global. Flags come back as 1 or 0, and a key in neither
// table gives -999, which no row here expects, so a mistyped key fails the comparison.
int settingByKey(const QString &key)
{
    static const QHash<QString, int *> ints = {
        {"point_qty", &CfgPointQty},       {"point_amt", &CfgPointAmt},     {"comma_qty", &CfgCommaQty},
        {"pactpassflag", &CfgPactPassFlag}, {"htjz_day", &CfgHtjzDay},       {"querytab", &CfgQueryTab},
        {"zbdq_day", &CfgZbdqDay},         {"point_taxrate", &CfgPointTaxRate}, {"pactsortflag", &CfgPactSortFlag}};
    static const QHash<QString, bool *> flags = {{"printpreview", &CfgPrintPreview},
                                                 {"defaultprint", &CfgDefaultPrint},
                                                 {"useaccountname", &CfgUseAccountName}};
    // The contains check has to come first: value() on a missing key returns a null pointer, which
    // would then be dereferenced.
    if (ints.contains(key))
        return *ints.value(key);
    if (flags.contains(key))
        return *flags.value(key) ? 1 : 0;
    return -999;
}

} // namespace

class TestAccountSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // settings left by the one before it.
    void init() { ResetAccountSettings(); }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        // Looked at only in rows where ok is true; the 0 in the failing rows is a filler.
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "4" << true << 4;
        QTest::newRow("blanks around") << " 7 " << true << 7;
        QTest::newRow("negative") << "-3" << true << -3;
        QTest::newRow("plus sign") << "+5" << true << 5;
        QTest::newRow("letter") << "x" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("decimal") << "2.5" << false << 0;
        QTest::newRow("trailing text") << "12abc" << false << 0;
        QTest::newRow("hex") << "0x10" << false << 0;
        // Larger than 2147483647, the highest 32-bit int, so it must be refused rather than
        // wrapped or cut.
        QTest::newRow("too big") << "99999999999" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int v = 0;
        QCOMPARE(ParseSettingNumber(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
    }

    // A value that is not a whole number takes the key's fallback; the
    // rows after it are still read.
    void badValuesFallBack_data()
    {
        QTest::addColumn<QString>("key");
        // Differs from the expected value in each row, so a setting that merely kept its earlier
        // value would fail. For point_amt, 5 is applied first and the bad value must bring it to
        // 2.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("expected");
        QTest::newRow("amount decimals") << "point_amt" << 5 << 2;
        QTest::newRow("quantity separator") << "comma_qty" << 0 << 1;
        QTest::newRow("approval") << "pactpassflag" << 1 << 0;
        QTest::newRow("contract end days") << "htjz_day" << 30 << 0;
        QTest::newRow("filter page") << "querytab" << 2 << 0;
        QTest::newRow("preview flag") << "printpreview" << 1 << 0;
    }
    void badValuesFallBack()
    {
        QFETCH(QString, key);
        QFETCH(int, before);
        QFETCH(int, expected);
        ApplyAccountSetting(key, QString::number(before)); // a previous load
        // The bad row stands first on purpose: point_qty and softname can only arrive if reading
        // goes on after it.
        MemTable rows = settingsRows({{key, "x"}, {"point_qty", "4"}, {"softname", "合同台账"}});
        const QStringList bad = ApplyAccountSettingRows(rows);
        // The returned list names the keys whose values could not be read, so the two good rows
        // must not appear in it.
        QCOMPARE(bad, QStringList{key});
        QCOMPARE(settingByKey(key), expected);
        QCOMPARE(CfgPointQty, 4);
        QCOMPARE(CfgSoftName, QStringLiteral("合同台账"));
    }

    void keysAreExact()
    {
        // Rows with a key that matches no setting are skipped without being reported: "unknown"
        // carries the non-numeric "x", yet the list of bad keys stays empty.
        MemTable rows = settingsRows({{"Point_Amt", "5"}, {"point_amt ", "6"}, {"unknown", "x"}, {"point_amt", "3"}});
        QVERIFY(ApplyAccountSettingRows(rows).isEmpty());
        QCOMPARE(CfgPointAmt, 3);
    }

    // Text is stored with its blanks, unlike numbers, where " 7 " is read as 7.
    void softnameKeptAsStored()
    {
        MemTable rows = settingsRows({{"softname", "  合同台账  "}});
        ApplyAccountSettingRows(rows);
        QCOMPARE(CfgSoftName, QStringLiteral("  合同台账  "));
    }

    // The rows come "accountsetid desc": of two rows with one key the later
    // (lower accountsetid) wins, exactly as sent.
    void laterRowWinsAndRequestIsExact()
    {
        FakeServer server;
        // The 3 is the account set id and must come back as accountid in the request checked
        // below.
        TestSession session(server.url(), 3, 9);
        server.replyData("AA_GetPackData/", settingsRows({{"softname", "五号"}, {"softname", "三号"}}));
        HttpClient client;
        const AccountSettingsLoad load = LoadAccountSettingsFromServer(client);
        QVERIFY(load.answered);
        QCOMPARE(CfgSoftName, QStringLiteral("三号"));
        const FakeRequest r = server.lastRequest();
        // List comparison includes order, so adding, dropping or moving a request field fails
        // here.
        QCOMPARE(r.keys(), (QStringList{"loginflag", "accountid", "opid", "flag", "tablename", "fldname", "sort",
                                        "curpage", "condition"}));
        QCOMPARE(r.text("tablename"), QStringLiteral("xt_accountset a"));
        QCOMPARE(r.text("fldname"), QStringLiteral("cfgkey,cfgvalues"));
        QCOMPARE(r.text("sort"), QStringLiteral("accountsetid desc"));
        QCOMPARE(r.text("condition"), QStringLiteral("typeflag=0"));
        QCOMPARE(r.text("accountid"), QStringLiteral("3"));
    }

    // A key the newly chosen account set lacks must not keep the value of
    // the account set signed in before.
    void settingsStartFromDefaultsForEachLoad()
    {
        FakeServer server;
        TestSession session(server.url(), 1, 1);
        HttpClient client;
        // Account set 1 gives four settings values other than their defaults, so that each one
        // left over after the next load would show.
        server.replyData("AA_GetPackData/", settingsRows({{"point_amt", "4"}, {"pactpassflag", "1"},
                                                          {"htjz_day", "30"}, {"softname", "甲账套"}}));
        LoadAccountSettingsFromServer(client);
        QCOMPARE(CfgPointAmt, 4);
        QCOMPARE(CfgPactPassFlag, 1);

        // Switches the account set within the running session. init() does not run between the two
        // loads, so the return to defaults has to come from the load itself.
        EditSession().AccountId = 2;
        server.replyData("AA_GetPackData/", settingsRows({{"point_qty", "3"}}));
        LoadAccountSettingsFromServer(client);
        QCOMPARE(CfgPointQty, 3);
        // Absent from the second reply, so it goes from 4 back to 2, the same value a bad number
        // falls back to.
        QCOMPARE(CfgPointAmt, 2);
        QCOMPARE(CfgPactPassFlag, 0);
        QCOMPARE(CfgHtjzDay, 0);
        QCOMPARE(CfgSoftName, QString());
    }

    // No answer: the same account set keeps its settings (an unlock during a
    // short outage keeps approval on); another account set gets the defaults.
    void failedRequestKeepsOnlyTheSameAccountSet()
    {
        FakeServer server;
        TestSession session(server.url(), 5, 1);
        HttpClient client;
        // Bounds the wait for a reply, so a request that gets none cannot hold up the test run.
        client.setResponseTimeout(2000);
        server.replyData("AA_GetPackData/", settingsRows({{"pactpassflag", "1"}, {"point_amt", "3"}}));
        LoadAccountSettingsFromServer(client);
        QCOMPARE(CfgPactPassFlag, 1);

        // An HTML error page counts as no answer. The account set is still 5, so the values 1 and
        // 3 from the first load stay.
        server.reply("AA_GetPackData/", FakeReply::html500());
        QVERIFY(!LoadAccountSettingsFromServer(client).answered);
        QCOMPARE(CfgPactPassFlag, 1);
        QCOMPARE(CfgPointAmt, 3);

        // Now the values in memory belong to account set 5 while the session is on 6, so a failed
        // load must drop them for the defaults 0 and 2.
        EditSession().AccountId = 6;
        server.reply("AA_GetPackData/", FakeReply::close());
        QVERIFY(!LoadAccountSettingsFromServer(client).answered);
        QCOMPARE(CfgPactPassFlag, 0);
        QCOMPARE(CfgPointAmt, 2);
    }

    void defaultDictionaryValues()
    {
        FakeServer server;
        TestSession session(server.url(), 1, 1);
        int count = 0;
        // Each entry points at the global name and id it fills, so writing through the entries
        // changes the globals checked further down.
        const DefaultDictEntry *e = DefaultDictEntries(&count);
        QCOMPARE(count, 11);
        // Marks each entry with an old name and id 77, which makes an entry that was cleared
        // distinguishable from one that was never touched.
        for (int i = 0; i < count; ++i) {
            *e[i].name = QStringLiteral("旧值");
            *e[i].id = 77;
        }
        // dictionary 3 has no default row in use; dictionary 5 fails
        for (int i = 0; i < 4; ++i)
            server.replyData("AA_GetPackData/",
                             dictRow(QLatin1String(e[i].keyColumn), i == 2 ? QString() : QStringLiteral("默认%1").arg(i),
                                     10 + i));
        server.reply("AA_GetPackData/", FakeReply::html500());
        HttpClient client;
        // Replies are used in order, one per dictionary. The third is counted although it has no
        // row, since it was answered; the fifth fails, which leaves 4.
        QCOMPARE(ReadDefaultDictValues(client), 4);
        QCOMPARE(DefaultChargeCurrencyName, QStringLiteral("默认0"));
        QCOMPARE(DefaultChargeCurrencyId, 10);
        QCOMPARE(DefaultChargeTypeId, 11);
        // An answer without a row clears the entry to a null name and id 0 instead of keeping the
        // old pair.
        QCOMPARE(DefaultChargeModeName, QString());
        QCOMPARE(DefaultChargeModeId, 0);
        QCOMPARE(DefaultFreightId, 13);
        // The failed dictionary and those after it keep what they had.
        QCOMPARE(DefaultDepositName, QStringLiteral("旧值"));
        QCOMPARE(DefaultAdviceId, 77);

        const QList<FakeRequest> reqs = server.requests("AA_GetPackData/");
        // Five requests for eleven entries: reading stops at the first failure.
        QCOMPARE(reqs.size(), 5);
        QCOMPARE(reqs[0].text("tablename"), QStringLiteral("aa_chargecurrency a"));
        QCOMPARE(reqs[0].text("fldname"), QStringLiteral("top 1 name,chargecurrencyid"));
        // The condition holds defaultflag at 1, so the sort comes down to name, and that decides
        // which row "top 1" picks.
        QCOMPARE(reqs[0].text("sort"), QStringLiteral("defaultflag asc,name asc"));
        QCOMPARE(reqs[0].text("condition"), QStringLiteral("defaultflag=1 and useflag=0"));
        QCOMPARE(reqs[4].text("tablename"), QStringLiteral("aa_deposit a"));
    }
};

QTEST_GUILESS_MAIN(TestAccountSettings)
#include "test_account_settings.moc"
