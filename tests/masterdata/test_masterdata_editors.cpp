// The master-data editors' forms: what the product and customer remark box
// keeps and their Enter chain; the mnemonic every editor with a name makes
// when the name is left.
#include "core/globals.h"
#include "core/message_capture.h"
#include "masterdata/company_edit.h"
#include "masterdata/company_edit_fields.h"
#include "masterdata/department_edit.h"
#include "masterdata/dictionary_edit.h"
#include "masterdata/goods_edit.h"
#include "masterdata/goods_edit_fields.h"
#include "tests/support/fake_server.h"
#include "tests/support/temp_app_dir.h"

#include "listtools/lookup_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

// Drives the real editor widgets in three ways. The remark test builds whole editor windows
// without showing them, the Enter test shows just the field panels, and the mnemonic test opens a
// full editor against a fake server and follows the typed name into the insert request. Qt Test
// calls each test slot once per row of its matching _data slot, so widgets are built afresh for
// each row.
class TestMasterdataEditors : public QObject {
    Q_OBJECT
private slots:
    void remarkKeepsFiveHundred_data();
    void remarkKeepsFiveHundred();
    void enterChain_data();
    void enterChain();
    void mnemonicFromTheName_data();
    void mnemonicFromTheName();
};

void TestMasterdataEditors::remarkKeepsFiveHundred_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("pasted");
    QTest::addColumn<int>("kept");
    // The lengths straddle the limit of 500 for both editors: 499 and 500 characters stay whole,
    // while 501 and 2000 are cut to 500.
    for (const char *e : {"goods", "company"}) {
        QTest::addRow("%s, 499", e) << QString::fromLatin1(e) << 499 << 499;
        QTest::addRow("%s, 500", e) << QString::fromLatin1(e) << 500 << 500;
        QTest::addRow("%s, 501", e) << QString::fromLatin1(e) << 501 << 500;
        QTest::addRow("%s, 2000", e) << QString::fromLatin1(e) << 2000 << 500;
    }
}

void TestMasterdataEditors::remarkKeepsFiveHundred()
{
    QFETCH(QString, editor);
    QFETCH(int, pasted);
    QFETCH(int, kept);
    // The editor is deleted through this pointer when the row ends, including when a failed check
    // returns early. The remark pointer is merely borrowed from it.
    std::unique_ptr<QWidget> owner;
    QTextEdit *remark = nullptr;
    if (editor == u"goods") {
        auto *e = new TFrm_AA_GoodsEdit1;
        owner.reset(e);
        remark = e->Fields->Memo1;
    } else {
        auto *e = new TFrm_Clt_CompanyEdit1;
        owner.reset(e);
        remark = e->Fields->Memo1;
    }
    QVERIFY(remark);
    // The text arrives as one edit, as a paste does, so the box has to trim the surplus and keep
    // the beginning. Refusing the whole insert would leave 0 characters where the 501 row expects
    // 500.
    remark->insertPlainText(QString(pasted, QChar(u'备')));
    QCOMPARE(remark->toPlainText().size(), kept);
    // a key typed at the limit adds nothing
    remark->moveCursor(QTextCursor::End);
    QTest::keyClick(remark, Qt::Key_A);
    // With 499 kept, the key still fits and brings the text to 500. With 500 kept, min(501, 500)
    // demands that the length stays the same.
    QCOMPARE(remark->toPlainText().size(), std::min(kept + 1, 500));
}

void TestMasterdataEditors::enterChain_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("unusable"); // the field made disabled ("-d") or hidden ("-h"), or ""
    QTest::addColumn<QString>("expected");

    // Fields are named by string, so each name used in a row needs an entry in the map that
    // enterChain() builds for the same editor. A name without an entry looks up as null.
    QTest::newRow("goods: the model to the first page") << "goods"
                                                        << "Edit4"
                                                        << ""
                                                        << "Edit5";
    QTest::newRow("goods: over a disabled lookup") << "goods"
                                                   << "Box_Goodstype"
                                                   << "Box_Texture-d"
                                                   << "Box_Parea";
    // A hidden field is a case of its own: hiding a widget does not disable it, so a chain that
    // tested just the enabled state would stop at Edit6.
    QTest::newRow("goods: over a hidden field") << "goods"
                                                << "Box_Color"
                                                << "Edit6-h"
                                                << "Edit7";
    // Start and target are the same field, so unmoved focus alone would not show that Enter did
    // anything. The line break checked at the end of enterChain() supplies that proof.
    QTest::newRow("goods: the remark keeps its Enter") << "goods"
                                                       << "Memo1"
                                                       << ""
                                                       << "Memo1";
    QTest::newRow("company: the telephone to the category") << "company"
                                                            << "Edit4"
                                                            << ""
                                                            << "Box_Goodstype";
    QTest::newRow("company: over a disabled field") << "company"
                                                    << "Edit5"
                                                    << "Edit6-d"
                                                    << "Edit7";
    QTest::newRow("company: the remark keeps its Enter") << "company"
                                                         << "Memo1"
                                                         << ""
                                                         << "Memo1";
}

