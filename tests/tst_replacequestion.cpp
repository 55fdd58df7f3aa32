// The question before a save or a text export replaces an existing file, through the
// window: which choices ask, what each answer writes, and that No brings the dialog back
// with the name chosen while Cancel there ends the command with nothing written.

#include "ScratchFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QByteArray kOther("\"2001/01/01 1:00:00\",other,log\r\n");
const QByteArray kSaved("\"2001/05/12 9:05:33\",\" \",\" \"\r\n");
// A log in a form of its own, which the program's save writes otherwise.
const QByteArray kOwn("\"2001/05/12 9:05:33\" b c\r\n");
// The stamp, then the empty log and memo each after four blanks.
const QByteArray kExported("2001/05/12  9:05:33        \r\n");

// The user's part after the command's dialog: a file chosen (its name in the folder) or
// the dialog cancelled ("-"), and the replace question answered Yes ("Y") or No ("N").
void Queue(ScriptedDialogs& dialogs, const QString& script, const QString& folder) {
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"Y")
            dialogs.AnswerMessage(mb::IDYES);
        else if (step == u"N")
            dialogs.AnswerMessage(mb::IDNO);
        else if (step == u"-")
            dialogs.CancelFile();
        else
            dialogs.AnswerFile(folder + u'/' + step);
    }
}

// What the user met, in order: "save" for a dialog, "ask" for a question, "error" for
// an error box.
QString Met(const ScriptedDialogs& dialogs) {
    QStringList met;
    for (const auto& a : dialogs.asked())
        met << (a.kind == ScriptedDialogs::Kind::File      ? QStringLiteral("save")
                : a.kind == ScriptedDialogs::Kind::Message ? QStringLiteral("ask")
                                                           : QStringLiteral("error"));
    return met.join(u' ');
}

QString Replace(const QString& name, const QString& folder) {
    return QStringLiteral(
               "「%1」は既にあります（フォルダ %2）。置き換えると、今の内容は失われます。"
               "置き換えますか？")
        .arg(name, folder);
}

} // namespace

class ReplaceQuestionTest : public ScratchFolderTest {
    Q_OBJECT
private slots:
    void init() { QVERIFY(MakeScratchFolder()); }
    void saveOrExport_data();
    void saveOrExport();
    void logsOwnFile_data();
    void logsOwnFile();
};

void ReplaceQuestionTest::saveOrExport_data() {
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("met");
    QTest::addColumn<QString>("written");       // the file the command wrote, or empty
    QTest::addColumn<QString>("proposedAgain"); // the second dialog's proposed name

    // clang-format off
    QTest::newRow("save: a new name asks nothing")
        << false << "new.csv" << "save" << "new.csv" << "";
    QTest::newRow("save: another log, yes")
        << false << "other.csv Y" << "save ask" << "other.csv" << "";
    QTest::newRow("save: another log, no, then a new name")
        << false << "other.csv N new.csv" << "save ask save" << "new.csv" << "other.csv";
    QTest::newRow("save: another log, no, then the same, yes")
        << false << "other.csv N other.csv Y" << "save ask save ask" << "other.csv" << "other.csv";
    QTest::newRow("save: another log, no, then cancelled")
        << false << "other.csv N -" << "save ask save" << "" << "other.csv";
    QTest::newRow("save: typed without extension, the .csv it means exists")
        << false << "other N new" << "save ask save" << "new.csv" << "other.csv";
    QTest::newRow("save: a folder is no file to replace")
        << false << "folder.csv" << "save error" << "" << "";
    QTest::newRow("export: a new name asks nothing")
        << true << "new.txt" << "save" << "new.txt" << "";
    QTest::newRow("export: another file, yes")
        << true << "other.csv Y" << "save ask" << "other.csv" << "";
    QTest::newRow("export: another file, no, then a new name")
        << true << "other.csv N new.txt" << "save ask save" << "new.txt" << "other.csv";
    QTest::newRow("export: another file, no, then cancelled")
        << true << "other.csv N -" << "save ask save" << "" << "other.csv";
    // clang-format on
}

