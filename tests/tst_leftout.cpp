// What an open could not place in cells, and the bytes it found not valid in the encoding
// it read, as the window tells them and asks about them: the notice's words, the question
// before a save over that same file (No writes nothing and leaves the log unsaved), and
// the mark ending at a save, a close or another open.

#include "ScratchFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "app/FileNotices.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QFile>
#include <QTest>

namespace {

// Builds a mark by hand, so the wording can be checked for counts no small file would give. The
// line count is independent of the listed lines: 5,000 lines may come with five numbers.
LeftOut Made(int64_t fields, int64_t bytes, int64_t lineCount, std::vector<int64_t> firstLines,
             bool afterEndMark) {
    LeftOut leftOut;
    leftOut.fields = fields;
    leftOut.bytes = bytes;
    leftOut.lineCount = lineCount;
    leftOut.firstLines = std::move(firstLines);
    leftOut.afterEndMark = afterEndMark;
    // Read from the member, since the parameter has been moved from. This is the last line listed,
    // not necessarily the last one affected, and 0 when no line is listed.
    leftOut.lastLine = leftOut.firstLines.empty() ? 0 : leftOut.firstLines.back();
    return leftOut;
}

// The same for bytes not valid in the encoding read. Places and lines are counted separately, as
// one line can hold several places; a utf8Until of 0 means there is no UTF-8 head to speak of,
// otherwise it is the first line that is no longer UTF-8.
InvalidBytes Invalid(TextEncoding readAs, int64_t places, int64_t lineCount,
                     std::vector<int64_t> firstLines, bool validInOther, int64_t utf8Until) {
    InvalidBytes invalid;
    invalid.readAs = readAs;
    invalid.places = places;
    invalid.lineCount = lineCount;
    invalid.firstLines = std::move(firstLines);
    invalid.lastLine = invalid.firstLines.empty() ? 0 : invalid.firstLines.back();
    invalid.validInOther = validInOther;
    invalid.utf8Until = utf8Until;
    return invalid;
}

// Works on its own copy, so a constant such as kFiveColumns can be passed without being changed.
// Given an empty LeftOut, it makes a mark with invalid bytes and nothing left out.
LeftOut With(LeftOut leftOut, const InvalidBytes& invalid) {
    leftOut.invalid = invalid;
    return leftOut;
}

// A spreadsheet's five columns on lines 2, 5 and 9: the mark the open of such a file sets.
const LeftOut kFiveColumns = Made(4, 12, 3, {2, 5, 9}, false);

// Ends the part of a notice about content that reached no cell. Saving over the file loses that
// content even if nothing is edited, unlike the invalid bytes of kInvalidEnd.
const QString kEnd = QStringLiteral("このファイルに保存すると、読み込めなかった内容は失われます。"
                                    "別の名前で保存すれば、このファイルはそのまま残ります。");
// Names the lines of kFiveColumns, 2, 5 and 9, and has to change along with them.
const QString kSaveQuestion =
    QStringLiteral("このファイルには、開いたときにログに読み込めなかった内容があります（2、5、9 "
                   "行目）。上書きすると、その内容は失われます。上書きしますか？");
// One line of six fields for a log of three columns: the date, a and b get cells, while c, d and e
// are left out.
const QByteArray kFile("\"2001/01/01 1:00:00\",a,b,c,d,e\r\n");

// Ends the part about invalid bytes. They sit in the cells and go back to the file as they were,
// so the warning is about editing those cells, not about saving as such.
const QString kInvalidEnd =
    QStringLiteral("正しくないバイトはセルにそのまま残り、保存すると元のとおりに書き戻されます。"
                   "ただし、そのセルを編集すると元のバイトは失われます。");
// Expected just when the file was read as UTF-8 and the whole of it would be valid Shift-JIS;
// kToUtf8 is the same hint the other way round.
const QString kToShiftJis = QStringLiteral(
    "ファイル全体は Shift-JIS として正しいので、Shift-JIS のファイルかもしれません。開くときに「"
    "文字コード」で Shift-JIS を選ぶと、正しく読み込めます。");
const QString kToUtf8 =
    QStringLiteral("ファイル全体は UTF-8 として正しいので、UTF-8 のファイルかもしれません。開くと"
                   "きに「文字コード」で UTF-8 を選ぶと、正しく読み込めます。");

// Shift-JIS bytes of 会議 and 資料; UTF-8 bytes of 会 and 資料.
const QByteArray kKaigiSjis = "\x89\xef\x8b\x63";
const QByteArray kShiryoSjis = "\x8e\x91\x97\xbf";
const QByteArray kKaiUtf8 = "\xe4\xbc\x9a";
const QByteArray kShiryoUtf8 = "\xe8\xb3\x87\xe6\x96\x99";

} // namespace

