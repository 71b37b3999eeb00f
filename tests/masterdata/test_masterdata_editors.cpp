// The product and customer editors' forms: what their remark box keeps.
#include "masterdata/company_edit.h"
#include "masterdata/company_edit_fields.h"
#include "masterdata/goods_edit.h"
#include "masterdata/goods_edit_fields.h"

#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

class TestMasterdataEditors : public QObject {
    Q_OBJECT
private slots:
    void remarkKeepsFiveHundred_data();
    void remarkKeepsFiveHundred();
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

QTEST_MAIN(TestMasterdataEditors)
#include "test_masterdata_editors.moc"
