// What an open could not place in cells, as the window tells it and asks about it: the
// notice's words, the question before a save over that same file (No writes nothing and
// leaves the log unsaved), and the mark ending at a save, a close or another open.

#include "ScratchFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "app/FileNotices.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QFile>
#include <QTest>

namespace {

LeftOut Made(int64_t fields, int64_t bytes, int64_t lineCount, std::vector<int64_t> firstLines,
             bool afterEndMark) {
    LeftOut leftOut;
    leftOut.fields = fields;
    leftOut.bytes = bytes;
    leftOut.lineCount = lineCount;
    leftOut.firstLines = std::move(firstLines);
    leftOut.afterEndMark = afterEndMark;
    leftOut.lastLine = leftOut.firstLines.empty() ? 0 : leftOut.firstLines.back();
    return leftOut;
}

// A spreadsheet's five columns on lines 2, 5 and 9: the mark the open of such a file sets.
const LeftOut kFiveColumns = Made(4, 12, 3, {2, 5, 9}, false);

const QString kEnd = QStringLiteral("このファイルに保存すると、読み込めなかった内容は失われます。"
                                    "別の名前で保存すれば、このファイルはそのまま残ります。");
const QString kSaveQuestion =
    QStringLiteral("このファイルには、開いたときにログに読み込めなかった内容があります（2、5、9 "
                   "行目）。上書きすると、その内容は失われます。上書きしますか？");
const QByteArray kFile("\"2001/01/01 1:00:00\",a,b,c,d,e\r\n");

} // namespace

Q_DECLARE_METATYPE(LeftOut)

class LeftOutTest : public ScratchFolderTest {
    Q_OBJECT
private slots:
    void init() { QVERIFY(MakeScratchFolder()); }
    void noticeWords_data();
    void noticeWords();
    void noticeAtOpen();
    void noticeShown();
    void saveQuestionWords_data();
    void saveQuestionWords();
    void saveOverTheFile_data();
    void saveOverTheFile();
    void fileGoneAsksNothing();
    void markEnds_data();
    void markEnds();

private:
    // A window on log.csv (kFile), one entry added, marked as its open would mark it.
    std::unique_ptr<TFmMein> Opened(ScriptedDialogs& dialogs);
};

std::unique_ptr<TFmMein> LeftOutTest::Opened(ScriptedDialogs& dialogs) {
    WriteFileBytes(Path(QStringLiteral("log.csv")), kFile);
    auto w = MakeTestWindow();
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    dialogs.AnswerMessage(mb::IDOK); // the open's notice of what it left out
    w->sbFileOpen->click();
    w->SetFileFactsForTesting(LogFileForm{}, kFiveColumns);
    w->sbNewItem->click();
    dialogs.clear();
    return w;
}

void LeftOutTest::noticeWords_data() {
    QTest::addColumn<LeftOut>("leftOut");
    QTest::addColumn<QString>("said");
    QTest::newRow("one line: fields past the third")
        << Made(2, 9, 1, {2}, false)
        << QStringLiteral("このファイルの 2 行目に、ログに読み込めなかった内容があります（フィール"
                          "ド 2 個、計 9 バイト）。") +
               kEnd;
    QTest::newRow("three lines, each named") << kFiveColumns
                                             << QStringLiteral("このファイルの 3 行（2、5、9 行目）"
                                                               "に、ログに読み込めなかった内容があ"
                                                               "ります（フィールド 4 個、計 12 バイ"
                                                               "ト）。") +
                                                    kEnd;
    QTest::newRow("more lines than named, bytes after NULs only")
        << Made(0, 123456, 5000, {1, 2, 3, 4, 1200}, false)
        << QStringLiteral("このファイルの 5,000 行（1、2、3、4、1,200 行目など）に、ログに読み込め"
                          "なかった内容があります（123,456 バイト）。") +
               kEnd;
    QTest::newRow("a Ctrl-Z mid-file")
        << Made(0, 30, 1, {7}, true)
        << QStringLiteral("このファイルの 7 行目に、ログに読み込めなかった内容があります（30 バイ"
                          "ト）。途中にファイルの終わりを示す文字（Ctrl-Z）があり、その後ろは読み込"
                          "んでいません。") +
               kEnd;
    QTest::newRow("no line noted")
        << Made(0, 5, 0, {}, true)
        << QStringLiteral("このファイルには、ログに読み込めなかった内容があります（5 バイト）。途中"
                          "にファイルの終わりを示す文字（Ctrl-Z）があり、その後ろは読み込んでいま"
                          "せん。") +
               kEnd;
}

void LeftOutTest::noticeWords() {
    QFETCH(LeftOut, leftOut);
    QFETCH(QString, said);
    QCOMPARE(notices::LeftOutOnOpen(leftOut), said);
}

void LeftOutTest::noticeAtOpen() {
    // The file's three fields past the third, told once the log shows.
    WriteFileBytes(Path(QStringLiteral("log.csv")), kFile);
    auto w = MakeTestWindow();
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    dialogs.AnswerMessage(mb::IDOK);
    w->sbFileOpen->click();
    QCOMPARE(dialogs.unanswered(), 0);
    const auto said = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(said.size(), size_t(1));
    QCOMPARE(said[0].text, QStringLiteral("このファイルの 1 行目に、ログに読み込めなかった内容が"
                                          "あります（フィールド 3 個、計 3 バイト）。") +
                               kEnd);
    QCOMPARE(w->UsedRows(), 2);
    QCOMPARE(w->LeftOutOfLog().fields, 3);
}

