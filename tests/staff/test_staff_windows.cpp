// The import wizard, the staff selector and the operation log against the
// stand-in server (SCREENSHOT_DIR keeps pictures of them).
#include "../platform/sheet/sheet_fixtures.h"
#include "core/generic_senders.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "core/rights.h"
#include "core/wait_box.h"
#include "listtools/entity_lookup_frame.h"
#include "listtools/lookup_edit.h"
#include "platform/grid/data_grid.h"
#include "platform/concurrency/worker_thread.h"
#include "platform/net/http_client.h"
#include "platform/os/shell_open.h"
#include "staff/import_kinds.h"
#include "staff/import_run.h"
#include "staff/import_wizard.h"
#include "staff/op_log.h"
#include "staff/staff_selector.h"
#include "tests/support/devserver_process.h"
#include "tests/support/fake_server.h"
#include "tests/support/screenshot.h"
#include "tests/support/shell/devserver_sign_in.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

// Drives the import wizard, the staff selector and the log window through their own click
// handlers, then checks messages, page numbers, result lines and rows read back from the server.
// The tests share one server process, one signed-in client and one temporary folder, which holds
// the input files and also serves as the application path. Qt Test runs the slots in order of
// declaration, and the log test at the end counts on entries left by the sign-in and the imports
// before it. Tests that must count or slow down requests point the session's URL at a FakeServer
// and put it back afterwards.
class TestStaffWindows : public QObject {
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the client goes before the server process it
    // talks to.
    DevserverProcess server;
    HttpClient client;
    QTemporaryDir dir;
    // Filled by the opener installed in initTestCase; wizardRun looks at the last entry to see
    // which file was handed over for opening.
    QList<QUrl> opened;

    QString writeFile(const QString &name, const QByteArray &data)
    {
        // The name may hold a subfolder, but that folder must exist already: QFile does not create
        // it. An existing file of the same name is overwritten.
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
        // The path comes back even when the file could not be opened, so such a failure shows up
        // in the caller's later checks. QFile closes and flushes as the method returns, before
        // anyone reads the file.
        return path;
    }

    // Next on the first page reads the sheet on a worker.
    static bool sheetRead(const TFrm_Clt_InputData1 &wizard)
    {
        // qWaitFor keeps the event loop turning, so what the worker posts to the window is
        // delivered meanwhile. True means the work has ended, not that it succeeded; callers check
        // the page or the messages next. After 20 seconds it gives up and returns false.
        return QTest::qWaitFor([&wizard] { return !wizard.isRunning(); }, 20000);
    }

    // A reader program that answers with the sheet names at once but only
    // starts reading a sheet after `seconds`.
    QString slowReader(int seconds)
    {
        // The real reader starts at once with its arguments, but its standard input comes through
        // `sleep` and `cat`, so whatever is sent to it arrives `seconds` later. The first arg()
        // fills %1 with the delay, the second fills %2 with the program's path.
        const QString script = writeFile(QStringLiteral("slow-reader-%1.sh").arg(seconds),
                                         QStringLiteral("#!/bin/sh\n{ sleep %1; cat; } | '%2' \"$@\"\n")
                                             .arg(seconds)
                                             .arg(QStringLiteral(SHEET_READER_BIN))
                                             .toUtf8());
        // A freshly written file has no execute bit, and without it the script could not be
        // started as a program. The existing permissions are kept.
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return script;
    }

private slots:
    void initTestCase()
    {
        // When a check in initTestCase fails, Qt Test skips all the test functions; the server's
        // output is printed to show why it did not start.
        QVERIFY2(server.start(QStringLiteral(DEVSERVER_BIN)), qPrintable(server.output()));
        QCOMPARE(LinkToDevserver(server.port()), QString());
        QVERIFY(SignInToDevserver(client, 1, "admin", server.password("admin")).signedIn());
        // The result file written by SaveResultList and the Template folder are both looked for
        // under this path, so the tests touch nothing outside the temporary folder.
        EditSession().AppPath = dir.path();
        // Records the URL instead of starting a desktop program, and returns true to report
        // success. It stays installed for the whole run; templateWithoutProgram swaps it out for a
        // while and puts it back.
        SetUrlOpener([this](const QUrl &u) {
            opened << u;
            return true;
        });
    }

