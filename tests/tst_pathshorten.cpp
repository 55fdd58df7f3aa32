// Fitting the log file's path into the header bar's width.

#include "platform/files/PathShorten.h"
#include "platform/text/Fonts.h"

#include <QFontMetrics>
#include <QTest>

// Checks which shorter form of a path is chosen for a given width. Each data row names a path, a
// text whose width sets the limit, and the form expected; shortens() measures that text and passes
// the result to ShortenPath in the same font. The forms are tried from the longest down: the whole
// path, folders replaced from the left by dots, dots without the root, and at last the bare file
// name. A separate test covers widths too small even for that name.
class TestPathShorten : public QObject {
    Q_OBJECT

private slots:
    void shortens_data();
    void shortens();
    void bareNameEvenWhenTooWide();
};

void TestPathShorten::shortens_data() {
    QTest::addColumn<QString>("path");
    // The width allowed is that of this text plus slack pixels, so the cases hold in any font.
    QTest::addColumn<QString>("widthOf");
    // Added to the measured width; -1 makes the limit a single pixel too narrow for the text.
    QTest::addColumn<int>("slack");
    QTest::addColumn<QString>("shown");

    const QString home = QStringLiteral("/home/user/logs/diary.csv");
    // The limit is inclusive: a path exactly as wide as the space stays whole.
    QTest::newRow("fits exactly") << home << home << 0 << home;
    QTest::newRow("first directory goes") << home << QStringLiteral("/.../user/logs/diary.csv") << 0
                                          << QStringLiteral("/.../user/logs/diary.csv");
    QTest::newRow("one pixel short of whole")
        << home << home << -1 << QStringLiteral("/.../user/logs/diary.csv");
    // Two folders are gone, yet there is one set of dots: /.../user/logs/diary.csv is still too
    // wide, so user goes as well.
    QTest::newRow("root stays in front") << home << QStringLiteral("/.../logs/diary.csv") << 0
                                         << QStringLiteral("/.../logs/diary.csv");
    QTest::newRow("only dots before the name")
        << home << QStringLiteral("/.../diary.csv") << 0 << QStringLiteral("/.../diary.csv");
    // The leading slash is given up only after the last folder, when /.../diary.csv no longer
    // fits.
    QTest::newRow("root dropped") << home << QStringLiteral(".../diary.csv") << 0
                                  << QStringLiteral(".../diary.csv");
    QTest::newRow("bare name") << home << QStringLiteral("diary.csv") << 0
                               << QStringLiteral("diary.csv");

    // The limit is the width of the trimmed text, so the blanks must be removed before measuring
    // or the path would be shortened needlessly.
    QTest::newRow("trimmed, then whole")
        << QStringLiteral(" \t/home/user/diary.csv\r\n ") << QStringLiteral("/home/user/diary.csv")
        << 0 << QStringLiteral("/home/user/diary.csv");
    QTest::newRow("trimmed, then shortened")
        << QStringLiteral("  /home/user/diary.csv ") << QStringLiteral("/.../user/diary.csv") << 0
        << QStringLiteral("/.../user/diary.csv");
    // QString::trimmed() would strip U+3000 as well, so it can't do the trimming here: the
    // character may be part of a file's name.
    QTest::newRow("ideographic space is no blank")
        << QStringLiteral("/tmp/a.csv\u3000") << QStringLiteral("/tmp/a.csv\u3000") << 0
        << QStringLiteral("/tmp/a.csv\u3000");

    // 🗒 takes two UTF-16 units in a QString; cutting only at slashes keeps such pairs together.
    const QString unicode = QStringLiteral("/home/Müller/日記🗒/notes/メモ🗒.csv");
    QTest::newRow("unicode whole") << unicode << unicode << 0 << unicode;
    QTest::newRow("unicode folders give way")
        << unicode << QStringLiteral("/.../日記🗒/notes/メモ🗒.csv") << 0
        << QStringLiteral("/.../日記🗒/notes/メモ🗒.csv");
    QTest::newRow("unicode name kept") << unicode << QStringLiteral(".../メモ🗒.csv") << 0
                                       << QStringLiteral(".../メモ🗒.csv");

    // With no root to keep, the dots come first from the start.
    const QString relative = QStringLiteral("logs/2001/diary.csv");
    QTest::newRow("relative first step") << relative << QStringLiteral(".../2001/diary.csv") << 0
                                         << QStringLiteral(".../2001/diary.csv");
    QTest::newRow("relative last step")
        << relative << QStringLiteral(".../diary.csv") << 0 << QStringLiteral(".../diary.csv");
    // The limit is narrower than the name by its last letter, and still the name comes back uncut.
    QTest::newRow("relative bare name")
        << relative << QStringLiteral("diary.cs") << 0 << QStringLiteral("diary.csv");

    // A leading ~ is kept in front of the dots as the root slash is, and dropped at the same
    // stage.
    const QString tilde = QStringLiteral("~/logs/2001/diary.csv");
    QTest::newRow("home stays in front") << tilde << QStringLiteral("~/.../2001/diary.csv") << 0
                                         << QStringLiteral("~/.../2001/diary.csv");
    QTest::newRow("home with dots only")
        << tilde << QStringLiteral("~/.../diary.csv") << 0 << QStringLiteral("~/.../diary.csv");
    QTest::newRow("home dropped") << tilde << QStringLiteral(".../diary.csv") << 0
                                  << QStringLiteral(".../diary.csv");

    // There is no folder to replace, so the slash simply goes; dots would only make the text
    // longer.
    QTest::newRow("file in root") << QStringLiteral("/diary.csv") << QStringLiteral("diary.csv")
                                  << 0 << QStringLiteral("diary.csv");
    // The empty parts between doubled slashes leave no trace: srv gives way and single slashes
    // remain.
    QTest::newRow("doubled slashes")
        << QStringLiteral("//srv//logs/diary.csv") << QStringLiteral("/.../logs/diary.csv") << 0
        << QStringLiteral("/.../logs/diary.csv");
    // The name is what follows the last slash, whether or not it has a dot.
    QTest::newRow("dot in a folder name")
        << QStringLiteral("/data/v1.2/diary") << QStringLiteral("/.../v1.2/diary") << 0
        << QStringLiteral("/.../v1.2/diary");
}

