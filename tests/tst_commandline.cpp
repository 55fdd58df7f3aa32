// The command line: what each form of it starts (a window or none, the exit code, the
// texts printed) and which log the window then shows; and the built program answering
// --version, --help and a mistyped option without a display.

#include "ScratchFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "app/CommandLine.h"
#include "platform/widgets/HeaderControl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>

namespace {
// Runs lists of arguments through ParseCommandLine and compares the CommandLine it returns: start
// a window or not, exit code, printed texts, log file. Where a window is due, a test window opens
// the parsed log, and its grid, header, save name and dialogs are checked as well. A last group
// starts the built program itself, so that the exit code and both output streams come from a real
// process. The tables share this hint, which follows the error line wherever an option is refused
// with exit code 2.
const QString kUsageHint = QStringLiteral("使い方は quillbook --help で表示します。\n");
}

class CommandLineTest : public ScratchFolderTest {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, not just once per test. arguments() depends on
    // that: its mkfifo fails if the name already exists in the folder.
    void init() { QVERIFY(MakeScratchFolder()); }
    void arguments_data();
    void arguments();
    void optionForms_data();
    void optionForms();
    void helpText();
    void program_data();
    void program();
};

// From the arguments to what the user sees, the window's log opened as the program
// opens it at start. Files in the scratch folder: diary.csv (two entries), pipe (a FIFO
// no one writes to), other.csv; missing.csv does not exist.
void CommandLineTest::arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    // When false, arguments() returns after the printed texts, so the grid, header and error box
    // columns of that row are not compared.
    QTest::addColumn<bool>("window");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("logColumn"); // the grid's Log cells, rows 1 on
    // The count takes in the heading row: 1 for a grid without entries, 3 for the two entries of
    // diary.csv.
    QTest::addColumn<int>("usedRows");
    // The same text is expected as the save dialog's file name, and the file commands must be
    // enabled exactly when it is not empty.
    QTest::addColumn<QString>("header"); // "<folder>" stands for the scratch folder
    // Empty means that no error box may appear; otherwise exactly one must, with this text.
    QTest::addColumn<QString>("errorBox");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");

    const QString none;
    const QString denied = QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました.");
    // One empty string, not an empty list: without a log the grid still has a blank row 1, whose
    // Log cell is compared.
    const QStringList empty{none};
    const QStringList diary{QStringLiteral("会議"), QStringLiteral("発注")};
    QTest::newRow("none") << QStringList() << true << 0 << empty << 1 << none << none << none
                          << none;
    QTest::newRow("a log") << QStringList{"diary.csv"} << true << 0 << diary << 3
                           << "<folder>/diary.csv" << none << none << none;
    QTest::newRow("a log by its full name")
        << QStringList{"<folder>/diary.csv"} << true << 0 << diary << 3 << "<folder>/diary.csv"
        << none << none << none;
    // Parsing does not look for the file: the window starts with exit code 0, and the error comes
    // up only when the window tries to open the log. The header then stays empty.
    QTest::newRow("a missing file") << QStringList{"missing.csv"} << true << 0 << empty << 1 << none
                                    << QStringLiteral("ﾌｧｲﾙが見つかりません.") << none << none;
    // An ordinary open for reading waits on a FIFO until someone writes to it, so the window has
    // to refuse it without such an open or the test would hang.
    QTest::newRow("a FIFO") << QStringList{"pipe"} << true << 0 << empty << 1 << none << denied
                            << none << none;
    // Reading /dev/zero never reaches an end, so it too must be refused before its contents are
    // read.
    QTest::newRow("a device") << QStringList{"/dev/zero"} << true << 0 << empty << 1 << none
                              << denied << none << none;
    // The first name wins. The other is only reported on standard error, and the exit code stays
    // 0.
    QTest::newRow("two files")
        << QStringList{"diary.csv", "other.csv"} << true << 0 << diary << 3 << "<folder>/diary.csv"
        << none << none
        << QStringLiteral(
               "quillbook: ログは一度に一つだけ開けます。次のファイルは開きません: other.csv\n");
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << QStringList() << 0
                               << none << none << "Quillbook 1.1.1.1\n"
                               << none;
    // The option outweighs the file, whichever comes first: nothing is opened and the parsed log
    // file is empty.
    QTest::newRow("--version beside a file")
        << QStringList{"diary.csv", "--version"} << false << 0 << QStringList() << 0 << none << none
        << "Quillbook 1.1.1.1\n"
        << none;
    QTest::newRow("an unknown option")
        << QStringList{"--frobnicate", "diary.csv"} << false << 2 << QStringList() << 0 << none
        << none << none
        << QStringLiteral("quillbook: 不明なオプションです: --frobnicate\n") + kUsageHint;
}

