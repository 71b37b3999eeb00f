/*
 * A Qt test program whose class declares no test slots.
 */
#include <QtTest>
class TestGridExport : public QObject { Q_OBJECT };
QTEST_MAIN(TestGridExport)
#include "test_grid_export.moc"