// QTest hands column values around through Qt's meta-type system, so LeftOut is declared to it.
// The macro belongs at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(LeftOut)
// The encoding chosen in the open dialog, or none for its guess.
using Chosen = std::optional<TextEncoding>;
// A column's values must have exactly its declared type, which is why the rows write
// Chosen(TextEncoding::Utf8) and not the bare encoding.
Q_DECLARE_METATYPE(Chosen)

class LeftOutTest : public ScratchFolderTest {
    Q_OBJECT
private slots:
    // Runs before every data row, not once per test, and a failure here keeps the row from
    // running.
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
    void wrongEncoding_data();
    void wrongEncoding();

private:
    // A window on log.csv (kFile), one entry added, marked as its open would mark it.
    std::unique_ptr<TFmMein> Opened(ScriptedDialogs& dialogs);
};

// Brings the window to the state the save tests start from: log.csv on disk as kFile, a mark on
// the log and one unsaved change.
std::unique_ptr<TFmMein> LeftOutTest::Opened(ScriptedDialogs& dialogs) {
    WriteFileBytes(Path(QStringLiteral("log.csv")), kFile);
    auto w = MakeTestWindow();
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    dialogs.AnswerMessage(mb::IDOK); // the open's notice of what it left out
    w->sbFileOpen->click();
    w->SetFileFactsForTesting(LogFileForm{}, kFiveColumns);
    // Makes the one change that ChangeCount reports later, and gives a close something to ask
    // about.
    w->sbNewItem->click();
    // Forgets the open's own dialogs, so that the tests count from zero.
    dialogs.clear();
    return w;
}

// The notice is put together from parts: where and how much was left out, the Ctrl-Z sentence,
// then kEnd; or where the invalid bytes are, a hint about the encoding, then kInvalidEnd. Each row
// switches some of these on or off.
void LeftOutTest::noticeWords_data() {
    QTest::addColumn<LeftOut>("leftOut");
    QTest::addColumn<QString>("said");
    // A single line is named by its number alone, without a count of lines.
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
    // With 5,000 lines and five listed, the list ends in など to say there are more. No field was
    // left out, so the brackets give the bytes alone; thousands get a comma, in line numbers too.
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
    // With no line to name, the sentence speaks of the file as a whole and drops the place.
    QTest::newRow("no line noted")
        << Made(0, 5, 0, {}, true)
        << QStringLiteral("このファイルには、ログに読み込めなかった内容があります（5 バイト）。途中"
                          "にファイルの終わりを示す文字（Ctrl-Z）があり、その後ろは読み込んでいま"
                          "せん。") +
               kEnd;
    // Nothing was left out here, so neither the first part nor kEnd may appear.
    QTest::newRow("invalid bytes on one line")
        << With(LeftOut{}, Invalid(TextEncoding::Utf8, 1, 1, {7}, false, 0))
        << QStringLiteral(
               "このファイルの 7 行目に、UTF-8 として正しくないバイトが 1 か所あります。") +
               kInvalidEnd;
    // The whole file is valid in the other encoding, so the hint to reopen it comes before the
    // closing words.
    QTest::newRow("Shift-JIS read as UTF-8")
        << With(LeftOut{}, Invalid(TextEncoding::Utf8, 1234, 1000, {1, 2, 3, 4, 5}, true, 0))
        << QStringLiteral(
               "このファイルの 1,000 行（1、2、3、4、5 行目など）に、UTF-8 として正しくな"
               "いバイトが 1,234 か所あります。") +
               kToShiftJis + kInvalidEnd;
    // The file is valid in neither encoding as a whole, so no encoding is suggested. The notice
    // tells instead where the UTF-8 head stops: utf8Until is 3489, the first line after it.
    QTest::newRow("a UTF-8 head, the rest not UTF-8")
        << With(LeftOut{}, Invalid(TextEncoding::Cp932, 3488, 3488, {1, 2, 3, 4, 5}, false, 3489))
        << QStringLiteral(
               "このファイルの 3,488 行（1、2、3、4、5 行目など）に、Shift-JIS として正し"
               "くないバイトが 3,488 か所あります。このファイルは先頭から UTF-8 で書かれ"
               "ていますが、3,489 行目から先は UTF-8 ではありません。") +
               kInvalidEnd;
}

