// What the program's own installer registers: every editor the reminder
// list opens for the record behind a reminder, each opening its own window.
#include "app/install_windows.h"
#include "core/globals.h"
#include "core/message_capture.h"
#include "forms/form_window.h"
#include "shell/reminder_editors.h"
#include "tests/support/fake_server.h"
#include "tests/support/next_modal.h"
#include "tests/support/temp_app_dir.h"

#include <QDialog>
#include <QScopeGuard>
#include <QtTest>

// Runs the program's own window registration once, then looks up and calls the opener of one
// reminder editor per data row. Each row builds its own fake server, session and temporary
// application directory. The handler for the next modal dialog is set before the opener is called;
// it notes the dialog's class name, waits until a form is no longer busy and closes it. The noted
// name is then compared with the row's.
Q_DECLARE_METATYPE(ReminderEditor)

class TestInstallWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reminderEditors_data();
    void reminderEditors();
};

void TestInstallWindows::initTestCase()
{
    InstallClientWindows();
}

void TestInstallWindows::reminderEditors_data()
{
    QTest::addColumn<ReminderEditor>("editor");
    QTest::addColumn<QString>("window"); // the class of the window it opens
    QTest::newRow("contract") << ReminderEditor::Contract << "TFrm_AA_PactEdit1";
    QTest::newRow("invoice") << ReminderEditor::Invoice << "TFrm_AA_PactInvoice1";
    QTest::newRow("custom reminder") << ReminderEditor::DefineWarn << "TFrm_AA_PactDefineWarn1";
    QTest::newRow("plan entry") << ReminderEditor::Project << "TFrm_AA_PactProject1";
    QTest::newRow("execution record") << ReminderEditor::Exec << "TFrm_AA_PactExec1";
    QTest::newRow("receipt or payment") << ReminderEditor::Charge << "TFrm_AA_PactCharge1";
}

void TestInstallWindows::reminderEditors()
{
    QFETCH(ReminderEditor, editor);
    QFETCH(QString, window);
    FakeServer server;
    TestSession session(server.url(), 1, 7);
    TempAppDir app;
    ScopedMessageCapture messages(true);
    EditSession().OpRightName = QStringLiteral("管理员权限");
    server.setDefaultReply(FakeReply::json({{"msg", ""}}));
    const ReminderEditorOpener open = ReminderEditorOf(editor);
    QVERIFY2(open, "not registered");

    ReminderEditorRequest request;
    request.isModify = 0;
    request.pactId = 5;
    // The focused record is one row whose single column, pactid, holds 5, the same id as pactId.
    request.focusedRecord.setColumns({ColumnDef(QStringLiteral("pactid"), FieldType::Int32)});
    request.focusedRecord.setIntRaw(request.focusedRecord.appendRawRow(), 0, 5);
    request.focusedRecord.first();
    QString opened;
    auto seen = onNextModal<QDialog>([&opened](QDialog *d) {
        // Rejects the dialog on every way out, also when the wait below fails and returns early
        // from the handler.
        const auto leave = qScopeGuard([d] { d->reject(); });
        opened = QString::fromLatin1(d->metaObject()->className());
        // closed once its loads are done
        if (auto *form = qobject_cast<forms::FormWindow *>(d))
            QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), 15000);
    });
    open(request);
    // Tells an opener that showed no dialog apart from one that showed the wrong class.
    QVERIFY(*seen);
    QCOMPARE(opened, window);
}

QTEST_MAIN(TestInstallWindows)
#include "test_install_windows.moc"
