// The encoding chosen in the file dialogs, through the window: what the open and save
// dialogs offer and propose, the open dialog's choice handed on to the open, and a save
// in the other encoding: the bytes written, the question before anything is replaced
// (No writes nothing and leaves the log as it was), and the log, its undo history
// included, in the new encoding afterwards.

#include "ScratchFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

using Encoding = std::optional<TextEncoding>;

QByteArray Cell(const TFmMein& w, int col, int row) {
    const std::string_view cell = w.SG1->Cell(col, row);
    return QByteArray(cell.data(), static_cast<qsizetype>(cell.size()));
}

const QByteArray kStamp("2001/05/12 9:05:33");

} // namespace

class SaveEncodingTest : public ScratchFolderTest {
    Q_OBJECT
private slots:
    void init() { QVERIFY(MakeScratchFolder()); }
    void openChoiceHandedOn_data();
    void openChoiceHandedOn();
    void saveProposesTheLogs_data();
    void saveProposesTheLogs();
    void exportOffersNone();
    void saveAs_data();
    void saveAs();
    void editorOpenDuringSave();
};

void SaveEncodingTest::openChoiceHandedOn_data() {
    QTest::addColumn<Encoding>("chosen");
    QTest::newRow("the guess") << Encoding();
    QTest::newRow("Shift-JIS") << Encoding(TextEncoding::Cp932);
    QTest::newRow("UTF-8") << Encoding(TextEncoding::Utf8);
}

void SaveEncodingTest::openChoiceHandedOn() {
    QFETCH(Encoding, chosen);
    WriteFileBytes(Path(QStringLiteral("a.csv")), QByteArray("a,b,c\r\n"));
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    // Every open dialog starts from the guess, whatever the last one chose.
    for (int round = 0; round < 2; ++round) {
        dialogs.AnswerFileIn(Path(QStringLiteral("a.csv")), chosen);
        w->sbFileOpen->click();
        const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::File).back();
        QVERIFY(!asked.save);
        QVERIFY(asked.offerEncoding);
        QCOMPARE(asked.encoding, Encoding());
        QCOMPARE(w->OpenEncoding(), chosen);
    }
    // A log named from outside the window (a drop, the command line) is always guessed.
    w->OpenGivenLog(Path(QStringLiteral("a.csv")));
    QCOMPARE(w->OpenEncoding(), Encoding());
    QCOMPARE(dialogs.unanswered(), 0);
}

void SaveEncodingTest::saveProposesTheLogs_data() {
    QTest::addColumn<bool>("utf8Log");
    QTest::addColumn<Encoding>("chosen"); // nullopt: the proposal confirmed
    QTest::addColumn<TextEncoding>("formAfter");
    QTest::newRow("new log: Shift-JIS") << false << Encoding() << TextEncoding::Cp932;
    QTest::newRow("UTF-8 log: UTF-8") << true << Encoding() << TextEncoding::Utf8;
    QTest::newRow("new log, UTF-8 chosen")
        << false << Encoding(TextEncoding::Utf8) << TextEncoding::Utf8;
}

void SaveEncodingTest::saveProposesTheLogs() {
    QFETCH(bool, utf8Log);
    QFETCH(Encoding, chosen);
    QFETCH(TextEncoding, formAfter);
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    if (utf8Log)
        w->SetFileFactsForTesting({TextEncoding::Utf8, true, LineEnds::Lf}, LeftOut{});
    w->sbNewItem->click();
    if (chosen)
        dialogs.AnswerFileIn(Path(QStringLiteral("log.csv")), chosen);
    else
        dialogs.AnswerFile(Path(QStringLiteral("log.csv")));
    w->sbFileSave->click();
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::File).at(0);
    QVERIFY(asked.save);
    QVERIFY(asked.offerEncoding);
    QCOMPARE(asked.encoding, Encoding(utf8Log ? TextEncoding::Utf8 : TextEncoding::Cp932));
    QCOMPARE(w->LogForm().encoding, formAfter);
    // The same encoding keeps the file's form; a new encoding writes UTF-8 without a mark.
    QCOMPARE(w->LogForm().byteOrderMark, utf8Log);
    QCOMPARE(w->LogForm().lineEnds, utf8Log ? LineEnds::Lf : LineEnds::CrLf);
    // (A UTF-8 log's mark and line ends are the file writer's to keep.)
    if (!utf8Log)
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("log.csv"))),
                 QByteArray("\"2001/05/12 9:05:33\",\" \",\" \"\r\n"));
}

