/*
 * Checks that the test runner builds and runs, testing nothing else.
 */
#include <QTest>
class Smoke : public QObject { Q_OBJECT private slots: void runs() { QVERIFY(true); } };
QTEST_MAIN(Smoke)
#include "tst_smoke.moc"