void TestMasterdataEditors::enterChain()
{
    // Enter walks the fields in their order, skipping those that take no
    // input; the first page comes forward; Enter in the remark is a line break
    QFETCH(QString, editor);
    QFETCH(QString, from);
    QFETCH(QString, unusable);
    QFETCH(QString, expected);
    std::unique_ptr<QWidget> fields;
    QHash<QString, QWidget *> named;
    QTabWidget *pages = nullptr;
    QTextEdit *remark = nullptr;
    if (editor == u"goods") {
        auto *f = new GoodsEditFields;
        fields.reset(f);
        named = {{"Edit4", f->Edit4},
                 {"Edit5", f->Edit5},
                 {"Box_Goodstype", f->Box_Goodstype},
                 {"Box_Texture", f->Box_Texture},
                 {"Box_Parea", f->Box_Parea},
                 {"Box_Color", f->Box_Color},
                 {"Edit6", f->Edit6},
                 {"Edit7", f->Edit7},
                 {"Memo1", f->Memo1}};
        pages = f->PageControl1;
        remark = f->Memo1;
    } else {
        auto *f = new CompanyEditFields;
        fields.reset(f);
        named = {{"Edit4", f->Edit4}, {"Box_Goodstype", f->Box_Goodstype},
                 {"Edit5", f->Edit5}, {"Edit6", f->Edit6},
                 {"Edit7", f->Edit7}, {"Memo1", f->Memo1}};
        pages = f->PageControl1;
        remark = f->Memo1;
    }
    fields->show();
    QVERIFY(QTest::qWaitForWindowExposed(fields.get()));
    if (!unusable.isEmpty()) {
        // Dropping the two-character suffix turns "Box_Texture-d" into the map key "Box_Texture".
        // This happens before focus is set, because Qt moves the focus away from a widget that is
        // disabled or hidden while it has it.
        QWidget *w = named.value(unusable.chopped(2));
        QVERIFY(w);
        if (unusable.endsWith(u"-d"))
            w->setEnabled(false);
        else
            w->hide();
    }
    // QApplication::focusWidget() reports a widget only while a window of the application is
    // active, so the focus comparisons below depend on this wait.
    fields->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fields.get()));
    QWidget *start = named.value(from);
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Return);
    // The retrying comparison lets pending events run, so a focus change that is delivered late
    // still counts.
    QTRY_COMPARE(QApplication::focusWidget(), named.value(expected));
    QCOMPARE(pages->currentIndex(), 0);
    // Rows that start in the remark must leave exactly one line break there. The other rows must
    // leave it empty, which shows that Enter moved on without typing into the remark.
    QCOMPARE(remark->toPlainText(), from == u"Memo1" ? QStringLiteral("\n") : QString());
}

namespace {

// One editor for a new record as its opener makes it, with its name and
// mnemonic fields and its 保存退出 button.
struct NameEditor {
    // Owns the editor. The three pointers below refer to widgets inside it and are valid only as
    // long as it lives.
    std::unique_ptr<forms::RecordEditor> window;
    QLineEdit *name = nullptr;
    QLineEdit *mnemonic = nullptr;
    QPushButton *saveExit = nullptr;
};

// Builds the editor for one kind and picks out the widgets the test needs, so the test body can
// treat the four alike. The mnemonic sits in Edit5 for departments and in Edit2 for the others. A
// kind that matches none of the names falls through to the company editor.
NameEditor openNameEditor(const QString &kind)
{
    NameEditor e;
    if (kind == u"dictionary") {
        auto *d = new TFrm_AA_BaseEdit1(QStringLiteral("aa_chargecurrency"), QStringLiteral("chargecurrencyid"),
                                        QStringLiteral("结算币种"));
        e = {std::unique_ptr<forms::RecordEditor>(d), d->Edit1, d->Edit2, d->BitBtn2};
    } else if (kind == u"department") {
        auto *d = new TFrm_Clt_DepartmentEdit1;
        e = {std::unique_ptr<forms::RecordEditor>(d), d->Edit1, d->Edit5, d->BitBtn2};
    } else if (kind == u"goods") {
        auto *d = new TFrm_AA_GoodsEdit1;
        e = {std::unique_ptr<forms::RecordEditor>(d), d->Fields->Edit1, d->Fields->Edit2, d->BitBtn2};
    } else {
        auto *d = new TFrm_Clt_CompanyEdit1;
        d->Fields->CB_JF->setChecked(true); // a customer is party A or B
        e = {std::unique_ptr<forms::RecordEditor>(d), d->Fields->Edit1, d->Fields->Edit2, d->BitBtn2};
    }
    // Marks the record as new before the caller shows the window. The test relies on this, since
    // it looks for an insert after saving.
    e.window->IsModify = 0;
    return e;
}

} // namespace

