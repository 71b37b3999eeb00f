// The product and customer editors' forms: what their remark box keeps, and
// their Enter chain.
#include "masterdata/company_edit.h"
#include "masterdata/company_edit_fields.h"
#include "masterdata/goods_edit.h"
#include "masterdata/goods_edit_fields.h"

#include "listtools/lookup_edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

class TestMasterdataEditors : public QObject {
    Q_OBJECT
private slots:
    void remarkKeepsFiveHundred_data();
    void remarkKeepsFiveHundred();
    void enterChain_data();
    void enterChain();
};

void TestMasterdataEditors::remarkKeepsFiveHundred_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("pasted");
    QTest::addColumn<int>("kept");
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
    remark->insertPlainText(QString(pasted, QChar(u'备')));
    QCOMPARE(remark->toPlainText().size(), kept);
    // a key typed at the limit adds nothing
    remark->moveCursor(QTextCursor::End);
    QTest::keyClick(remark, Qt::Key_A);
    QCOMPARE(remark->toPlainText().size(), std::min(kept + 1, 500));
}

void TestMasterdataEditors::enterChain_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("unusable"); // the field made disabled ("-d") or hidden ("-h"), or ""
    QTest::addColumn<QString>("expected");

    QTest::newRow("goods: the model to the first page") << "goods"
                                                        << "Edit4"
                                                        << ""
                                                        << "Edit5";
    QTest::newRow("goods: over a disabled lookup") << "goods"
                                                   << "Box_Goodstype"
                                                   << "Box_Texture-d"
                                                   << "Box_Parea";
    QTest::newRow("goods: over a hidden field") << "goods"
                                                << "Box_Color"
                                                << "Edit6-h"
                                                << "Edit7";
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
        QWidget *w = named.value(unusable.chopped(2));
        QVERIFY(w);
        if (unusable.endsWith(u"-d"))
            w->setEnabled(false);
        else
            w->hide();
    }
    fields->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fields.get()));
    QWidget *start = named.value(from);
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), named.value(expected));
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(remark->toPlainText(), from == u"Memo1" ? QStringLiteral("\n") : QString());
}

QTEST_MAIN(TestMasterdataEditors)
#include "test_masterdata_editors.moc"