    void wizardRun()
    {
        // Headings are sheet row 1, so the data rows are reported as 2, 3 and 4. Row 2 is good,
        // row 3 lacks the required name and row 4 names a category that does not exist, giving one
        // success and two different failures.
        const QString path = writeFile("客户.xlsx", MakeTableXlsx("客户", {{"*客户编号", "客户名称(*客户名称)", "类别", "联系电话"},
                                                                         {"KH-IMP-1", "导入客户一", "", "123"},
                                                                         {"KH-IMP-2", "", "", ""},
                                                                         {"KH-IMP-3", "导入客户三", "没有的类别", ""}}));
        ScopedMessageCapture messages;
        TFrm_Clt_InputData1 wizard;
        wizard.ImportKind = 1;
        wizard.show();
        QCOMPARE(wizard.windowTitle(), QStringLiteral("导入客户资料"));
        // Next without a chosen file gives a message instead of a page change.
        wizard.BitBtn2Click();
        QCOMPARE(messages.infoTexts(), QStringList({"请选择您要导入的文件！"}));
        wizard.SetFile(path);
        SaveScreenshot(&wizard, "import_page1.png");
        wizard.BitBtn2Click();
        QVERIFY(sheetRead(wizard));
        QCOMPARE(wizard.currentPage(), 1);
        QCOMPARE(wizard.pairedColumn(0), QStringLiteral("*客户编号"));
        QCOMPARE(wizard.pairedColumn(1), QStringLiteral("客户名称(*客户名称)"));
        // The index counts the wizard's captions, not the sheet's columns: caption 2 is paired
        // with the telephone heading, which is the fourth column of the sheet.
        QCOMPARE(wizard.pairedColumn(2), QStringLiteral("联系电话"));
        SaveScreenshot(&wizard, "import_page2.png");
        // a required caption emptied stops the run
        wizard.setPairedColumn(1, QString());
        // Captured messages pile up, so the earlier "choose a file" text has to go before the list
        // is compared with a single entry.
        messages.clear();
        wizard.BitBtn2Click();
        QCOMPARE(messages.infoTexts(), QStringList({"带*号的为必选字段，请重新选择！"}));
        QCOMPARE(wizard.currentPage(), 1);
        wizard.setPairedColumn(1, "客户名称(*客户名称)");
        // The spy must exist before Next is clicked, or a quick finish could be missed. It is
        // reused for the second run below, where wait() asks for a further emission and is not
        // satisfied by the first one.
        QSignalSpy finished(&wizard, &TFrm_Clt_InputData1::importFinished);
        wizard.BitBtn2Click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(wizard.currentPage(), 2);
        QCOMPARE(wizard.successLines(), QStringList({"导入成功！行(2)"}));
        QCOMPARE(wizard.errorLines(), QStringList({"导入失败！行(3)客户名称不能为空！", "导入失败！行(4)类别不存在：没有的类别"}));
        SaveScreenshot(&wizard, "import_page3.png");
        // With true the error lines are written, to InErrorInfo.txt, and the file is then passed
        // to the URL opener.
        wizard.SaveResultList(true);
        QFile f(dir.filePath("InErrorInfo.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file starts with the UTF-8 byte order mark, has CRLF between lines and ends with one
        // more CRLF.
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF") + wizard.errorLines().join("\r\n").toUtf8() + "\r\n");
        QCOMPARE(opened.last(), QUrl::fromLocalFile(dir.filePath("InErrorInfo.txt")));
        // back and again: every row is sent anew (the first now as a duplicate)
        wizard.BitBtn1Click();
        QCOMPARE(wizard.currentPage(), 1);
        // The pairing made earlier still holds after going back, so Next can start the run again
        // directly. KH-IMP-1 was stored by the first run, and therefore row 2 now fails and no
        // success line is left over from before.
        wizard.BitBtn2Click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(wizard.successLines(), QStringList());
        QCOMPARE(wizard.errorLines().first(), QStringLiteral("导入失败！行(2)客户编号已存在：KH-IMP-1"));
    }

    // Contract products from a sheet headed as people head it: "数量" is
    // the quantity, and a line is never given a quantity the sheet lacks.
    void wizardContractProducts()
    {
        MemTable pacts;
        // The columns come in the order of the select list: 0 is pactid, 1 is tablecode. The
        // number goes into the sheet, while the id is used further down to read back the lines of
        // that same contract.
        SrvGetPackData(pacts, client, 0, QStringLiteral("v_aa_pactlist a"), QStringLiteral("pactid,tablecode"),
                       QStringLiteral("pactid asc"), 1, QStringLiteral("a.pass_state=0 and a.pactflag=0"));
        QVERIFY(pacts.isOpen() && pacts.recordCount() > 0);
        const qint64 pactId = pacts.intValue(0, 0);
        const QString number = pacts.text(0, 1);
        const QString path = writeFile("合同产品.xlsx", MakeTableXlsx("产品", {{"合同编号", "产品编号", "产品名称", "数量", "单价"},
                                                                             {number, "CP-IMP-1", "导入产品一", "10", "12.5"},
                                                                             {number, "CP-IMP-2", "导入产品二", "5", "3"},
                                                                             {number, "CP-IMP-3", "导入产品三", "", "3"}}));
        ScopedMessageCapture messages;
        TFrm_Clt_InputData1 wizard;
        wizard.ImportKind = 7;
        wizard.show();
        wizard.SetFile(path);
        wizard.BitBtn2Click();
        QVERIFY(sheetRead(wizard));
        QCOMPARE(wizard.currentPage(), 1);
        const int quantityRow = 20;     // after *合同编号 and the 19 product captions
        // The caption is checked before its pairing, so a change in the caption list fails here
        // and not as a puzzling mismatch. Row 0 is the contract number and rows 1 to 19 are the
        // product captions, which puts the quantity at 20 and the price at 21.
        QCOMPARE(wizard.ValueListEditor1()->item(quantityRow, 0)->text(), QStringLiteral("*合同数量"));
        QCOMPARE(wizard.pairedColumn(quantityRow), QStringLiteral("数量"));
        QCOMPARE(wizard.pairedColumn(quantityRow + 1), QStringLiteral("单价"));
        SaveScreenshot(&wizard, "import_contract_products.png");
        // without a quantity column there is no run
        wizard.setPairedColumn(quantityRow, QString());
        wizard.BitBtn2Click();
        QCOMPARE(messages.infoTexts(), QStringList({"带*号的为必选字段，请重新选择！"}));
        QCOMPARE(wizard.currentPage(), 1);
        wizard.setPairedColumn(quantityRow, QStringLiteral("数量"));
        QSignalSpy finished(&wizard, &TFrm_Clt_InputData1::importFinished);
        wizard.BitBtn2Click();
        QVERIFY(finished.wait(30000));
        QCOMPARE(wizard.successLines(), QStringList({"导入成功！行(2)", "导入成功！行(3)"}));
        // An empty quantity fails its own row and leaves the rows before it imported; it is not
        // turned into zero or some default.
        QCOMPARE(wizard.errorLines(), QStringList({"导入失败！行(4)合同数量不能为空！"}));
        MemTable lines;
        // The lines are fetched from the server again, so the test sees the stored values and not
        // just what the wizard reported.
        SrvGetPackData(lines, client, 0, QStringLiteral("v_aa_pactgoodslist a"), QStringLiteral("*"),
                       QStringLiteral("pactgoodsid asc"), 1, QStringLiteral("pactid=%1").arg(pactId));
        QVERIFY(lines.isOpen());
        // QMap keeps its keys sorted, so keys() can be compared with a fixed list whatever order
        // the server returns.
        QMap<QString, QPair<double, double>> imported;      // number: quantity, price
        for (int r = 0; r < lines.recordCount(); ++r) {
            const QString goods = lines.text(r, lines.findColumn(u"by_goodsno"));
            // The contract may have product lines of its own; the prefix picks out those from this
            // sheet.
            if (goods.startsWith(QStringLiteral("CP-IMP-")))
                imported.insert(goods, {lines.floatValue(r, lines.findColumn(u"qty")),
                                        lines.floatValue(r, lines.findColumn(u"price"))});
        }
        QCOMPARE(imported.keys(), QStringList({"CP-IMP-1", "CP-IMP-2"}));
        // Exact comparison of doubles works here because 10, 12.5, 5 and 3 have exact binary
        // forms.
        QCOMPARE(imported.value("CP-IMP-1"), qMakePair(10.0, 12.5));
        QCOMPARE(imported.value("CP-IMP-2"), qMakePair(5.0, 3.0));
    }

    void templateWithoutProgram()
    {
        // no program on this computer opens the template's kind of file
        QVERIFY(QDir(dir.path()).mkpath("Template"));
        TFrm_Clt_InputData1 wizard;
        wizard.ImportKind = 1;
        const QString path = dir.path() + "/Template/" + ImportKindOf(1).templateFile;
        writeFile("Template/" + ImportKindOf(1).templateFile, "template");
        // Returning false plays the part of a system with no program for the file. SetUrlOpener
        // hands back the recording opener so that it can be restored.
        const UrlOpener previous = SetUrlOpener([](const QUrl &) { return false; });
        ScopedMessageCapture messages;
        wizard.Label5Click();
        // Restored before the checks: a failing QCOMPARE returns from the method at once and would
        // leave the refusing opener in place for later tests.
        SetUrlOpener(previous);
        QCOMPARE(messages.infoTexts().size(), 1);
        QVERIFY2(messages.infoTexts().first().startsWith(QStringLiteral("没有可以打开此类文件的程序")),
                 qPrintable(messages.infoTexts().first()));
        QVERIFY(messages.infoTexts().first().endsWith(QDir::toNativeSeparators(path)));
    }

    void wizardRefusesBadWorkbooks()
    {
        // Nothing is expected to reach this server. It is there so that its request count can
        // prove that a refused file causes no traffic.
        FakeServer fake;
        const QString realUrl = Session().SrvUrl;
        EditSession().SrvUrl = fake.url();
        const QList<QPair<QString, QByteArray>> files {
            {"bad.xlsx", QByteArray("not a workbook")},
            {"locked.xlsx", MakeZip({{"xl/workbook.xml", "<workbook/>"}}, "pw")},
            {"cut.xls", MakeTableXls("S", {{"a"}, {"1"}}).left(700)},
        };
        // A new wizard and a new capture for each file, so the count of one message belongs to
        // that file alone.
        for (const auto &[name, data] : files) {
            ScopedMessageCapture messages;
            TFrm_Clt_InputData1 wizard;
            wizard.show();
            wizard.SetFile(writeFile(name, data));
            // The complaint comes from SetFile itself, before Next is clicked; Next then stays on
            // page 0.
            QCOMPARE(messages.infoTexts().size(), 1);
            QVERIFY2(messages.infoTexts().first().startsWith(QStringLiteral("您要导入的文件错误，请重新选择！详细信息：")),
                     qPrintable(messages.infoTexts().first()));
            wizard.BitBtn2Click();
            QCOMPARE(wizard.currentPage(), 0);
        }
        QCOMPARE(fake.requests().size(), 0);
        EditSession().SrvUrl = realUrl;
    }

    // The reader that listed an .xls file's sheets also reads the chosen
    // one: one reader process for the import, however often it is read.
    void xlsReadByOneReaderProcess()
    {
        const QString log = dir.filePath("reader-starts.log");
        // Each start adds one line to the log, then exec replaces the shell with the real reader,
        // which inherits its input and output. Both paths are filled in by a single arg() call, so
        // a percent sign in the first is not taken for a placeholder.
        const QString script =
            writeFile("counting-reader.sh", QStringLiteral("#!/bin/sh\necho started >> '%1'\nexec '%2' \"$@\"\n")
                                                .arg(log, QStringLiteral(SHEET_READER_BIN))
                                                .toUtf8());
        QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
        const auto starts = [&log] {
            QFile f(log);
            // Until the first start there is no log file, and the count is 0.
            return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
        };
        ReaderProgramGuard guard(script);
        ScopedMessageCapture messages;
        TFrm_Clt_InputData1 wizard;
        wizard.ImportKind = 1;
        wizard.show();
        wizard.SetFile(writeFile("客户.xls", MakeTableXls("客户", {{"*客户编号", "客户名称(*客户名称)"}, {"KH-XLS-1", "一"}})));
        wizard.BitBtn2Click();
        QVERIFY(sheetRead(wizard));
        QCOMPARE(messages.infoTexts(), QStringList());
        QCOMPARE(wizard.currentPage(), 1);
        QCOMPARE(wizard.pairedColumn(0), QStringLiteral("*客户编号"));
        // SetFile has listed the sheets and Next has read one by now, yet a single start is
        // logged.
        QCOMPARE(starts(), 1);
        // back to the first page and on again: the same reader answers
        wizard.BitBtn1Click();
        wizard.BitBtn2Click();
        QVERIFY(sheetRead(wizard));
        QCOMPARE(wizard.currentPage(), 1);
        QCOMPARE(starts(), 1);
    }

    // A slow sheet read leaves the window painting and says what it waits for.
    void slowReadKeepsWindowResponsive()
    {
        ReaderProgramGuard guard(slowReader(2));
        ScopedMessageCapture messages;
        TFrm_Clt_InputData1 wizard;
        wizard.ImportKind = 1;
        wizard.show();
        wizard.SetFile(writeFile("慢.xls", MakeTableXls("客户", {{"*客户编号", "客户名称(*客户名称)"}, {"KH-SLOW-1", "一"}})));
        // The timer can tick only while the event loop runs. A two-second read at 20 ms leaves
        // room for about 100 ticks; asking for 20 tolerates a busy machine but still fails if the
        // window is blocked for the whole read.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        wizard.BitBtn2Click();
        // The click must return while the read is still going on, with the wait box already up.
        QVERIFY(wizard.isRunning());
        QVERIFY(DialogWaitBox);
        QCOMPARE(DialogWaitBox->LB_Content->text(), QStringLiteral("正在加载数据，请稍候......"));
        QVERIFY(sheetRead(wizard));
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));
        QCOMPARE(messages.infoTexts(), QStringList());
        QCOMPARE(wizard.currentPage(), 1);
        QCOMPARE(wizard.pairedColumn(0), QStringLiteral("*客户编号"));
        QCOMPARE(wizard.pairedColumn(1), QStringLiteral("客户名称(*客户名称)"));
    }