void TestMasterdataEditors::mnemonicFromTheName_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typedCode"); // typed into the mnemonic before the name; empty: none
    QTest::addColumn<bool>("clearAgain"); // the mnemonic emptied and left again
    QTest::addColumn<QString>("saved");
    for (const char *e : {"dictionary", "department", "goods", "company"}) {
        const QString editor = QString::fromLatin1(e);
        // The expected code comes from the initials of the typed name: 研 (yan), 发 (fa) and 部 (bu)
        // give YFB.
        QTest::addRow("%s, name left", e) << editor << QString() << false << QStringLiteral("YFB");
        QTest::addRow("%s, mnemonic emptied and left", e) << editor << QString() << true << QStringLiteral("YFB");
        // The lower-case code has to survive unchanged, so this row would catch both a code
        // regenerated from the name and one forced to capitals.
        QTest::addRow("%s, typed mnemonic kept", e) << editor << QStringLiteral("rd1") << false << QStringLiteral("rd1");
    }
}

void TestMasterdataEditors::mnemonicFromTheName()
{
    QFETCH(QString, editor);
    QFETCH(QString, typedCode);
    QFETCH(bool, clearAgain);
    QFETCH(QString, saved);
    // The order of these locals matters: the session needs the server's address, and since locals
    // are destroyed in reverse, the editor created further down goes before the session and the
    // server.
    FakeServer server;
    TestSession session(server.url(), 1, 7);
    TempAppDir app;
    ScopedMessageCapture messages(true);
    EditSession().OpRightName = QStringLiteral("管理员权限");
    server.setDefaultReply(FakeReply::json({{"msg", ""}}));
    NameEditor e = openNameEditor(editor);
    e.window->show();
    QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
    QTRY_VERIFY(!e.window->isBusy());
    // Typing starts once the editor is idle and has put the focus on the name by itself, so this
    // also checks where a new record's focus begins.
    QTRY_COMPARE(QApplication::focusWidget(), e.name);
    if (!typedCode.isEmpty()) {
        // The code is entered before the name, so the mnemonic is already filled when the name is
        // left.
        e.mnemonic->setFocus();
        QTest::keyClicks(e.mnemonic, typedCode);
        e.name->setFocus();
    }
    // Chinese comes in through the input method
    QInputMethodEvent typing;
    typing.setCommitString(QStringLiteral("研发部"));
    QApplication::sendEvent(e.name, &typing);
    // Tab takes the focus off the name, which is what triggers the mnemonic. The comparison that
    // follows does not retry, so the code must be there as soon as the key press returns.
    QTest::keyClick(e.name, Qt::Key_Tab);
    QCOMPARE(e.mnemonic->text(), saved);
    if (clearAgain) {
        // Here the empty mnemonic is the field being left, and moving back to the name has to fill
        // it again from the name already typed.
        e.mnemonic->setFocus();
        e.mnemonic->clear();
        e.name->setFocus();
        QCOMPARE(e.mnemonic->text(), saved);
    }
    // the insert stores it
    QTest::mouseClick(e.saveExit, Qt::LeftButton);
    QTRY_VERIFY(!e.window->isBusy());
    // A message shown to the user during opening or saving fails the row, and its text becomes the
    // failure message.
    QVERIFY2(messages.infoTexts().isEmpty(), qPrintable(messages.infoTexts().join(u'|')));
    QStringList contents;
    // Opening and saving may send other requests too, so the insert is recognised by namecode in
    // its field list. Exactly one such request is allowed, which rules out a double save.
    for (const FakeRequest &r : server.requests())
        if (r.text(QStringLiteral("fldname")).contains(QStringLiteral("namecode")))
            contents << r.text(QStringLiteral("fldcontent"));
    QCOMPARE(contents.size(), 1);
    // The code is searched for with its SQL quotes, as in 'YFB', so the same letters inside a
    // longer value would not pass.
    QVERIFY2(contents[0].contains(u'\'' + saved + u'\''), qPrintable(contents[0]));
}

QTEST_MAIN(TestMasterdataEditors)
#include "test_masterdata_editors.moc"