void LeftOutTest::noticeWords() {
    QFETCH(LeftOut, leftOut);
    QFETCH(QString, said);
    QCOMPARE(notices::LeftOutOnOpen(leftOut), said);
}

// The one notice test that takes the mark from a real open instead of setting it. The fields c, d
// and e have one byte each, hence three fields and three bytes; the commas between them are not
// counted.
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
    // The line is in the log despite its surplus fields, and counts as it would without them.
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

// The question gives the lines but, unlike the notice, no number of fields or bytes left out.
void LeftOutTest::saveQuestionWords_data() {
    QTest::addColumn<LeftOut>("leftOut");
    QTest::addColumn<QString>("asked");
    QTest::newRow("lines named") << kFiveColumns << kSaveQuestion;
    // Eight lines with five listed: など follows the last number, as in the notice.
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
    // The question has no hint about the encoding, even though the file is valid in the other one:
    // by now it is about the save, not about how to open the file.
    QTest::newRow("invalid bytes")
        << With(LeftOut{}, Invalid(TextEncoding::Utf8, 8, 2, {1, 3}, true, 0))
        << QStringLiteral("このファイルには、開いたときに UTF-8 として正しくないバイトが 8 か所あ"
                          "りました（1、3 行目）。編集したセルにあったものは、上書きすると失われま"
                          "す。上書きしますか？");
    QTest::newRow("left out and invalid")
        << With(Made(0, 1, 1, {4}, false), Invalid(TextEncoding::Cp932, 2, 2, {2, 4}, true, 0))
        << QStringLiteral("このファイルには、開いたときにログに読み込めなかった内容があります（4 "
                          "行目）。上書きすると、その内容は失われます。また、開いたときに "
                          "Shift-JIS として正しくないバイトが 2 か所ありました（2、4 行目）。編集し"
                          "たセルにあったものは、上書きすると失われます。上書きしますか？");
}

void LeftOutTest::saveQuestionWords() {
    QFETCH(LeftOut, leftOut);
    QFETCH(QString, asked);
    QCOMPARE(notices::LeftOutOnSave(leftOut), asked);
}

// Both ways to a save over the same file have to ask the same question and take the same answer.
void LeftOutTest::saveOverTheFile_data() {
    QTest::addColumn<QString>("command"); // save, or close answered Yes to the save question
    QTest::addColumn<int>("answer");      // to the left-out question
    QTest::newRow("save, yes") << "save" << mb::IDYES;
    QTest::newRow("save, no") << "save" << mb::IDNO;
    QTest::newRow("close, yes") << "close" << mb::IDYES;
    QTest::newRow("close, no") << "close" << mb::IDNO;
}

// The answers are scripted in the order the dialogs come: for a close the question whether to
// save, then the file name, then the left-out question; for a save the last two.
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
    // The left-out question is the last message on either way. A close has asked whether to save
    // before it, so the first message would be the wrong one there.
    const auto& q = asked.back();
    QCOMPARE(q.text, kSaveQuestion);
    QCOMPARE(q.caption, QStringLiteral("保存の確認"));
    QCOMPARE(q.style, 0x134); // exclamation, Yes and No, No the default
    if (answer == mb::IDYES) {
        // The old line now ends after b: c, d and e are gone, which is what the question warned
        // of. The new entry's untouched Log and Memo cells are written as one space each.
        QCOMPARE(
            ReadFileBytes(Path(QStringLiteral("log.csv"))),
            QByteArray("\"2001/01/01 1:00:00\",a,b\r\n\"2001/05/12 9:05:33\",\" \",\" \"\r\n"));
        QCOMPARE(w->ChangeCount(), 0);
        QVERIFY(!w->LeftOutOfLog().Any());
    } else {
        // Nothing written, the log as it was: unsaved, still shown, still marked.
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("log.csv"))), kFile);
        // The entry added in Opened is still the one unsaved change.
        QCOMPARE(w->ChangeCount(), 1);
        QCOMPARE(w->UsedRows(), 3);
        // For the close this also shows that No stopped it, though the question before had been
        // answered Yes: the log is still there to be saved elsewhere.
        QVERIFY(FileCommandsEnabled(*w));
        QCOMPARE(w->LeftOutOfLog(), kFiveColumns);
    }
}

