/*
 * Runs an editor against scripted replies inside the test process. A test creates the fixture,
 * queues replies with noLabels and replyRows, and then calls showEditor; the replies have to be in
 * place first because the editor asks for them while it loads. After clickSave, requests() hands
 * back what was sent and withoutNow makes those bodies comparable. A table from viewRow serves as
 * a reply and as the pattern for noRows. The dictionary defaults are global, so one fixture should
 * live at a time.
 */
#pragma once
// What the follow-up editor tests share: a scripted server with a signed-in
// operator and the dictionary defaults, captured messages, rows of the
// follow-up views as the server sends them, and showing and saving an
// editor.
#include "core/default_dict_values.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "followups/followup_editor.h"
#include "platform/data/memtable.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include <QDateTime>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

struct FollowupsFixture {
    FakeServer server;
    TempAppDir app;
    TestSession session;
    ScopedMessageCapture messages;
    // These initialisers run before the constructor's body, so they hold the values from before
    // the test's own defaults are set; the destructor puts them back.
    int savedCurrency = DefaultChargeCurrencyId, savedType = DefaultChargeTypeId, savedInvoice = DefaultInvoiceId,
        savedNode = DefaultCollectionsNodeId;
    QString savedCurrencyName = DefaultChargeCurrencyName, savedTypeName = DefaultChargeTypeName,
            savedInvoiceName = DefaultInvoiceName, savedNodeName = DefaultCollectionsNodeName;

    FollowupsFixture() : session(server.url(), 1, 1)
    {
        EditSession().OpName = QStringLiteral("管理员");
        EditSession().OpRightName = QStringLiteral("系统管理员权限");
        // Texts already set are kept; just empty ones are filled.
        if (Session().WaitLoadingText.isEmpty())
            EditSession().WaitLoadingText = QStringLiteral("正在加载数据，请稍候......");
        if (Session().WaitSavingText.isEmpty())
            EditSession().WaitSavingText = QStringLiteral("正在保存数据，请稍候......");
        DefaultChargeCurrencyId = 3;
        DefaultChargeCurrencyName = QStringLiteral("人民币");
        DefaultChargeTypeId = 2;
        DefaultChargeTypeName = QStringLiteral("转账");
        DefaultInvoiceId = 4;
        DefaultInvoiceName = QStringLiteral("增值税专用发票");
        DefaultCollectionsNodeId = 5;
        DefaultCollectionsNodeName = QStringLiteral("验收");
    }
    ~FollowupsFixture()
    {
        DefaultChargeCurrencyId = savedCurrency;
        DefaultChargeTypeId = savedType;
        DefaultInvoiceId = savedInvoice;
        DefaultCollectionsNodeId = savedNode;
        DefaultChargeCurrencyName = savedCurrencyName;
        DefaultChargeTypeName = savedTypeName;
        DefaultInvoiceName = savedInvoiceName;
        DefaultCollectionsNodeName = savedNodeName;
    }

    // The label layout request of the next editor gets no rows.
    void noLabels()
    {
        // Matched by the table name in the body, so this reply is not used up by the load of the
        // editor's rows, which calls the same method.
        server.replyWhen(QStringLiteral("AA_GetPackData/"), "aa_stafflvcfg", FakeReply::json({{"msg", ""}}));
    }
    void replyRows(const MemTable &rows)
    {
        server.replyData(QStringLiteral("AA_GetPackData/"), rows);
    }
    // Requests of a method other than the label layouts'.
    QList<FakeRequest> requests(const QString &method) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest &r : server.requests(method))
            if (!r.body.contains("aa_stafflvcfg"))
                out << r;
        return out;
    }
};

// A row of a follow-up view; column types follow the names.
inline MemTable viewRow(const QList<QPair<QString, QVariant>> &values)
{
    std::vector<ColumnDef> cols;
    for (const auto &v : values) {
        const QString &n = v.first;
        // The first match decides, and a name that fits nothing stays text: "pactid" becomes a
        // whole number, "totalamt" a currency amount, "linkman" text. The chain that fills the
        // values below has to follow the same names.
        FieldType t = FieldType::WideString;
        if (n == u"billdate")
            t = FieldType::Date;
        else if (n == u"updatetime" || n == u"opdate")
            t = FieldType::DateTime;
        else if (n.endsWith(u"amt"))
            t = FieldType::Currency;
        else if (n.endsWith(u"id") || n == u"useflag" || n == u"billtype" || n == u"billsource")
            t = FieldType::Int32;
        cols.emplace_back(n, t, t == FieldType::WideString ? 500 : 0);
    }
    MemTable table;
    table.setColumns(cols);
    table.append();
    for (const auto &v : values) {
        // Dates and amounts are given as text and converted here: "2026-06-15" for a date, the
        // same with a time for date and time. An amount must be a valid decimal number.
        if (v.first == u"billdate")
            table.field(v.first).setValue(QDate::fromString(v.second.toString(), Qt::ISODate));
        else if (v.first == u"updatetime" || v.first == u"opdate")
            table.field(v.first).setValue(QDateTime::fromString(v.second.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        else if (v.first.endsWith(u"amt"))
            table.field(v.first).setDecimal(*Decimal::parse(v.second.toString()));
        else
            table.field(v.first).setValue(v.second);
    }
    table.post();
    // Merging the change log makes the row count as loaded, not as a pending insert.
    table.mergeChangeLog();
    table.first();
    return table;
}

// The same columns without rows (a load that finds nothing).
inline MemTable noRows(const MemTable &shape)
{
    MemTable t;
    t.copyStructureFrom(shape);
    t.open();
    return t;
}

// "now" of a request body as NOW.
inline QString withoutNow(QString text)
{
    // Matches a date with a time; a date alone, such as a bill date, stays and is still compared.
    static const QRegularExpression now(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    return text.replace(now, QStringLiteral("NOW"));
}

inline bool showEditor(forms::RecordEditor &ed)
{
    // The spy is set up before show() because the load may finish inside that call. Waiting then
    // would look for a second signal and run into the timeout, so the count is checked first.
    QSignalSpy loaded(&ed, &forms::RecordEditor::loadFinished);
    ed.show();
    return loaded.count() > 0 || loaded.wait(15000);
}

inline bool clickSave(forms::RecordEditor &ed, QPushButton *button)
{
    // As in showEditor, the spy precedes the click. The result says that saving ended, not that it
    // succeeded.
    QSignalSpy saved(&ed, &forms::RecordEditor::saveFinished);
    button->click();
    return saved.count() > 0 || saved.wait(15000);
}