void SaveEncodingTest::exportOffersNone() {
    // The text export is written in the log's encoding; its dialog offers no choice.
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItem->click();
    dialogs.CancelFile();
    w->sbMakeText->click();
    QVERIFY(!dialogs.askedOf(ScriptedDialogs::Kind::File).at(0).offerEncoding);
}

void SaveEncodingTest::saveAs_data() {
    QTest::addColumn<bool>("fromUtf8");    // the log's encoding; saved as the other
    QTest::addColumn<QByteArray>("kept");  // row 1's Log cell
    QTest::addColumn<QByteArray>("gone");  // row 2's Log cell, deleted before the save
    QTest::addColumn<QString>("question"); // asked before the save; empty: none
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("keptAfter"); // row 1's Log cell after a save
    QTest::addColumn<QByteArray>("goneAfter"); // row 2's Log cell brought back by undo

    const QByteArray kaigiSjis("\x89\xEF\x8B\x63");          // 会議
    const QByteArray kaigiUtf8("\xE4\xBC\x9A\xE8\xAD\xB0");  // 会議
    const QByteArray shiryoSjis("\x8E\x91\x97\xBF");         // 資料
    const QByteArray shiryoUtf8("\xE8\xB3\x87\xE6\x96\x99"); // 資料
    const QByteArray heart("\xE2\x99\xA5"), smile("\xF0\x9F\x98\x80"), yoshi("\xF0\xA0\xAE\xB7");
    const QByteArray geta("\x81\xAC");
    const QString lacking = QStringLiteral(
        "このログには、Shift-JIS で表せない文字が 4 か所あります（♥、😀、𠮷）。Shift-JIS で保存す"
        "ると、それらの文字は「〓」に置き換わります。保存しますか？");
    const QString invalid = QStringLiteral(
        "このログには、Shift-JIS として正しくないバイトが 1 か所あります。UTF-8 で保存すると、そ"
        "れらは「\uFFFD」（置換文字）に置き換わります。保存しますか？");

    QTest::newRow("Shift-JIS as UTF-8")
        << false << kaigiSjis << shiryoSjis << QString() << 0 << kaigiUtf8 << shiryoUtf8;
    QTest::newRow("UTF-8 as Shift-JIS")
        << true << kaigiUtf8 << shiryoUtf8 << QString() << 0 << kaigiSjis << shiryoSjis;
    QTest::newRow("UTF-8 with characters Shift-JIS lacks, yes")
        << true << heart + kaigiUtf8 + smile + yoshi + heart << shiryoUtf8 + heart << lacking
        << mb::IDYES << geta + kaigiSjis + geta + geta + geta << shiryoSjis + geta;
    QTest::newRow("UTF-8 with characters Shift-JIS lacks, no")
        << true << heart + kaigiUtf8 + smile + yoshi + heart << shiryoUtf8 + heart << lacking
        << mb::IDNO << QByteArray() << QByteArray();
    QTest::newRow("Shift-JIS with a byte that is not Shift-JIS, yes")
        << false << kaigiSjis + "\x81" << shiryoSjis << invalid << mb::IDYES
        << kaigiUtf8 + "\xEF\xBF\xBD" << shiryoUtf8;
    QTest::newRow("Shift-JIS with a byte that is not Shift-JIS, no")
        << false << kaigiSjis + "\x81" << shiryoSjis << invalid << mb::IDNO << QByteArray()
        << QByteArray();
}

