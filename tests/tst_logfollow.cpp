// A log whose file another program changes while the window holds it: read in when the
// log has no unsaved changes, merged into them when it has, offered for merging at a
// save, and the copies sync tools leave beside it merged and put in the trash. Through
// the window, with the file changed as other programs change it (appended to, replaced by
// a rename, deleted, turned into a pipe).

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "app/LogWatch.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/NoteBar.h"
#include "platform/widgets/ToolBar.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

const QByteArray kLog = "\"2001/05/10 8:00:00\",a,x\r\n"
                        "\"2001/05/11 8:00:00\",b,y\r\n"
                        "\"2001/05/12 8:00:00\",c,z\r\n";

// Rows 1 on as "Date|Log|Memo".
QStringList Rows(const TStringGrid& grid) {
    QStringList rows;
    for (int r = 1; r < grid.RowCount(); ++r)
        rows << CellText(grid, 0, r) + u'|' + CellText(grid, 1, r) + u'|' + CellText(grid, 2, r);
    return rows;
}

// As a sync tool delivers a file: written under another name, renamed over the old one.
void ReplaceByRename(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + QStringLiteral(".syncthing.tmp");
    WriteFileBytes(temporary, bytes);
    QVERIFY(::rename(QFile::encodeName(temporary), QFile::encodeName(path)) == 0);
}

void Append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

class LogFollowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    QString Log() const { return FDir->filePath(QStringLiteral("diary.csv")); }
    QString Trash() const { return FDir->filePath(QStringLiteral("data/Trash/files")); }

    // A Syncthing conflict copy of the log beside it: the log's first two rows, and between
    // them a row of the other machine's.
    QString WriteSyncthingCopy() const {
        const QString copy =
            FDir->filePath(QStringLiteral("diary.sync-conflict-20261218-093000-ABCDEFG.csv"));
        WriteFileBytes(copy, "\"2001/05/10 8:00:00\",a,x\r\n"
                             "\"2001/05/10 12:00:00\",other,o\r\n"
                             "\"2001/05/11 8:00:00\",b,y\r\n");
        return copy;
    }

    // A window on the log, its file watch quieted: each test says when the window looks.
    std::unique_ptr<TFmMein> Open(ScriptedDialogs& dialogs) {
        WriteFileBytes(Log(), kLog);
        auto w = MakeTestWindow();
        dialogs.AnswerFile(Log());
        w->Open1->Click();
        w->LogFileWatch()->SetQuietMs(3600 * 1000);
        return w;
    }

