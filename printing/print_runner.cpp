/*
 * Carries out one print run: PreparePrintJob gathers style, template, data sets and pictures into
 * a PrintJob, and OutputPrintJob designs, previews or prints it. Preparation shows no messages but
 * stores the failure in the job's error text, which the output step shows on the main thread. A
 * process-wide flag, held through PrintRunGuard, lets one run in at a time and has to be held
 * across both steps. PrintReportByCfg chains guard, preparation, output and count for callers that
 * can block.
 */
#include "printing/print_runner.h"

#include "printing/report_functions.h"

#include "core/account_settings.h"
#include "core/datamodule.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/server_request.h"
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"
#include "platform/report/report_designer.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_prepared.h"

#include <QFile>
#include <QLoggingCategory>
#include <atomic>

Q_LOGGING_CATEGORY(lcPrint, "printing")

const QString PrintBusyMessage = QStringLiteral("正在打印其他报表，请稍候再试！");

namespace {
std::atomic<bool> g_running{false};
const QString kFailed = QStringLiteral("打印失败：");
} // namespace

PrintJob::PrintJob() = default;
PrintJob::~PrintJob() = default;

PrintRunGuard::PrintRunGuard()
{
    bool expected = false;
    // Test and set happen as one step, so of two threads starting together just one gets the run.
    m_active = g_running.compare_exchange_strong(expected, true);
}

PrintRunGuard::~PrintRunGuard()
{
    // A refused guard must not clear the flag, or it would end the run of the guard that holds it.
    if (m_active)
        g_running = false;
}

// A momentary answer, fit for enabling commands. It reserves nothing; a run is claimed by
// constructing a guard and checking isActive().
bool PrintRunActive()
{
    return g_running.load();
}

PrintRunRequest MakePrintRunRequest()
{
    PrintRunRequest r;
    r.preview = CfgPrintPreview;
    r.picFlag = CfgPrintPicFlag;
    r.titlePrefix = CfgUseAccountName ? RequestSession().AccountName : RequestSession().UserCompanyName;
    return r;
}

bool FetchPrintData(MemTable &target, HttpClient &client, int flag, int flag1, int setNo, int tbid,
                    const QString &condition, QString *error)
{
    // Closed first, so that an empty answer or a failure cannot leave the rows of an earlier fetch
    // to be printed.
    target.close();
    JsonRequest req = ServerRequestHead();
    req.addInt(QStringLiteral("flag"), flag);
    req.addInt(QStringLiteral("flag1"), flag1);
    req.addInt(QStringLiteral("flag2"), setNo);
    req.addInt(QStringLiteral("tbid"), tbid);
    req.addString(QStringLiteral("condition"), condition);
    ServerReply reply = PostToServer(client, QStringLiteral("PR_Print/"), req);
    if (!reply.isValid()) {
        if (error)
            *error = reply.errorText();
        return false;
    }
    bool read = false;
    // A reply can arrive intact and still carry a refusal: a non-empty message from the server
    // ends the fetch before any data is decoded.
    const QString msg = ReplyMessage(reply, QString(), &read);
    if (read && !msg.isEmpty()) {
        if (error)
            *error = msg;
        return false;
    }
    QString why;
    if (!DecodeDataContent(reply, target, &why)) {
        // no data set at all (a missing or blank member) is no data: the table stays closed
        if (why.isEmpty())
            return true;
        if (error)
            *error = QStringLiteral("打印数据无法读取（%1）").arg(why);
        return false;
    }
    return true;
}

void FetchPrintPictures(MemTable &table, HttpClient &client, int picFlag)
{
    // A table left closed by an empty answer, or one without both columns, is passed over without
    // a request. Otherwise each row with a file name costs one blocking request.
    const int pic = table.findColumn(u"图片");
    const int name = table.findColumn(u"文件名称");
    if (!table.isOpen() || pic < 0 || name < 0)
        return;
    for (int row = 0; row < table.recordCount(); ++row) {
        const QString file = table.text(row, name).trimmed();
        if (file.isEmpty())
            continue;
        JsonRequest req = ServerRequestHead();
        req.addString(QStringLiteral("fileflag"), QStringLiteral("1"));
        req.addString(QStringLiteral("fileuid"), picFlag == 1 ? file : QStringLiteral("s_") + file);
        ServerReply reply = PostToServer(client, QStringLiteral("AA_GetFile/"), req);
        if (!reply.isValid()) {
            qCWarning(lcPrint).noquote() << "picture" << file << reply.errorText();
            continue;
        }
        const std::string_view text = reply.utf8(u"filecontent");
        const QByteArray bytes = QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size())));
        if (!bytes.isEmpty())
            table.setValue(row, pic, bytes);
    }
    table.first();
}