void SaveEncodingTest::saveAs() {
    QFETCH(bool, fromUtf8);
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, gone);
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(QByteArray, keptAfter);
    QFETCH(QByteArray, goneAfter);
    const TextEncoding from = fromUtf8 ? TextEncoding::Utf8 : TextEncoding::Cp932;
    const TextEncoding to = fromUtf8 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    const bool saved = answer != mb::IDNO;
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->SetFileFactsForTesting({from, fromUtf8, LineEnds::CrLf}, LeftOut{});
    w->sbNewItem->click();
    w->sbNewItem->click();
    w->SG1->SetCell(1, 1, std::string(kept.constData(), size_t(kept.size())));
    w->SG1->SetCell(1, 2, std::string(gone.constData(), size_t(gone.size())));
    w->SG1->SetRow(2);
    w->pmRowDel->Click();
    const int changes = w->ChangeCount();

    dialogs.AnswerFileIn(Path(QStringLiteral("saved.csv")), to);
    if (answer)
        dialogs.AnswerMessage(answer);
    w->sbFileSave->click();

    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(dialogs.unanswered(), 0);
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(asked.size(), size_t(question.isEmpty() ? 0 : 1));
    if (!question.isEmpty()) {
        QCOMPARE(asked[0].text, question);
        QCOMPARE(asked[0].caption, QStringLiteral("保存の確認"));
        QCOMPARE(asked[0].style, 0x134); // exclamation, Yes and No, No the default
    }
    if (!saved) {
        // Nothing written; the log as it was, in its encoding, unsaved, its undo too.
        QCOMPARE(QDir(Folder()).entryList(QDir::Files), QStringList());
        QCOMPARE(w->LogForm().encoding, from);
        QCOMPARE(w->LogForm().byteOrderMark, fromUtf8);
        QCOMPARE(Cell(*w, 1, 1), kept);
        QCOMPARE(w->ChangeCount(), changes);
        w->pmUndoClick(nullptr);
        QCOMPARE(Cell(*w, 1, 2), gone);
        return;
    }
    QCOMPARE(ReadFileBytes(Path(QStringLiteral("saved.csv"))),
             "\"" + kStamp + "\"," + keptAfter + ",\" \"\r\n");
    QCOMPARE(w->ChangeCount(), 0);
    QCOMPARE(w->LogForm().encoding, to);
    QVERIFY(!w->LogForm().byteOrderMark);
    QCOMPARE(Cell(*w, 0, 1), kStamp);
    QCOMPARE(Cell(*w, 1, 1), keptAfter);
    // Undo writes back the deleted row in the log's new encoding.
    w->pmUndoClick(nullptr);
    QCOMPARE(Cell(*w, 1, 2), goneAfter);
    QCOMPARE(Cell(*w, 0, 2), kStamp);
    // Saved again as it now is, the log asks nothing more and writes the new encoding.
    dialogs.clear();
    dialogs.AnswerFile(Path(QStringLiteral("saved.csv")));
    w->sbFileSave->click();
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::File).at(0).encoding, Encoding(to));
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
    QCOMPARE(ReadFileBytes(Path(QStringLiteral("saved.csv"))), "\"" + kStamp + "\"," + keptAfter +
                                                                   ",\" \"\r\n\"" + kStamp + "\"," +
                                                                   goneAfter + ",\" \"\r\n");
}

void SaveEncodingTest::editorOpenDuringSave() {
    // 会 typed into a Shift-JIS log, its editor still open while the log is saved as
    // UTF-8: the cell and the text the edit compares with are UTF-8 afterwards.
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItem->click();
    TypeKeys(*w->SG1, QStringLiteral("!"));
    w->SG1->Editor()->insert(QStringLiteral("会"));
    QVERIFY(w->SG1->EditorOpen());
    QCOMPARE(Cell(*w, 1, 1), QByteArray("\x89\xEF"));
    dialogs.AnswerFileIn(Path(QStringLiteral("saved.csv")), TextEncoding::Utf8);
    w->sbFileSave->click();
    QCOMPARE(ReadFileBytes(Path(QStringLiteral("saved.csv"))),
             "\"" + kStamp + "\",\xE4\xBC\x9A,\" \"\r\n");
    QVERIFY(w->SG1->EditorOpen());
    QCOMPARE(Cell(*w, 1, 1), QByteArray("\xE4\xBC\x9A"));
    QCOMPARE(QByteArray::fromStdString(w->EditBefore()), QByteArray("\xE4\xBC\x9A"));
    QCOMPARE(w->ChangeCount(), 0);
}

QTEST_MAIN(SaveEncodingTest)
#include "tst_saveencoding.moc"