private slots:
    void initTestCase() {
        FDir = std::make_unique<QTemporaryDir>();
        // The desktop's trash under the test's own folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FDir->filePath(QStringLiteral("data"))));
    }
    void init() { QVERIFY(EmptyFolder(FDir->path())); }

    // No unsaved changes: the file's new line shows, nothing is asked, the log stays
    // saved, the current cell stays on its entry, and undo takes the reading back.
    void appendedLineReadIn() {
        ScriptedDialogs dialogs;
        auto w = Open(dialogs);
        w->SG1->SetRow(2);
        Append(Log(), "\"2001/05/13 8:00:00\",d,w\r\n");
        w->FollowLogFile();
        QCOMPARE(Rows(*w->SG1), (QStringList{"2001/05/10 8:00:00|a|x", "2001/05/11 8:00:00|b|y",
                                             "2001/05/12 8:00:00|c|z", "2001/05/13 8:00:00|d|w"}));
        QCOMPARE(w->UsedRows(), 5);
        QCOMPARE(w->ChangeCount(), 0);
        QCOMPARE(w->SG1->Row(), 2);
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
        QVERIFY(!w->NoteBar1->isHidden());
        QCOMPARE(w->NoteBar1->Text(),
                 QStringLiteral("他のプログラムによる変更を読み込みました（追加 1 件、変更 0 件、"
                                "削除 0 件）"));
        // A screen reader meets the note as an alert holding its words.
        QAccessibleInterface* note = QAccessible::queryAccessibleInterface(w->NoteBar1);
        QVERIFY(note);
        QCOMPARE(note->role(), QAccessible::AlertMessage);
        QCOMPARE(note->text(QAccessible::Name), w->NoteBar1->Text());
        // Looked at again, the same file brings nothing more.
        w->FollowLogFile();
        QCOMPARE(w->UsedRows(), 5);
        w->pmUndo->Click();
        QCOMPARE(w->UsedRows(), 4);
        QCOMPARE(Rows(*w->SG1).size(), 3);
        QVERIFY(w->ChangeCount() > 0);
        w->pmRedo->Click();
        QCOMPARE(w->UsedRows(), 5);
        QCOMPARE(w->ChangeCount(), 0);
    }

    // Whatever way the file grew or changed, the log read in holds what an open of the
    // new file holds, the encoding and what is left out as an open reads them.
    void readInAsAnOpenReads_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray two = "a,b,c\r\nd,e,f\r\n";
        QTest::newRow("lines appended") << two << two + "g,h,i\r\nj,k,l\r\n";
        QTest::newRow("lines appended with LF alone") << two << two + "g,h,i\nj,k,l\n";
        QTest::newRow("a quote left open, closed by the appended line")
            << QByteArray("a,b,c\r\n\"open,x\r\n")
            << QByteArray("a,b,c\r\n\"open,x\r\nmore\",y,z\r\n");
        QTest::newRow("last line not ended, then ended and followed")
            << QByteArray("a,b,c\r\nd,e,f") << QByteArray("a,b,c\r\nd,e,fg\r\nh,i,j\r\n");
        QTest::newRow("appended line with a field too many") << two << two + "g,h,i,extra\r\n";
        QTest::newRow("head rewritten, same length, and a line appended")
            << two << QByteArray("a,B,c\r\nd,e,f\r\ng,h,i\r\n");
        QTest::newRow("appended in UTF-8 to a UTF-8 log")
            << QByteArray("\xe6\x97\xa5,b,c\r\n")
            << QByteArray("\xe6\x97\xa5,b,c\r\n\xe6\x9c\x88,e,f\r\n");
        QTest::newRow("appended in Shift-JIS to a UTF-8 log")
            << QByteArray("\xe6\x97\xa5,b,c\r\n")
            << QByteArray("\xe6\x97\xa5,b,c\r\n\x93\xfa,e,f\r\n");
        QTest::newRow("a CR ending the file, then its LF and a line")
            << QByteArray("a,b,c\rd,e,f\r") << QByteArray("a,b,c\rd,e,f\r\ng,h,i\r\n");
        QTest::newRow("CR LF lines appended to an LF log")
            << QByteArray("a,b,c\nd,e,f\n") << QByteArray("a,b,c\nd,e,f\ng,h,i\r\n");
        QTest::newRow("a quote open two lines up, closed by the appended line")
            << QByteArray("a,b,c\r\n\"open\r\nstill,x\r\n")
            << QByteArray("a,b,c\r\n\"open\r\nstill,x\r\nmore\",y,z\r\n");
        QTest::newRow("UTF-8 lines appended to an ASCII log")
            << two << two + QByteArray("\xe6\x97\xa5\xe6\x9c\xac,e,f\r\n");
        QTest::newRow("a line appended after an end mark")
            << QByteArray("a,b,c\r\n\x1a\r\n") << QByteArray("a,b,c\r\n\x1a\r\ng,h,i\r\n");
        QTest::newRow("emptied") << two << QByteArray();
    }
    void readInAsAnOpenReads() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        ScriptedDialogs dialogs;
        WriteFileBytes(Log(), before);
        auto w = MakeTestWindow();
        dialogs.AnswerFile(Log());
        w->Open1->Click();
        w->LogFileWatch()->SetQuietMs(3600 * 1000);
        ReplaceByRename(Log(), after);
        w->FollowLogFile();
        auto fresh = MakeTestWindow();
        dialogs.AnswerFile(Log());
        fresh->Open1->Click();
        QCOMPARE(Rows(*w->SG1), Rows(*fresh->SG1));
        QCOMPARE(w->LogEncoding(), fresh->LogEncoding());
        QCOMPARE(w->LeftOutOfLog().Any(), fresh->LeftOutOfLog().Any());
        QCOMPARE(w->LogForm() == fresh->LogForm(), true);
        QCOMPARE(w->ChangeCount(), 0);
        QCOMPARE(w->UsedRows(), fresh->UsedRows());
    }

    // A row put in above the current one and the current row's neighbours edited: the
    // current cell and the rows on screen above it follow the entry.
    void currentEntryFollowed() {
        ScriptedDialogs dialogs;
        auto w = Open(dialogs);
        w->SG1->SetCol(2);
        w->SG1->SetRow(3);
        ReplaceByRename(Log(), "\"2001/05/09 8:00:00\",new,n\r\n"
                               "\"2001/05/10 8:00:00\",a,x\r\n"
                               "\"2001/05/11 8:00:00\",B,y\r\n"
                               "\"2001/05/12 8:00:00\",c,z\r\n");
        w->FollowLogFile();
        QCOMPARE(w->SG1->Row(), 4);
        QCOMPARE(w->SG1->Col(), 2);
        QCOMPARE(CellText(*w->SG1, 1, 4), QStringLiteral("c"));
        QCOMPARE(w->NoteBar1->Text(),
                 QStringLiteral("他のプログラムによる変更を読み込みました（追加 1 件、変更 1 件、"
                                "削除 0 件）"));
    }

    // Unsaved changes here, another machine's entry arriving by a rename: both are kept,
    // ordered by their stamps, the log stays unsaved, and undo takes the merge back.
    // The next save asks nothing about the file and writes both.
    void mergedIntoUnsavedChanges() {
        ScriptedDialogs dialogs;
        auto w = Open(dialogs);
        w->sbNewItem->click(); // stamped 2001/05/12 9:05:33
        SetCellText(*w->SG1, 1, 4, QStringLiteral("mine"));
        ReplaceByRename(Log(), kLog + "\"2001/05/12 9:00:00\",earlier,e\r\n"
                                      "\"2001/05/12 10:00:00\",theirs,t\r\n");
        w->FollowLogFile();
        const QStringList mine{"2001/05/10 8:00:00|a|x", "2001/05/11 8:00:00|b|y",
                               "2001/05/12 8:00:00|c|z", "2001/05/12 9:05:33|mine|"};
        const QStringList merged{"2001/05/10 8:00:00|a|x",   "2001/05/11 8:00:00|b|y",
                                 "2001/05/12 8:00:00|c|z",   "2001/05/12 9:00:00|earlier|e",
                                 "2001/05/12 9:05:33|mine|", "2001/05/12 10:00:00|theirs|t"};
        QCOMPARE(Rows(*w->SG1), merged);
        QVERIFY(w->ChangeCount() > 0);
        QCOMPARE(w->NoteBar1->Text(),
                 QStringLiteral("他のプログラムによる変更を統合しました（追加 2 件、変更 0 件、"
                                "削除 0 件）。ログはまだ保存されていません。"));
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));

        w->pmUndo->Click();
        QCOMPARE(Rows(*w->SG1), mine);
        w->pmRedo->Click();
        QCOMPARE(Rows(*w->SG1), merged);

        dialogs.AnswerFile(Log());
        w->mnFileSave->Click();
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
        QCOMPARE(ReadFileBytes(Log()), kLog + "\"2001/05/12 9:00:00\",earlier,e\r\n"
                                              "\"2001/05/12 9:05:33\",mine,\" \"\r\n"
                                              "\"2001/05/12 10:00:00\",theirs,t\r\n");
        QCOMPARE(w->ChangeCount(), 0);
    }

    // The same cell changed on both sides: both versions kept next to each other, mine
    // first, marked; F8 steps to them; the marks go with the save.
    void conflictMarked() {
        ScriptedDialogs dialogs;
        auto w = Open(dialogs);
        SetCellText(*w->SG1, 2, 2, QStringLiteral("mine"));
        w->pmRowAdd->Click(); // something else changed too, so the log is unsaved
        ReplaceByRename(Log(), "\"2001/05/10 8:00:00\",a,x\r\n"
                               "\"2001/05/11 8:00:00\",b,theirs\r\n"
                               "\"2001/05/12 8:00:00\",c,z\r\n");
        w->FollowLogFile();
        const QStringList rows = Rows(*w->SG1);
        const int mine = int(rows.indexOf("2001/05/11 8:00:00|b|mine")) + 1;
        QVERIFY(mine > 0);
        QCOMPARE(rows.value(mine), QStringLiteral("2001/05/11 8:00:00|b|theirs"));
        QVERIFY(w->RowMarked(mine));
        QVERIFY(w->RowMarked(mine + 1));
        QVERIFY(!w->RowMarked(1));
        QVERIFY(w->NoteBar1->Text().contains(QStringLiteral("競合する行 2 件")));
        QVERIFY(w->NoteBar1->Text().contains(
            QStringLiteral("印の付いた行 2 件（%1、%2 行目）。F8 で次の印へ移動します。")
                .arg(mine)
                .arg(mine + 1)));
        w->SG1->SetRow(1);
        QTest::keyClick(w->SG1, Qt::Key_F8);
        QCOMPARE(w->SG1->Row(), mine);
        w->pmNextConflict->Click();
        QCOMPARE(w->SG1->Row(), mine + 1);
        w->pmNextConflict->Click();
        QCOMPARE(w->SG1->Row(), mine);

        dialogs.AnswerFile(Log());
        w->mnFileSave->Click();
        QVERIFY(!w->RowMarked(mine));
        w->pmNextConflict->Click();
        QCOMPARE(w->NoteBar1->Text(), QStringLiteral("印の付いた行はありません。"));
    }

    // A change no event told of, found at the save: 統合 merges, then writes both;
    // the question's buttons are 統合, 上書き and キャンセル.
    void mergeOfferedAtSave() {
        ScriptedDialogs dialogs;
        auto w = Open(dialogs);
        w->sbNewItem->click();
        SetCellText(*w->SG1, 1, 4, QStringLiteral("mine"));
        Append(Log(), "\"2001/05/12 10:00:00\",theirs,t\r\n");
        dialogs.AnswerFile(Log());
        dialogs.AnswerMessage(mb::IDYES);
        w->mnFileSave->Click();
        const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].style, mb::ICONEXCLAMATION | mb::YESNOCANCEL | mb::MERGEOVERWRITE);
        QCOMPARE(ReadFileBytes(Log()), kLog + "\"2001/05/12 9:05:33\",mine,\" \"\r\n"
                                              "\"2001/05/12 10:00:00\",theirs,t\r\n");
        QCOMPARE(w->ChangeCount(), 0);
        // The merge's note spoke of a log not yet saved: it goes with the save.
        QVERIFY(w->NoteBar1->isHidden());
    }

    // The window's own save is no other program's change.
    void ownSaveNotTakenForChange() {
        ScriptedDialogs dialogs;
        auto w = Open(dialogs);
        SetCellText(*w->SG1, 1, 1, QStringLiteral("edited"));
        dialogs.AnswerFile(Log());
        w->mnFileSave->Click();
        w->FollowLogFile();
        QVERIFY(w->NoteBar1->isHidden());
        QCOMPARE(w->History().UndoCount(), size_t(0));
        QCOMPARE(w->ChangeCount(), 0);
    }

    // The file deleted: the log stays with a note, and the next save writes it again,
    // asking nothing. A file turned into something that can't be read is told once, as
    // at an open, and the grid stays as it was.
    void fileGoneOrUnreadable() {
        ScriptedDialogs dialogs;
        auto w = Open(dialogs);
        QVERIFY(QFile::remove(Log()));
        w->FollowLogFile();
        QCOMPARE(Rows(*w->SG1).size(), 3);
        QCOMPARE(w->NoteBar1->Text(),
                 QStringLiteral("ログのファイルが移動または削除されました。ログはこのまま残り、"
                                "次の保存でファイルを書き直します。"));
        dialogs.AnswerFile(Log());
        w->mnFileSave->Click();
        QCOMPARE(ReadFileBytes(Log()), kLog);
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));

        const QString pipe = FDir->filePath(QStringLiteral("pipe"));
        QVERIFY(::mkfifo(QFile::encodeName(pipe), 0600) == 0);
        QVERIFY(::rename(QFile::encodeName(pipe), QFile::encodeName(Log())) == 0);
        w->FollowLogFile();
        w->FollowLogFile();
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Error).size(), size_t(1));
        QCOMPARE(Rows(*w->SG1).size(), 3);
        QCOMPARE(w->ChangeCount(), 0);
    }

    // A Syncthing conflict copy beside the log at the open: asked about, merged two-way
    // (its new row in place by its stamp, marked), and once the log is saved, the copy is
    // in the trash. A copy declined is not asked about again in this run.
    void conflictCopyMergedAndTrashed() {
        ScriptedDialogs dialogs;
        const QString copy = WriteSyncthingCopy();
        dialogs.AnswerMessage(mb::IDYES);
        auto w = Open(dialogs);
        const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].text,
                 QStringLiteral("同期ツールが残した競合コピーが 1 件あります（diary.sync-conflict-"
                                "20261218-093000-ABCDEFG.csv）。ログに統合しますか？"));
        QCOMPARE(Rows(*w->SG1),
                 (QStringList{"2001/05/10 8:00:00|a|x", "2001/05/10 12:00:00|other|o",
                              "2001/05/11 8:00:00|b|y", "2001/05/12 8:00:00|c|z"}));
        QVERIFY(w->RowMarked(2));
        QVERIFY(w->ChangeCount() > 0);
        QVERIFY(QFile::exists(copy));

        dialogs.AnswerFile(Log());
        w->mnFileSave->Click();
        QVERIFY(!QFile::exists(copy));
        QVERIFY(QFile::exists(Trash() +
                              QStringLiteral("/diary.sync-conflict-20261218-093000-ABCDEFG.csv")));
        QVERIFY(!w->RowMarked(2));
        QVERIFY(w->NoteBar1->isHidden());

        // Declined: left where it is, and not asked about again.
        const QString second = FDir->filePath(QStringLiteral("diary.csv.conflict1"));
        WriteFileBytes(second, "\"2001/05/13 8:00:00\",late,l\r\n");
        dialogs.clear();
        dialogs.AnswerMessage(mb::IDNO);
        w->FollowLogFile();
        w->FollowLogFile();
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(1));
        QVERIFY(QFile::exists(second));
        QCOMPARE(Rows(*w->SG1).size(), 4);
    }

    // A copy's merge undone: the log is as its file again, and the save after another
    // change leaves the copy where it is, since the log no longer holds its rows.
    void copyMergeUndoneKeepsTheCopy() {
        ScriptedDialogs dialogs;
        const QString copy = WriteSyncthingCopy();
        dialogs.AnswerMessage(mb::IDYES);
        auto w = Open(dialogs);
        QCOMPARE(Rows(*w->SG1).size(), 4);
        w->pmUndo->Click();
        QCOMPARE(Rows(*w->SG1).size(), 3);
        QCOMPARE(w->ChangeCount(), 0);
        w->sbNewItem->click();
        dialogs.AnswerFile(Log());
        w->mnFileSave->Click();
        QVERIFY(QFile::exists(copy));
        QVERIFY(w->NoteBar1->Text().contains(
            QStringLiteral("diary.sync-conflict-20261218-093000-ABCDEFG.csv")));
    }

    // Copies that are no logs (a folder, a binary file) are named and skipped; nothing
    // in the grid changes.
    void copiesThatAreNoLogsSkipped() {
        ScriptedDialogs dialogs;
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("diary_conflict-20261218-093000.csv")));
        WriteFileBytes(FDir->filePath(QStringLiteral("diary.csv.conflict2")),
                       QByteArray("\x7f"
                                  "ELF\0\0\x01",
                                  7));
        dialogs.AnswerMessage(mb::IDYES);
        auto w = Open(dialogs);
        QCOMPARE(Rows(*w->SG1).size(), 3);
        QCOMPARE(w->ChangeCount(), 0);
        QVERIFY(w->NoteBar1->Text().contains(QStringLiteral("diary_conflict-20261218-093000.csv")));
        QVERIFY(w->NoteBar1->Text().contains(QStringLiteral("diary.csv.conflict2")));
    }
};

QTEST_MAIN(LogFollowTest)
#include "tst_logfollow.moc"
