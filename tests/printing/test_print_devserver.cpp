// End to end against the stand-in server: the demonstration styles come in by
// the synchronisation, then a contract list, a contract's products and a
// product label are printed to PDF through the runner; a condition that is
// more than ids is refused by the server.
#include "printing/print_runner.h"
#include "printing/print_style_sync.h"
#include "printing/print_styles.h"

#include "core/globals.h"
#include "platform/data/memtable.h"
#include "platform/localdb/localdb.h"
#include "platform/net/http_client.h"
#include "platform/report/report_engine.h"
#include "platform/report/report_prepared.h"
#include "platform/report/report_preview.h"
#include "tests/support/devserver_process.h"
#include "tests/support/shell/devserver_sign_in.h"
#include "tests/support/temp_app_dir.h"
#include "tests/support/test_paths.h"
#include "tests/printing/printcfg_fixture.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QPdfDocument>
#include <QTest>

class TestPrintDevserver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void printThroughTheServer();

private:
    DevserverProcess m_server;
};

void TestPrintDevserver::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(m_server.output()));
}

void TestPrintDevserver::printThroughTheServer()
{
    SessionSnapshot session;
    TempAppDir app;
    QCOMPARE(LinkToDevserver(m_server.port()), QString());
    HttpClient client;
    const LoginAnswer login = SignInToDevserver(client, 1, QStringLiteral("admin"), m_server.password(QStringLiteral("admin")));
    QVERIFY(!Session().OpName.isEmpty());
    EditSession().LocalDbPassword.clear();
    QVERIFY(MakePrintCfgDb(app.filePath(QStringLiteral("cltprintcfg.mdb"))));
    MemTable list;
    QVERIFY(SrvPrintWarnList(list, client));
    QCOMPARE(SyncPrintCfg(false, list, client), QString());
    LocalDb db;
    QVERIFY(db.open(app.filePath(QStringLiteral("cltprintcfg.mdb")), QString()));
    auto styleOf = [&](const char *file) {
        const auto r = db.query(QStringLiteral("select RecID from printcfg where PrintFile=?"), {QString::fromLatin1(file)});
        return r && !r->rows.isEmpty() ? r->rows.front().value(0).toInt() : 0;
    };
    QVERIFY(QFile::exists(app.filePath(QStringLiteral("Print/aa_pactlist1.fr3"))));
    // every style names its report kind (the style editor shows it) and has
    // a title for the printed heading
    const auto styles = db.query(QStringLiteral("select DefaultName, flag2, MydefineName, stylename from printcfg"));
    QVERIFY(styles && styles->rows.size() >= 6);
    for (const QVariantList &r : styles->rows) {
        QCOMPARE(r.value(0).toString(), PrintKindName(r.value(1).toInt()));
        QVERIFY2(!r.value(2).toString().isEmpty(), qPrintable(r.value(3).toString()));
    }

    // The contract list over two contracts, to PDF with its text.
    PrintRunRequest req;
    req.styleId = styleOf("aa_pactlist1.fr3");
    QVERIFY(req.styleId > 0);
    req.condition = QStringLiteral(" a.pactid=1 or a.pactid=2");
    req.titlePrefix = QStringLiteral("演示公司");
    auto job = PreparePrintJob(req, client, client);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    QCOMPARE(job->tables[0]->recordCount(), 2);
    const QString code = job->tables[0]->text(0, job->tables[0]->findColumn(u"tablecode"));
    const auto prepared = job->engine->prepare();
    QVERIFY(prepared);
    const QString pdfPath = app.filePath(QStringLiteral("list.pdf"));
    QVERIFY(report::exportPdf(*prepared, pdfPath, QStringLiteral("合同列表")));
    QPdfDocument pdf;
    QCOMPARE(pdf.load(pdfPath), QPdfDocument::Error::None);
    const QString text = pdf.getAllText(0).text();
    QVERIFY2(text.contains(QStringLiteral("演示公司合同列表")), qPrintable(text.left(300)));
    QVERIFY2(text.contains(code), qPrintable(text.left(300)));

    // The same through the preview: page 1 first, the PDF from its button's road.
    req.preview = true;
    job = PreparePrintJob(req, client, client);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    const QString previewPdf = app.filePath(QStringLiteral("preview.pdf"));
    bool exported = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<report::ReportPreviewDialog *>(QApplication::activeModalWidget());
        if (dlg) {
            exported = dlg->exportPdfTo(previewPdf);
            dlg->accept();
        }
    });
    QVERIFY(OutputPrintJob(*job, req, nullptr));
    QVERIFY(exported);
    QPdfDocument viaPreview;
    QCOMPARE(viaPreview.load(previewPdf), QPdfDocument::Error::None);
    QVERIFY(viaPreview.getAllText(0).text().contains(code));

    // A contract's products: the record id, two data sets.
    req.styleId = styleOf("aa_pactgoods1.fr3");
    req.condition.clear();
    req.recordId = 1;
    job = PreparePrintJob(req, client, client);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    QCOMPARE(job->tables[0]->recordCount(), 1);
    QVERIFY(job->tables[1]->isOpen());
    QVERIFY(job->engine->prepare());

    // A product label.
    req.styleId = styleOf("aa_barcode1.fr3");
    req.recordId = 0;
    req.condition = QStringLiteral(" a.goodsid=1");
    job = PreparePrintJob(req, client, client);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    QCOMPARE(job->tables[0]->recordCount(), 1);
    QCOMPARE(job->engine->prepare()->pageCount(), 1);

    // The older demonstration styles print their data: a contract with its
    // product lines (kind 3) and receipts for contracts (kind 1).
    req.styleId = styleOf("contract_standard.xml");
    QVERIFY(req.styleId > 0);
    req.recordId = 1;
    req.condition.clear();
    job = PreparePrintJob(req, client, client);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    QVERIFY(job->tables[1]->isOpen() && job->tables[1]->recordCount() > 0);
    const QString contractCode = job->tables[0]->text(0, job->tables[0]->findColumn(u"tablecode"));
    const QString product = job->tables[1]->text(0, job->tables[1]->findColumn(u"goodsname"));
    auto contract = job->engine->prepare();
    QVERIFY2(contract->log.isEmpty(), qPrintable(contract->log.join(u'\n')));
    QVERIFY(!contract->find(contractCode).empty());
    QVERIFY(!contract->find(product).empty());
    req.styleId = styleOf("receipt_standard.xml");
    req.recordId = 0;
    req.condition = QStringLiteral(" a.pactid=1 or a.pactid=2");
    job = PreparePrintJob(req, client, client);
    QVERIFY2(job->error.isEmpty(), qPrintable(job->error));
    auto receipts = job->engine->prepare();
    QVERIFY2(receipts->log.isEmpty(), qPrintable(receipts->log.join(u'\n')));
    QCOMPARE(int(receipts->find(contractCode).size()), 2);   // both parts

    // Anything beyond ids never reaches the database.
    req.condition = QStringLiteral(" a.goodsid=1 or 1=1");
    job = PreparePrintJob(req, client, client);
    QVERIFY2(job->error.contains(QStringLiteral("打印条件无效")), qPrintable(job->error));
}

QTEST_MAIN(TestPrintDevserver)
#include "test_print_devserver.moc"