void ReplaceQuestionTest::saveOrExport() {
    QFETCH(bool, exporting);
    QFETCH(QString, script);
    QFETCH(QString, met);
    QFETCH(QString, written);
    QFETCH(QString, proposedAgain);
    WriteFileBytes(Path(QStringLiteral("other.csv")), kOther);
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("folder.csv")));
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    SetCellText(*w->SG1, 0, 1, QStringLiteral("2001/05/12 9:05:33"));
    Queue(dialogs, script, Folder());

    if (exporting)
        w->sbMakeText->click();
    else
        w->sbFileSave->click();

    QCOMPARE(Met(dialogs), met);
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(dialogs.unanswered(), 0);
    for (const auto& q : dialogs.askedOf(ScriptedDialogs::Kind::Message)) {
        QCOMPARE(q.text, Replace(QStringLiteral("other.csv"), Folder()));
        QCOMPARE(q.caption, QStringLiteral("保存の確認"));
        // Exclamation, Yes and No, No the default.
        QCOMPARE(q.style, 0x134);
        QVERIFY(q.ownerShown);
    }
    const auto files = dialogs.askedOf(ScriptedDialogs::Kind::File);
    if (!proposedAgain.isEmpty())
        QCOMPARE(files.at(1).fileName, Path(proposedAgain));
    // The dialog comes back as the user left it: the export's text type stays.
    for (const auto& f : files)
        QCOMPARE(f.filterIndex, exporting ? 2 : 1);

    QStringList expected{QStringLiteral("folder.csv"), QStringLiteral("other.csv")};
    if (!written.isEmpty() && !expected.contains(written))
        expected << written;
    expected.sort();
    QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), expected);
    if (written != u"other.csv")
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("other.csv"))), kOther);
    if (!written.isEmpty())
        QCOMPARE(ReadFileBytes(Path(written)), exporting ? kExported : kSaved);
    // A save that wrote nothing leaves the log unsaved.
    if (!exporting)
        QCOMPARE(w->ChangeCount(), written.isEmpty() ? 1 : 0);
}

void ReplaceQuestionTest::logsOwnFile_data() {
    QTest::addColumn<QString>("log"); // the log's file in the folder
    QTest::addColumn<bool>("exporting");
    QTest::addColumn<QString>("chosen"); // the name chosen in the dialog
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("met");
    QTest::addColumn<QByteArray>("after"); // what the log's file holds afterwards
    const QByteArray saved("\"2001/05/12 9:05:33\",b,c\r\n");
    const QByteArray exported("2001/05/12  9:05:33    b    c\r\n");
    // clang-format off
    QTest::newRow("save over its own file asks nothing")
        << "diary.csv" << false << "diary.csv" << "" << "save" << saved;
    QTest::newRow("save through a link to its own file asks nothing")
        << "diary.csv" << false << "link.csv" << "" << "save" << saved;
    QTest::newRow("export onto the log kept as .txt, yes")
        << "diary.txt" << true << "diary.txt" << "Y" << "save ask" << exported;
    QTest::newRow("export onto the log kept as .txt, no, then cancelled")
        << "diary.txt" << true << "diary.txt" << "N -" << "save ask save" << kOwn;
    // clang-format on
}

void ReplaceQuestionTest::logsOwnFile() {
    QFETCH(QString, log);
    QFETCH(bool, exporting);
    QFETCH(QString, chosen);
    QFETCH(QString, script);
    QFETCH(QString, met);
    QFETCH(QByteArray, after);
    WriteFileBytes(Path(log), kOwn);
    QVERIFY(QFile::link(Path(log), Path(QStringLiteral("link.csv"))));
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    dialogs.AnswerFile(Path(log));
    w->sbFileOpen->click();
    dialogs.clear();
    dialogs.AnswerFile(Path(chosen));
    Queue(dialogs, script, Folder());

    if (exporting)
        w->sbMakeText->click();
    else
        w->sbFileSave->click();

    QCOMPARE(Met(dialogs), met);
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(dialogs.unanswered(), 0);
    const auto files = dialogs.askedOf(ScriptedDialogs::Kind::File);
    // The export proposes the log's own file: a .txt log is its own export's name.
    QCOMPARE(files.at(0).fileName,
             Path(exporting ? QStringLiteral("diary.txt") : QStringLiteral("diary.csv")));
    for (const auto& q : dialogs.askedOf(ScriptedDialogs::Kind::Message)) {
        QCOMPARE(q.text, QStringLiteral("「diary.txt」は開いているログのファイルです。書き出したテ"
                                        "キストで置き換えると、このファイルのログは失われます。"
                                        "置き換えますか？"));
        QCOMPARE(q.caption, QStringLiteral("保存の確認"));
        QCOMPARE(q.style, 0x134);
    }
    if (files.size() > 1)
        QCOMPARE(files.at(1).fileName, Path(log));
    QCOMPARE(ReadFileBytes(Path(log)), after);
}

QTEST_MAIN(ReplaceQuestionTest)
#include "tst_replacequestion.moc"