std::unique_ptr<PrintJob> PreparePrintJob(const PrintRunRequest &req, HttpClient &print, HttpClient &file)
{
    auto job = std::make_unique<PrintJob>();
    // All five tables are created whatever the style's qty, because the binding loop below and the
    // designer branch of OutputPrintJob go over all five.
    for (auto &t : job->tables)
        t = std::make_unique<MemTable>();
    LocalDb db;
    QString err;
    if (!OpenPrintCfgDb(db, &err)) {
        job->error = kFailed + err;
        return job;
    }
    const auto style = ReadPrintStyle(db, req.styleId);
    // The local database is needed for the style row alone, so it is closed before the slow part,
    // the server requests.
    db.close();
    if (!style) {
        job->error = kFailed + QStringLiteral("打印样式不存在，请重新选择！");
        return job;
    }
    job->style = *style;
    const auto path = PrintStyleFile(style->printFile);
    if (!path || !QFile::exists(*path)) {
        job->error = kFailed + QStringLiteral("报表文件不存在或丢失！");
        return job;
    }
    job->engine = std::make_unique<ReportEngine>();
    if (!job->engine->loadFromFile(*path, &err)) {
        job->error = kFailed + QStringLiteral("报表文件无法读取（%1）").arg(err);
        return job;
    }
    job->engine->setUserFunctions(ReportUserFunctions());
    const int tbid = req.design ? 0 : req.recordId;
    // Keeps the index inside the five tables: qty 0 gives 1 set, 3 gives 3, 8 gives 5. The server
    // counts sets from 0, reports and messages from 1, so n = 0 fills "frxDBDataset1".
    const int sets = std::clamp(style->qty, 1, 5);
    for (int n = 0; n < sets; ++n) {
        MemTable &t = *job->tables[size_t(n)];
        if (!FetchPrintData(t, print, style->flag1, style->flag2, n, tbid, req.condition, &err)) {
            job->error = kFailed + QStringLiteral("第 %1 个打印数据获取失败（%2）").arg(n + 1).arg(err);
            return job;
        }
        // Pictures go into the first set only, and only for these style kinds. A picFlag of 0
        // switches them off even when the caller asked for them.
        if (n == 0 && req.withPictures && style->flag1 == 0 && (style->flag2 == 1 || style->flag2 == 2)
            && req.picFlag > 0)
            FetchPrintPictures(t, file, req.picFlag);
    }
    // The engine gets bare pointers while the job owns the tables, so the job has to be kept for
    // as long as pages are laid out. Sets beyond qty are bound too, as closed tables.
    for (int n = 0; n < 5; ++n)
        job->engine->setDataSet(QStringLiteral("frxDBDataset%1").arg(n + 1), job->tables[size_t(n)].get());
    if (!req.design) {
        // The heading is changed in the loaded template, not in its file. A template without a
        // "Title" node is printed as it is.
        if (ReportNode *title = job->engine->reportTemplate().root().findByName(u"Title")) {
            title->setAttr(QStringLiteral("Visible"), QStringLiteral("True"));
            title->setAttr(QStringLiteral("Text"), req.titlePrefix + style->mydefineName);
        }
    }
    return job;
}