// The name is the one the log was opened from, so the name alone must not bring up the question;
// the file has to exist as well.
void LeftOutTest::fileGoneAsksNothing() {
    // Nothing is left to lose once another program deleted the file.
    ScriptedDialogs dialogs;
    auto w = Opened(dialogs);
    // Deleted after the open, so the window still carries its mark when the save starts.
    QVERIFY(QFile::remove(Path(QStringLiteral("log.csv"))));
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    w->sbFileSave->click();
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
    QCOMPARE(w->ChangeCount(), 0);
    // The save itself ends the mark, whether or not a question came first.
    QVERIFY(!w->LeftOutOfLog().Any());
}

void LeftOutTest::markEnds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("saved under another name") << "save as";
    QTest::newRow("closed") << "close";
    QTest::newRow("another log opened") << "open";
}

// Ends the mark in one of three ways, then saves a log over log.csv, which still exists in each
// case. What comes then must be the ordinary question about replacing a file, not the one about
// content left out.
void LeftOutTest::markEnds() {
    QFETCH(QString, how);
    ScriptedDialogs dialogs;
    auto w = Opened(dialogs);
    // Three fields for three columns: opening this file leaves nothing out and so brings no mark
    // of its own.
    WriteFileBytes(Path(QStringLiteral("other.csv")), QByteArray("x,y,z\r\n"));
    if (how == u"save as") {
        dialogs.AnswerFile(Path(QStringLiteral("new.csv")));
        w->sbFileSave->click();
        // Another name asks nothing.
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("log.csv"))), kFile);
    } else if (how == u"close") {
        // No to saving the added entry, so the close goes through without writing and the mark
        // goes with the log.
        dialogs.AnswerMessage(mb::IDNO);
        w->sbLogClose->click();
    } else {
        // The unsaved entry is asked about before the file name, so this answer has to be scripted
        // first.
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
    // Gives the save something to write, also after the close, when no log is left in the window.
    w->sbNewItem->click();
    w->sbFileSave->click();
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    // Exactly one message: the left-out question must not come in addition to the ordinary one.
    QCOMPARE(asked.size(), size_t(1));
    QVERIFY(asked[0].text.startsWith(QStringLiteral("「log.csv」は既にあります")));
}

