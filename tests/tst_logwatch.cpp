// The watch on a log's file as other programs change it: written in place, appended to
// several times in a row, replaced by a rename as sync tools do, deleted and written
// again; each burst told once, after the file has been quiet.

#include "app/LogWatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

void Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    QVERIFY(file.open(mode));
    file.write(bytes);
}

} // namespace

class LogWatchTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString Log() const { return FDir.filePath(QStringLiteral("diary.csv")); }

private slots:
    void init() { Write(Log(), "a,b,c\r\n", QIODevice::WriteOnly | QIODevice::Truncate); }

    void burstsToldOnceEach() {
        LogWatch watch;
        watch.SetQuietMs(150);
        int told = 0;
        watch.OnSettled = [&] { ++told; };
        watch.Watch(Log());

        // Three appends in a row: one burst.
        for (int i = 0; i < 3; ++i)
            Write(Log(), "d,e,f\r\n", QIODevice::Append);
        QTRY_COMPARE_WITH_TIMEOUT(told, 1, 5000);
        QTest::qWait(400);
        QCOMPARE(told, 1);

        // Replaced by a rename: the folder tells it, and the new file is watched from then
        // on, so a write into it in place is told as well.
        const QString temporary = FDir.filePath(QStringLiteral(".diary.csv.tmp"));
        Write(temporary, "x,y,z\r\n", QIODevice::WriteOnly);
        QVERIFY(std::rename(QFile::encodeName(temporary), QFile::encodeName(Log())) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(told, 2, 5000);
        Write(Log(), "g,h,i\r\n", QIODevice::Append);
        QTRY_COMPARE_WITH_TIMEOUT(told, 3, 5000);

        // Deleted, then written anew.
        QVERIFY(QFile::remove(Log()));
        QTRY_COMPARE_WITH_TIMEOUT(told, 4, 5000);
        Write(Log(), "j,k,l\r\n", QIODevice::WriteOnly);
        QTRY_COMPARE_WITH_TIMEOUT(told, 5, 5000);
        Write(Log(), "m,n,o\r\n", QIODevice::Append);
        QTRY_COMPARE_WITH_TIMEOUT(told, 6, 5000);
    }

    // Another path, or none, stops the watch on the old one.
    void watchMoved() {
        LogWatch watch;
        watch.SetQuietMs(50);
        int told = 0;
        watch.OnSettled = [&] { ++told; };
        watch.Watch(Log());
        watch.Watch(QString());
        Write(Log(), "d,e,f\r\n", QIODevice::Append);
        QTest::qWait(300);
        QCOMPARE(told, 0);
    }
};

QTEST_MAIN(LogWatchTest)
#include "tst_logwatch.moc"