void LeftOutTest::noticeShown() {
    ScriptedDialogs dialogs;
    auto w = Opened(dialogs);
    w->SayLeftOut();
    const auto said = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(said.size(), size_t(1));
    QCOMPARE(said[0].text, notices::LeftOutOnOpen(kFiveColumns));
    QCOMPARE(said[0].caption, QStringLiteral("ログの読み込み"));
    QCOMPARE(said[0].style, 0x40); // information, OK alone
    QVERIFY(said[0].ownerShown);
}

void LeftOutTest::saveQuestionWords_data() {
    QTest::addColumn<LeftOut>("leftOut");
    QTest::addColumn<QString>("asked");
    QTest::newRow("lines named") << kFiveColumns << kSaveQuestion;
    QTest::newRow("more lines than named")
        << Made(0, 40, 8, {1, 3, 5, 7, 9}, false)
        << QStringLiteral(
               "このファイルには、開いたときにログに読み込めなかった内容があります（1、"
               "3、5、7、9 行目など）。上書きすると、その内容は失われます。上書きしますか"
               "？");
    QTest::newRow("no line noted")
        << Made(0, 5, 0, {}, true)
        << QStringLiteral("このファイルには、開いたときにログに読み込めなかった内容があります。上"
                          "書きすると、その内容は失われます。上書きしますか？");
}

void LeftOutTest::saveQuestionWords() {
    QFETCH(LeftOut, leftOut);
    QFETCH(QString, asked);
    QCOMPARE(notices::LeftOutOnSave(leftOut), asked);
}

void LeftOutTest::saveOverTheFile_data() {
    QTest::addColumn<QString>("command"); // save, or close answered Yes to the save question
    QTest::addColumn<int>("answer");      // to the left-out question
    QTest::newRow("save, yes") << "save" << mb::IDYES;
    QTest::newRow("save, no") << "save" << mb::IDNO;
    QTest::newRow("close, yes") << "close" << mb::IDYES;
    QTest::newRow("close, no") << "close" << mb::IDNO;
}

void LeftOutTest::saveOverTheFile() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    ScriptedDialogs dialogs;
    auto w = Opened(dialogs);
    const bool close = command == u"close";
    if (close)
        dialogs.AnswerMessage(mb::IDYES);
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    dialogs.AnswerMessage(answer);
    if (close)
        w->sbLogClose->click();
    else
        w->sbFileSave->click();

    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(dialogs.unanswered(), 0);
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    const auto& q = asked.back();
    QCOMPARE(q.text, kSaveQuestion);
    QCOMPARE(q.caption, QStringLiteral("保存の確認"));
    QCOMPARE(q.style, 0x134); // exclamation, Yes and No, No the default
    if (answer == mb::IDYES) {
        QCOMPARE(
            ReadFileBytes(Path(QStringLiteral("log.csv"))),
            QByteArray("\"2001/01/01 1:00:00\",a,b\r\n\"2001/05/12 9:05:33\",\" \",\" \"\r\n"));
        QCOMPARE(w->ChangeCount(), 0);
        QVERIFY(!w->LeftOutOfLog().Any());
    } else {
        // Nothing written, the log as it was: unsaved, still shown, still marked.
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("log.csv"))), kFile);
        QCOMPARE(w->ChangeCount(), 1);
        QCOMPARE(w->UsedRows(), 3);
        QVERIFY(FileCommandsEnabled(*w));
        QCOMPARE(w->LeftOutOfLog(), kFiveColumns);
    }
}

void LeftOutTest::fileGoneAsksNothing() {
    // Nothing is left to lose once another program deleted the file.
    ScriptedDialogs dialogs;
    auto w = Opened(dialogs);
    QVERIFY(QFile::remove(Path(QStringLiteral("log.csv"))));
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    w->sbFileSave->click();
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
    QCOMPARE(w->ChangeCount(), 0);
    QVERIFY(!w->LeftOutOfLog().Any());
}

void LeftOutTest::markEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("saved under another name") << "save as";
    QTest::newRow("closed") << "close";
    QTest::newRow("another log opened") << "open";
}

void LeftOutTest::markEnds() {
    QFETCH(QString, how);
    ScriptedDialogs dialogs;
    auto w = Opened(dialogs);
    WriteFileBytes(Path(QStringLiteral("other.csv")), QByteArray("x,y,z\r\n"));
    if (how == u"save as") {
        dialogs.AnswerFile(Path(QStringLiteral("new.csv")));
        w->sbFileSave->click();
        // Another name asks nothing.
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("log.csv"))), kFile);
    } else if (how == u"close") {
        dialogs.AnswerMessage(mb::IDNO);
        w->sbLogClose->click();
    } else {
        dialogs.AnswerMessage(mb::IDNO);
        dialogs.AnswerFile(Path(QStringLiteral("other.csv")));
        w->sbFileOpen->click();
    }
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QVERIFY(!w->LeftOutOfLog().Any());
    // Undo takes back rows, not what the file held: the mark stays gone.
    if (w->History().CanUndo())
        w->pmUndo->Click();
    QVERIFY(!w->LeftOutOfLog().Any());
    // Saving over log.csv now is replacing another file, or the log's own after the save
    // under another name: no word about what was not read.
    dialogs.clear();
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    dialogs.AnswerMessage(mb::IDYES);
    w->sbNewItem->click();
    w->sbFileSave->click();
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(asked.size(), size_t(1));
    QVERIFY(asked[0].text.startsWith(QStringLiteral("「log.csv」は既にあります")));
}

QTEST_MAIN(LeftOutTest)
#include "tst_leftout.moc"
