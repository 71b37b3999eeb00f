#include "platform/lazymod/lazy_module.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLazyModules : public QObject {
    Q_OBJECT
private slots:
    void loadFailuresAreReported_data();
    void loadFailuresAreReported();
    void mergeReportsTheFailingInput();
    void modulesLoad();
};

void TestLazyModules::loadFailuresAreReported_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<QString>("named");
    QTest::newRow("missing module") << QByteArray("libcontract-none.so") << QByteArray("/nonexistent/libcontract-none.so")
                                    << QByteArray("entry") << QStringLiteral("libcontract-none.so");
    QTest::newRow("missing entry") << QByteArray("libcontract-pdfmerge.so") << QByteArray(PDFMERGE_MODULE_FILE)
                                   << QByteArray("no_such_entry") << QStringLiteral("no_such_entry");
}

void TestLazyModules::loadFailuresAreReported()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, symbol);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!ResolveLazyModule(file.constData(), path.constData(), symbol.constData(), &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    // asked again: the same answer, without a second load attempt going wrong
    QString again;
    QVERIFY(!ResolveLazyModule(file.constData(), path.constData(), symbol.constData(), &again));
    QCOMPARE(again, error);
}

void TestLazyModules::mergeReportsTheFailingInput()
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.pdf"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a pdf");
    f.close();
    QString failed;
    QString error;
    QVERIFY(!MergePdfDocuments({bad}, dir.filePath(QStringLiteral("out.pdf")), &failed, &error));
    QCOMPARE(failed, bad);
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.pdf"))));
}

void TestLazyModules::modulesLoad()
{
    QString error;
    QVERIFY2(CreateCameraDevice(&error) != nullptr, qPrintable(error));
    QVERIFY2(LoadChartEngine(&error) != nullptr, qPrintable(error));
}

QTEST_MAIN(TestLazyModules)
#include "test_lazy_modules.moc"