bool OutputPrintJob(PrintJob &job, const PrintRunRequest &req, QWidget *parent)
{
    // Must stay the first check: after a failed preparation the engine may be null, and everything
    // below uses it.
    if (!job.error.isEmpty()) {
        ShowMsg(job.error);
        return false;
    }
    if (req.design) {
        // The designer edits the style's file; the fetched data names the fields.
        QStringList fields;
        for (int n = 0; n < 5; ++n) {
            const MemTable &t = *job.tables[size_t(n)];
            for (int c = 0; c < t.columnCount(); ++c)
                fields << QStringLiteral("frxDBDataset%1.%2").arg(n + 1).arg(t.column(c).name);
        }
        report::ReportDesignerDialog dlg(job.engine->fileName(), fields, parent);
        dlg.setMessageSink([](const QString &m) { ShowMsg(m); });
        // The designer expects a number: 0 saves, 1 discards, and any other answer, such as
        // cancelling, becomes 2.
        dlg.setSaveQuestion([&dlg] {
            const SaveChoice c = AskSaveChanges(&dlg);
            return c == SaveChoice::Save ? 0 : c == SaveChoice::Discard ? 1 : 2;
        });
        // A design run returns false whatever was done in the dialog, so that callers count no
        // printout.
        dlg.exec();
        return false;
    }
    QString err;
    const QString title = job.style.styleName;
    if (req.preview) {
        // Page 1 shows at once; the other pages are laid out behind it.
        const auto first = job.engine->prepare(&err, {1, nullptr});
        if (!first) {
            ShowMsg(kFailed + err);
            return false;
        }
        report::ReportPreviewDialog dlg(first, title, parent);
        dlg.setMessageSink([](const QString &m) { ShowMsg(m); });
        // The remainder is laid out by the same engine while the dialog is open. exec() blocks
        // until it closes, which keeps the caller's job, and so the engine and its tables, alive
        // meanwhile. The dialog's cancel flag is passed on to prepare().
        const ReportEngine *engine = job.engine.get();
        dlg.setRemainder([engine](const std::atomic<bool> &cancel) { return engine->prepare(nullptr, {0, &cancel}); });
        dlg.exec();
        // Closing the preview without printing or exporting gives false, and the rows keep their
        // count.
        return dlg.wasOutput();
    }
    const auto prepared = job.engine->prepare(&err);
    if (!prepared) {
        ShowMsg(kFailed + err);
        return false;
    }
    if (!report::printWithoutDialog(*prepared, title)) {
        ShowMsg(kFailed + QStringLiteral("没有可用的打印机，或打印机无法使用！"));
        return false;
    }
    return true;
}

// Ids without a row are skipped, and an id listed twice counts twice. With ids 5, 9, 5, a row 5 at
// printqty 0 and no row 9, row 5 ends at 2 and the result is 2.
int CountPrinted(MemTable &source, const QString &keyColumn, const QList<qint64> &ids)
{
    const int key = source.findColumn(keyColumn);
    const int qty = source.findColumn(u"printqty");
    if (!source.isOpen() || key < 0 || qty < 0)
        return 0;
    int changed = 0;
    for (qint64 id : ids) {
        const int row = source.find(key, QVariant::fromValue(id));
        if (row < 0)
            continue;
        source.setValue(row, qty, QVariant::fromValue(source.intValue(row, qty) + 1));
        ++changed;
    }
    return changed;
}

bool PrintReportByCfg(bool design, int recordId, const QString &condition, const QString &keyColumn,
                      MemTable *source, bool countFlag, int styleId, QWidget *parent, bool *failed)
{
    // Starts out as failed, so the early return for a busy runner needs no assignment of its own.
    if (failed)
        *failed = true;
    PrintRunGuard guard;
    if (!guard.isActive()) {
        ShowMsg(PrintBusyMessage);
        return false;
    }
    PrintRunRequest req = MakePrintRunRequest();
    req.design = design;
    req.recordId = recordId;
    req.condition = condition;
    req.keyColumn = keyColumn;
    req.styleId = styleId;
    HttpClient print = Clt_DM1 ? Clt_DM1->NHP_Print : HttpClient();
    HttpClient file = Clt_DM1 ? Clt_DM1->NHP_File1 : HttpClient();
    auto job = PreparePrintJob(req, print, file);
    // Tells a failed preparation from a run that merely ended without output; the return value is
    // false for both.
    if (failed)
        *failed = !job->error.isEmpty();
    const bool printed = OutputPrintJob(*job, req, parent);
    if (printed && countFlag && !design && source)
        CountPrinted(*source, keyColumn, {qint64(recordId)});
    return printed;
}