void CommandLineTest::arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, window);
    QFETCH(int, exitCode);
    QFETCH(QStringList, logColumn);
    QFETCH(int, usedRows);
    QFETCH(QString, header);
    QFETCH(QString, errorBox);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);

    // The second entry has a blank stamp and a blank third field, yet it must still count as a
    // used row: heading plus two entries gives 3.
    WriteFileBytes(Path("diary.csv"),
                   SjisBytes(QStringLiteral("\"2001/05/12 9:05:33\",会議,資料\r\n"
                                            "\" \",発注,\" \"\r\n")));
    WriteFileBytes(Path("other.csv"), QByteArray("a,b,c\r\n"));
    // The mode lets the owner read the FIFO, so the refusal expected for it comes from the kind of
    // file and not from its permissions.
    QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0644), 0);
    // The data function runs before init() has made the folder, so the table can only hold a
    // placeholder, which is filled in here.
    arguments.replaceInStrings(QStringLiteral("<folder>"), Folder());
    header.replace(QStringLiteral("<folder>"), Folder());

    // The program's name goes first, as in argv. The folder stands in for the current one, so
    // diary.csv becomes the full path that the header must show.
    const CommandLine command =
        ParseCommandLine(QStringList{QStringLiteral("quillbook")} + arguments, Folder());
    QCOMPARE(command.startWindow, window);
    QCOMPARE(command.exitCode, exitCode);
    QCOMPARE(command.standardOutput, standardOutput);
    QCOMPARE(command.standardError, standardError);
    if (!window) {
        QCOMPARE(command.logFile, QString());
        return;
    }

    // Set up before the window, so that an error box raised while the log opens is caught here and
    // can be counted below.
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    if (!command.logFile.isEmpty())
        w->OpenGivenLog(command.logFile);
    QStringList shown;
    for (int r = 1; r < w->SG1->RowCount(); ++r)
        shown << CellText(*w->SG1, 1, r);
    QCOMPARE(shown, logColumn);
    QCOMPARE(w->UsedRows(), usedRows);
    QCOMPARE(w->HC1->SectionText(), header);
    QCOMPARE(w->SaveDialog1.FileName, header);
    QCOMPARE(FileCommandsEnabled(*w), !header.isEmpty());
    // Opening a log, or failing to, must not count as a change to it.
    QCOMPARE(w->ChangeCount(), 0);
    const auto errors = dialogs.askedOf(ScriptedDialogs::Kind::Error);
    // The size is compared first, since QCOMPARE leaves the function on a mismatch and errors[0]
    // is then not reached on an empty list.
    QCOMPARE(errors.size(), size_t(errorBox.isEmpty() ? 0 : 1));
    if (!errorBox.isEmpty())
        QCOMPARE(errors[0].text, errorBox);
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::File).size(), size_t(0));
}