void TestPathShorten::shortens() {
    QFETCH(QString, path);
    QFETCH(QString, widthOf);
    QFETCH(int, slack);
    QFETCH(QString, shown);

    // Limit and candidates are measured with the same metrics, so the outcome rests on which text
    // is wider and not on pixel counts.
    const QFontMetrics fm(fonts::JapaneseGothic(12));
    QCOMPARE(ShortenPath(path, fm, fm.horizontalAdvance(widthOf) + slack), shown);
}

void TestPathShorten::bareNameEvenWhenTooWide() {
    const QFontMetrics fm(fonts::JapaneseGothic(12));
    // One pixel holds no form at all; the result may then exceed the limit, and the caller has to
    // cope with that.
    QCOMPARE(ShortenPath(QStringLiteral("/home/user/logs/diary.csv"), fm, 1),
             QStringLiteral("diary.csv"));
    QCOMPARE(ShortenPath(QStringLiteral("/diary.csv"), fm, 0), QStringLiteral("diary.csv"));
    QCOMPARE(ShortenPath(QStringLiteral("diary.csv"), fm, 0), QStringLiteral("diary.csv"));
    // Blanks alone trim to nothing, which gives an empty string and no dots.
    QCOMPARE(ShortenPath(QStringLiteral(" \t "), fm, 0), QString());
}

// Font metrics need a GUI application object, which QTEST_MAIN creates and QTEST_GUILESS_MAIN
// would not.
QTEST_MAIN(TestPathShorten)
#include "tst_pathshorten.moc"