// Real bytes opened with a wrong or a mixed encoding. When both kinds of trouble occur, the notice
// tells the invalid bytes first and the left-out content after them; the question before a save
// has them the other way round.
void LeftOutTest::wrongEncoding_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Chosen>("chosen");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("asked");

    QTest::newRow("Shift-JIS chosen as UTF-8")
        << QByteArray("\"2026/12/14 9:05:33\"," + kKaigiSjis + "," + kShiryoSjis +
                      "\r\nx,y,z\r\na," + kKaigiSjis + "\r\n")
        << Chosen(TextEncoding::Utf8)
        << QStringLiteral("このファイルの 2 行（1、3 行目）に、UTF-8 として正しくないバイトが 8 か"
                          "所あります。") +
               kToShiftJis + kInvalidEnd
        << QStringLiteral("このファイルには、開いたときに UTF-8 として正しくないバイトが 8 か所あ"
                          "りました（1、3 行目）。編集したセルにあったものは、上書きすると失われま"
                          "す。上書きしますか？");
    // 会's last byte 9A is a lead byte in Shift-JIS: it takes the comma on line 2 and the
    // CR on line 4, where it is a lead byte alone and left out too.
    QTest::newRow("UTF-8 chosen as Shift-JIS")
        << QByteArray("a,b,c\r\n" + kKaiUtf8 + ",x,y\r\n" + kShiryoUtf8 + ",z\r\nr," + kKaiUtf8 +
                      "\r\n")
        << Chosen(TextEncoding::Cp932)
        << QStringLiteral(
               "このファイルの 2 行（2、4 行目）に、Shift-JIS として正しくないバイトが 2 "
               "か所あります。") +
               kToUtf8 + kInvalidEnd +
               QStringLiteral(
                   "このファイルの 4 行目に、ログに読み込めなかった内容があります（1 バイ"
                   "ト）。") +
               kEnd
        << QStringLiteral("このファイルには、開いたときにログに読み込めなかった内容があります（4 "
                          "行目）。上書きすると、その内容は失われます。また、開いたときに "
                          "Shift-JIS として正しくないバイトが 2 か所ありました（2、4 行目）。編集し"
                          "たセルにあったものは、上書きすると失われます。上書きしますか？");
    QTest::newRow("a UTF-8 head, a Shift-JIS tail, guessed")
        << QByteArray(kKaiUtf8 + ",x,y\na,b,c\n" + kKaigiSjis + ",z\n") << Chosen()
        << QStringLiteral("このファイルの 1 行目に、Shift-JIS として正しくないバイトが 1 か所あり"
                          "ます。このファイルは先頭から UTF-8 で書かれていますが、3 行目から先は "
                          "UTF-8 ではありません。") +
               kInvalidEnd
        << QStringLiteral("このファイルには、開いたときに Shift-JIS として正しくないバイトが 1 か"
                          "所ありました（1 行目）。編集したセルにあったものは、上書きすると失われ"
                          "ます。上書きしますか？");
}

// Follows one file through its open, a refused save over it and a save elsewhere. The mark comes
// from reading the bytes, so this ties the wording tests to what the reader really counts.
void LeftOutTest::wrongEncoding() {
    QFETCH(QByteArray, file);
    QFETCH(Chosen, chosen);
    QFETCH(QString, told);
    QFETCH(QString, asked);
    WriteFileBytes(Path(QStringLiteral("log.csv")), file);
    auto w = MakeTestWindow();
    ScriptedDialogs dialogs;
    // Answers the open dialog with the name and the encoding together, as the encoding has to be
    // known before the file is read.
    dialogs.AnswerFileIn(Path(QStringLiteral("log.csv")), chosen);
    dialogs.AnswerMessage(mb::IDOK);
    w->sbFileOpen->click();
    QCOMPARE(dialogs.unanswered(), 0);
    auto said = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(said.size(), size_t(1));
    QCOMPARE(said[0].text, told);
    QCOMPARE(said[0].caption, QStringLiteral("ログの読み込み"));

    // Over the same file: asked first, and No writes nothing.
    w->sbNewItem->click();
    // Drops the open's notice, so that the one message counted next is the question.
    dialogs.clear();
    dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    dialogs.AnswerMessage(mb::IDNO);
    w->sbFileSave->click();
    QCOMPARE(dialogs.pendingAnswers(), 0);
    said = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(said.size(), size_t(1));
    QCOMPARE(said[0].text, asked);
    QCOMPARE(said[0].caption, QStringLiteral("保存の確認"));
    // Compared as raw bytes, so a refused save may not even rewrite the file in another encoding.
    QCOMPARE(ReadFileBytes(Path(QStringLiteral("log.csv"))), file);
    // The added entry still counts as unsaved, which the save under another name then brings to 0.
    QCOMPARE(w->ChangeCount(), 1);

    // Under another name: nothing asked.
    dialogs.clear();
    dialogs.AnswerFile(Path(QStringLiteral("other.csv")));
    w->sbFileSave->click();
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
    QCOMPARE(w->ChangeCount(), 0);
    QVERIFY(!w->LeftOutOfLog().AnyToTell());
    QVERIFY(QFile::exists(Path(QStringLiteral("other.csv"))));
}

// Unlike the grid layout's tests, these show real windows and need the application object this
// macro creates.
QTEST_MAIN(LeftOutTest)
#include "tst_leftout.moc"