// How options and names are told apart: Qt's own options with their values, dashes,
// "--", and the names made absolute against the current folder /home/u/logs.
void CommandLineTest::optionForms_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the window starts
    QTest::addColumn<QString>("logFile");
    QTest::addColumn<QString>("standardError");

    QTest::newRow("-v") << QStringList{"-v"} << 0 << QString() << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << QString() << QString();
    QTest::newRow("-help") << QStringList{"-help"} << 0 << QString() << QString();
    // The value belongs to the option. Were it taken for a file, the log would be
    // /home/u/logs/fusion and a.csv would be reported as a second one.
    QTest::newRow("Qt's style and its value")
        << QStringList{"-style", "fusion", "a.csv"} << -1 << "/home/u/logs/a.csv" << QString();
    QTest::newRow("Qt's style=value")
        << QStringList{"-style=fusion", "a.csv"} << -1 << "/home/u/logs/a.csv" << QString();
    QTest::newRow("Qt's platform, no file")
        << QStringList{"-platform", "xcb"} << -1 << QString() << QString();
    // This option takes no value, so the word after it is the log.
    QTest::newRow("Qt's reverse") << QStringList{"-reverse", "a.csv"} << -1 << "/home/u/logs/a.csv"
                                  << QString();
    QTest::newRow("Qt's option without its value")
        << QStringList{"a.csv", "-style"} << 2 << QString()
        << QStringLiteral("quillbook: 値がありません: -style\n") + kUsageHint;
    QTest::newRow("unknown single dash")
        << QStringList{"-x"} << 2 << QString()
        << QStringLiteral("quillbook: 不明なオプションです: -x\n") + kUsageHint;
    // The message names the option only, without the equals sign and the value.
    QTest::newRow("unknown with a value")
        << QStringList{"--level=3"} << 2 << QString()
        << QStringLiteral("quillbook: 不明なオプションです: --level\n") + kUsageHint;
    QTest::newRow("a name after --")
        << QStringList{"--", "-odd.csv"} << -1 << "/home/u/logs/-odd.csv" << QString();
    QTest::newRow("./ is cleaned")
        << QStringList{"./sub//a.csv"} << -1 << "/home/u/logs/sub/a.csv" << QString();
    // Folding link/.. away would give /home/u/logs/a.csv, which is another file when link is a
    // symbolic link to a folder elsewhere.
    QTest::newRow(".. is left to the file system")
        << QStringList{"link/../a.csv"} << -1 << "/home/u/logs/link/../a.csv" << QString();
    QTest::newRow("a name with blanks and kanji") << QStringList{"given log 日記.csv"} << -1
                                                  << "/home/u/logs/given log 日記.csv" << QString();
    // An empty name must not be joined to the current folder, which would make the folder itself
    // the log.
    QTest::newRow("an empty argument names nothing")
        << QStringList{""} << -1 << QString() << QString();
    // An absolute name stays as it is. The names left over are listed in their order with a blank
    // between and no quotes, so "c d.csv" reads like two words.
    QTest::newRow("three files")
        << QStringList{"/a.csv", "b.csv", "c d.csv"} << -1 << "/a.csv"
        << QStringLiteral("quillbook: ログは一度に一つだけ開けます。次のファイルは開きません: "
                          "b.csv c d.csv\n");
}

void CommandLineTest::optionForms() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, logFile);
    QFETCH(QString, standardError);
    const CommandLine command = ParseCommandLine(
        QStringList{QStringLiteral("quillbook")} + arguments, QStringLiteral("/home/u/logs"));
    QCOMPARE(command.startWindow, exitCode < 0);
    // The -1 is only the table's mark for a starting window; CommandLine itself then holds 0.
    QCOMPARE(command.exitCode, qMax(exitCode, 0));
    QCOMPARE(command.logFile, logFile);
    QCOMPARE(command.standardError, standardError);
    // Text on standard output goes with exit code 0 alone: a starting window (-1) and a refused
    // option (2) must leave it empty.
    QCOMPARE(command.standardOutput.isEmpty(), exitCode != 0);
}

void CommandLineTest::helpText() {
    const CommandLine command = ParseCommandLine(
        QStringList{QStringLiteral("quillbook"), QStringLiteral("--help")}, QStringLiteral("/"));
    const QStringList lines = command.standardOutput.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("使い方: quillbook [オプション] [ファイル]"));
    QVERIFY(lines.contains(QStringLiteral("  -h, --help     この説明を表示して終了します")));
    QVERIFY(lines.contains(QStringLiteral("  -v, --version  バージョンを表示して終了します")));
    // Qt's own options stay out of the list.
    QVERIFY(!command.standardOutput.contains(QStringLiteral("-platform")));
    QCOMPARE(lines.last(), QString()); // ends with a line break
}

// The built program where no display can be had: a window it tried to open would end it
// with Qt's fatal error instead of these answers.
void CommandLineTest::program_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Only the start is compared, as the help goes on after its first line. Empty means that
    // nothing at all may be printed there.
    QTest::addColumn<QString>("standardOutputStart");
    QTest::addColumn<QString>("standardError");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Quillbook 1.1.1.1\n"
                               << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << QStringLiteral("使い方: quillbook [オプション] [ファイル]\n")
                            << QString();
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << QString()
        << QStringLiteral("quillbook: 不明なオプションです: --bogus\n") + kUsageHint;
}

void CommandLineTest::program() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, standardOutputStart);
    QFETCH(QString, standardError);
    QProcess process;
    // The rest of the environment is kept, and just the variables that bear on the display and the
    // language are changed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // With no plugin of this name, creating a GUI application aborts the process, which the
    // exitStatus() check below would see as a crash.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    // The Japanese texts are read back as UTF-8 below, so the program has to run in a UTF-8
    // locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILL_PROGRAM), arguments);
    // Also false when the program could not be started, not only when a minute has passed.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(err, standardError);
    QCOMPARE(process.exitCode(), exitCode);
    if (standardOutputStart.isEmpty())
        QCOMPARE(out, QString());
    else
        QVERIFY2(out.startsWith(standardOutputStart), qPrintable(out));
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
