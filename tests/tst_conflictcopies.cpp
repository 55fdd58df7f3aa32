// The names sync tools give the copies of a log they could not reconcile, told apart from
// the folder's other files, and the copies of a log found beside it, oldest first.

#include "storage/ConflictCopies.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks two functions of conflictcopies. IsCopyOf gets a file name and a log's name and decides
// from the names alone, with no file on disk. Find gets the path of a real log in a temporary
// folder and must return the copies lying beside it in the order of their modification times,
// leaving out the log and unrelated files.
class ConflictCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("copy");
        const QString diary = QStringLiteral("diary.csv");
        QTest::newRow("Syncthing")
            << "diary.sync-conflict-20261218-093000-ABCDEFG.csv" << diary << true;
        QTest::newRow("Nextcloud")
            << "diary (conflicted copy 2026-12-18 093000).csv" << diary << true;
        QTest::newRow("ownCloud") << "diary_conflict-20261218-093000.csv" << diary << true;
        QTest::newRow("Dropbox") << "diary (Taro's conflicted copy 2026-12-18).csv" << diary
                                 << true;
        QTest::newRow("Dropbox, numbered")
            << "diary (Taro's conflicted copy 2026-12-18 (1)).csv" << diary << true;
        QTest::newRow("rclone 1") << "diary.csv.conflict1" << diary << true;
        QTest::newRow("rclone 2") << "diary.csv.conflict2" << diary << true;
        QTest::newRow("Japanese name") << "日記 (conflicted copy 2026-12-18 093000).csv"
                                       << "日記.csv" << true;
        // Without an extension the tool's mark simply ends the name.
        QTest::newRow("no extension") << "diary.sync-conflict-20261218-093000-ABCDEFG"
                                      << "diary" << true;
        // Only the last dot starts the extension: the mark stands between "my.diary" and ".csv".
        QTest::newRow("dots in the name") << "my.diary.sync-conflict-20261218-093000-ABCDEFG.csv"
                                          << "my.diary.csv" << true;
        QTest::newRow("the log itself") << "diary.csv" << diary << false;
        QTest::newRow("another log's copy")
            << "notes.sync-conflict-20261218-093000-ABCDEFG.csv" << diary << false;
        // It is not enough that the name begins with "diary": the mark has to follow the log's
        // base name directly.
        QTest::newRow("a longer name's copy")
            << "diary2.sync-conflict-20261218-093000-ABCDEFG.csv" << diary << false;
        QTest::newRow("another extension")
            << "diary.sync-conflict-20261218-093000-ABCDEFG.txt" << diary << false;
        // The id after the time has three characters here against seven in the accepted names, so
        // the name is refused.
        QTest::newRow("short device id")
            << "diary.sync-conflict-20261218-093000-ABC.csv" << diary << false;
        QTest::newRow("no date") << "diary (conflicted copy).csv" << diary << false;
        QTest::newRow("a backup") << "diary.csv~" << diary << false;
        // Parentheses and the plus sign are operators in a regular expression, so a log's name has
        // to be matched literally.
        QTest::newRow("pattern characters in the name")
            << "d(i)a+ry.sync-conflict-20261218-093000-ABCDEFG.csv"
            << "d(i)a+ry.csv" << true;
    }
    void names() {
        QFETCH(QString, name);
        QFETCH(QString, log);
        QFETCH(bool, copy);
        QCOMPARE(conflictcopies::IsCopyOf(name, log), copy);
    }

    // The copies of the log in its folder, by their times, whatever else lies there.
    void foundOldestFirst() {
        QTemporaryDir dir;
        // Makes a file whose modification time lies the given number of seconds in the past, so
        // the order does not hang on how fast the files are made.
        const auto make = [&](const QString& name, qint64 secondsAgo) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x,y,z\r\n");
            // Written out first, or the close's write would move the time to now.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                             QFileDevice::FileModificationTime));
        };
        make(QStringLiteral("diary.csv"), 0);
        make(QStringLiteral("diary.sync-conflict-20261218-093000-ABCDEFG.csv"), 10);
        make(QStringLiteral("diary (conflicted copy 2026-12-18 093000).csv"), 300);
        make(QStringLiteral("diary.csv.conflict1"), 60);
        // Older than every copy of the diary: if Find took it in, it would come first and the
        // count would be off.
        make(QStringLiteral("notes.sync-conflict-20261218-093000-ABCDEFG.csv"), 500);
        make(QStringLiteral("diary.txt"), 400);
        // The folder keeps the time of its making, unlike the files, so only its presence is
        // checked below and not its place.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("diary_conflict-20261218-093000.csv")));
        const QStringList found = conflictcopies::Find(dir.filePath(QStringLiteral("diary.csv")));
        QStringList names;
        for (const QString& path : found)
            names << QFileInfo(path).fileName();
        // A folder of such a name is listed too: the reading names and skips it.
        QCOMPARE(names.size(), 4);
        // The oldest copy, 300 seconds back, comes first although it was made after the one of 10
        // seconds.
        QCOMPARE(names.mid(0, 1), QStringList{"diary (conflicted copy 2026-12-18 093000).csv"});
        QVERIFY(names.contains("diary_conflict-20261218-093000.csv"));
        // 60 seconds old against 10, so the rclone copy stands before the Syncthing one wherever
        // the folder falls.
        QCOMPARE(names.indexOf("diary.csv.conflict1") <
                     names.indexOf("diary.sync-conflict-20261218-093000-ABCDEFG.csv"),
                 true);
        QCOMPARE(QFileInfo(found[0]).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }
};

QTEST_MAIN(ConflictCopiesTest)
#include "tst_conflictcopies.moc"