    // Leaving the wizard while its sheet is read stops the reader: no
    // message, nothing shown into the window, no wait for the slow read.
    void leftMidRead_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("退出") << false;
        QTest::newRow("deleted") << true;
    }

    void leftMidRead()
    {
        QFETCH(bool, deleted);
        // Eight seconds of delay against the five-second limit below: waiting for the read to
        // finish by itself would fail the test.
        ReaderProgramGuard guard(slowReader(8));
        ScopedMessageCapture messages;
        auto *wizard = new TFrm_Clt_InputData1;
        wizard->ImportKind = 1;
        wizard->show();
        wizard->SetFile(writeFile("离开.xls", MakeTableXls("客户", {{"*客户编号"}, {"KH-LEFT-1"}})));
        QElapsedTimer clock;
        clock.start();
        wizard->BitBtn2Click();
        QVERIFY(wizard->isRunning());
        // Lets the event loop run for a moment, so that the wizard is left with the read under
        // way.
        QTest::qWait(200);
        if (deleted) {
            // With the wizard gone there is no isRunning() to ask, so the wait is for the workers
            // themselves. The pointer is cleared because the delete at the end runs in both cases,
            // and deleting null does nothing.
            delete wizard;
            wizard = nullptr;
            QVERIFY(concurrency::waitForWorkers(20000));
        } else {
            // The rejected window still exists: it has to be hidden, stop running and stay on page
            // 0, since the sheet was never shown.
            wizard->reject();
            QVERIFY(sheetRead(*wizard));
            QCOMPARE(wizard->currentPage(), 0);
            QVERIFY(!wizard->isVisible());
        }
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(messages.infoTexts(), QStringList());
        delete wizard;
    }

    // The run's worker keeps the sheet it reads: the window deleted while
    // rows are still being sent leaves it nothing freed to read.
    void wizardDeletedMidRun()
    {
        FakeServer fake;
        const QString realUrl = Session().SrvUrl;
        EditSession().SrvUrl = fake.url();
        // Puts the real URL back on every way out, including the early return of a failed check;
        // the tests that follow need the real server.
        const auto restoreUrl = qScopeGuard([&realUrl] { EditSession().SrvUrl = realUrl; });
        // At 300 ms a reply, 20 rows sent one after another take about 6 seconds, ample time to
        // delete the window in the middle.
        fake.replyAlways("AA_InputData/", FakeReply::json({{"msg", ""}}).delayed(300));
        QList<QStringList> rows{{"*客户编号", "客户名称(*客户名称)"}};
        for (int i = 1; i <= 20; ++i)
            rows << QStringList{QStringLiteral("KH-DEL-%1").arg(i), QStringLiteral("客户%1").arg(i)};
        ScopedMessageCapture messages;
        auto *wizard = new TFrm_Clt_InputData1;
        wizard->ImportKind = 1;
        wizard->show();
        wizard->SetFile(writeFile("删除.xlsx", MakeTableXlsx("客户", rows)));
        wizard->BitBtn2Click();
        QVERIFY(sheetRead(*wizard));
        QCOMPARE(wizard->currentPage(), 1);
        wizard->BitBtn2Click();
        QVERIFY(wizard->isRunning());
        // Waits until a row has really reached the server, so the delete falls into the sending
        // and not before it.
        QTRY_VERIFY(fake.requestCount() >= 1);
        delete wizard;
        QVERIFY(concurrency::waitForWorkers(20000));
        // stopped between rows, nobody left to show the rest to
        QVERIFY2(fake.requestCount() < 20, qPrintable(QString::number(fake.requestCount())));
    }

    void selectorModes()
    {
        TFrm_Clt_StaffSelect1 dlg;
        dlg.SelectMode = 3;
        dlg.ExcludeStaffId = 2;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("选择操其他作员"));
        QVERIFY(!dlg.Box_CZY()->isVisible());
        QStringList names;
        // Column 1 of the list holds the name; column 0 carries the check box.
        for (int i = 0; i < dlg.ListView1()->topLevelItemCount(); ++i)
            names << dlg.ListView1()->topLevelItem(i)->text(1);
        QVERIFY(!names.isEmpty());
        QVERIFY(!names.contains("张伟"));   // the source
        QVERIFY(!names.contains("admin"));  // administrators are not offered
        SaveScreenshot(&dlg, "staff_select_mode3.png");
        dlg.ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        dlg.SpeedButton2Click();
        QCOMPARE(dlg.Confirmed, 1);
        QCOMPARE(dlg.checkedStaffIds().size(), 1);

        // ticked rows and the focused one in aqua, the others as they were
        const QColor aqua(0, 255, 255);
        TFrm_Clt_StaffSelect1 all;   // every member who has not left
        all.show();
        QTreeWidget *list = all.ListView1();
        const int n = list->topLevelItemCount();
        // Three rows are the least this needs: the first is ticked, the last is focused, and at
        // least one between them must stay uncoloured.
        QVERIFY(n >= 3);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        list->setCurrentItem(list->topLevelItem(n - 1));
        QCOMPARE(list->topLevelItem(0)->background(1).color(), aqua);   // ticked above
        QCOMPARE(list->topLevelItem(n - 1)->background(0).color(), aqua);
        for (int i = 1; i < n - 1; ++i)
            QVERIFY(list->topLevelItem(i)->background(1).style() == Qt::NoBrush);
        // The focus is on the last row, so once the tick is gone nothing keeps row 0 coloured.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(list->topLevelItem(0)->background(1).style() == Qt::NoBrush);

        TFrm_Clt_StaffSelect1 two;
        two.SelectMode = 2;
        two.show();
        QCOMPARE(two.sourceOperatorId(), qint64(1));
        // the source operator comes from the staff lookup frame
        QCOMPARE(two.Box_CZY()->placeholderText(), QStringLiteral("下拉选择"));
        QCOMPARE(two.Box_CZY()->text(), Session().OpName);
        two.Box_CZY()->dropDown();
        QVERIFY(two.Box_CZY()->isPopupOpen());
        // The popup fills after it opens. More than one record is needed because the row focused
        // next is row 1, the second one.
        QTRY_VERIFY(!two.Frm_AA_TwoQuery1()->isLoading() && two.Frm_AA_TwoQuery1()->FDM_Pop.recordCount() > 1);
        two.Frm_AA_TwoQuery1()->cxGrid1->focusRow(1);
        // The expected id is read from the frame's own table at the focused row, so the test does
        // not depend on which staff member stands there.
        const qint64 picked = two.Frm_AA_TwoQuery1()->FDM_Pop.intValue(1, two.Frm_AA_TwoQuery1()->FDM_Pop.findColumn(u"staffid"));
        two.Frm_AA_TwoQuery1()->PickCurrent();
        QCOMPARE(two.sourceOperatorId(), picked);
        for (int i = 0; i < two.ListView1()->topLevelItemCount(); ++i)
            QVERIFY(two.ListView1()->topLevelItem(i)->text(1) != QStringLiteral("admin"));
        ScopedMessageCapture messages;
        // Zero means no source operator. OK is then refused with a message and Confirmed stays 0,
        // where the accepted dialog above had 1.
        two.setSourceOperatorId(0);
        two.SpeedButton2Click();
        QCOMPARE(messages.infoTexts(), QStringList({"源操作员不能为空，请重新选择！"}));
        QCOMPARE(two.Confirmed, 0);
        // sorting: the first click sorts descending
        two.ListView1ColumnClick(1);
        QCOMPARE(two.SortAscending, 0);
    }

    void opLogShowsRecordHistory()
    {
        TFrm_Clt_OpLog log;
        log.BillId = 0;
        log.LogFlag = 0;
        // Connected before show(), so that the signal cannot be missed if loading starts with it.
        QSignalSpy loaded(&log, &TFrm_Clt_OpLog::loaded);
        log.show();
        QVERIFY(loaded.wait(15000));
        QVERIFY(log.rows().recordCount() > 0);   // sign-ins and the imports above
        const int id = log.rows().findColumn(u"logid");
        // Each id is compared with the one before it, hence the start at 1. Strictly less also
        // rules out a record listed twice.
        for (int r = 1; r < log.rows().recordCount(); ++r)
            QVERIFY(log.rows().intValue(r - 1, id) < log.rows().intValue(r, id));
        SaveScreenshot(&log, "op_log.png");
    }
};

// Supplies main() with the application object the windows need. The moc file has to be included
// below it because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TestStaffWindows)
#include "test_staff_windows.moc"
