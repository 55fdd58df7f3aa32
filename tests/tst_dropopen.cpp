// A file dragged from a file manager onto the window: one log opens as the open command
// opens it, the question about unsaved changes first; anything else dropped is refused.

#include "ScratchFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"
#include "find/FindBar.h"

#include "platform/widgets/HeaderControl.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

// A drag that enters over the grid (or another widget of the window), as a file
// manager's does, and is dropped there. Returns whether the window took the drop; its
// answers run before this returns.
bool DragAndDrop(TFmMein& w, const QMimeData& data,
                 Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                 bool* enterAccepted = nullptr, QWidget* over = nullptr) {
    // Without a given widget the events go to the grid. The point below is in the target's own
    // coordinates, since the event is sent straight to that widget and not to the window.
    QWidget* target = over ? over : w.SG1;
    const QPoint at = over ? over->rect().center() : QPoint(100, 60);
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Qt remembers which widget accepted the enter event and delivers the drop to it, so the enter
    // has to be sent first.
    QApplication::sendEvent(target, &enter);
    if (enterAccepted)
        *enterAccepted = enter.isAccepted();
    // QVERIFY returns without a value and so cannot stand in a function that returns bool; a wrong
    // action ends the program here instead. The action matters because after a move the drag's
    // source may remove the original file.
    if (enter.isAccepted() && enter.dropAction() != Qt::CopyAction)
        qFatal("a drop the window takes must be a copy");
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts the event as refused, so that isAccepted() below can be true only when a handler
    // accepted it.
    drop.ignore();
    QApplication::sendEvent(target, &drop);
    // Both conditions are needed: a drop accepted with another action counts as not taken. The
    // result is read before the queue runs, so it tells only that the drop was taken, not that the
    // log opened.
    const bool taken = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    // The window accepts the drop first and opens the log later, from a posted event. Running the
    // queue here lets callers check the outcome at once; without it they would see the window as
    // it was before the open.
    QCoreApplication::sendPostedEvents();
    return taken;
}

// Builds what a file manager puts into a drag: one file URL for each path, in order. The paths are
// not checked, so a name that does not exist still makes a drag. The drag events keep only a
// pointer to the data, so the caller must hold the returned object until they have been handled.
std::unique_ptr<QMimeData> Files(const QStringList& names) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(name);
    data->setUrls(urls);
    return data;
}

// Reads column 1 from row 1 down, leaving out the header in row 0. An empty log gives a list with
// one empty string, not an empty list, because the grid keeps one blank row under the header.
QStringList LogColumn(const TFmMein& w) {
    QStringList cells;
    for (int r = 1; r < w.SG1->RowCount(); ++r)
        cells << CellText(*w.SG1, 1, r);
    return cells;
}

} // namespace

// Qt Test calls init() before each test function, and again for each row of its data table, so a
// case starts with a freshly written log and builds its own window. ScriptedDialogs is created
// before the window in the tests, and answers are queued before the step that asks for them.
class DropOpenTest : public ScratchFolderTest {
    Q_OBJECT
private slots:
    void init();
    void dropOpensLog();
    void unsavedChangesAskFirst_data();
    void unsavedChangesAskFirst();
    void missingFileShowsError();
    void othersAreRefused_data();
    void othersAreRefused();
    void dropPendingAtEndOpensNothing();
    void editingCellLikeOpenCommand_data();
    void editingCellLikeOpenCommand();
    void dropOnTextFieldOpensLog_data();
    void dropOnTextFieldOpensLog();

private:
    // Full path of the log that init() writes. It is what the tests drop, and what they expect in
    // the window's heading once the log is open.
    QString FLog;
};

void DropOpenTest::init() {
    QVERIFY(MakeScratchFolder());
    // The name has Japanese letters and a blank, so the path must survive being turned into a file
    // URL and back.
    FLog = Path(QStringLiteral("日記 2001.qbk"));
    // Two unstamped entries in Shift-JIS, each starting with a quoted blank for its stamp. Opened,
    // they give the Log column 会議, 発注 and a UsedRows() of 3: the header and two entries.
    WriteFileBytes(FLog, SjisBytes(QStringLiteral("\" \",会議,資料\r\n\" \",発注,\" \"\r\n")));
}

void DropOpenTest::dropOpensLog() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    bool entered = false;
    QVERIFY(DragAndDrop(*w, *Files({FLog}), Qt::CopyAction | Qt::MoveAction, &entered));
    QVERIFY(entered);
    QCOMPARE(LogColumn(*w), QStringList({QStringLiteral("会議"), QStringLiteral("発注")}));
    QCOMPARE(w->UsedRows(), 3);
    QCOMPARE(w->HC1->SectionText(), FLog);
    // Opening also sets the save dialog's name, so that it points at the log now in the window.
    QCOMPARE(w->SaveDialog1.FileName, FLog);
    QVERIFY(FileCommandsEnabled(*w));
    QCOMPARE(w->ChangeCount(), 0);
    // A window without changes has nothing to ask about, so no dialog of any kind may have
    // appeared.
    QCOMPARE(dialogs.asked().size(), size_t(0));
}

// The log held two unsaved entries typed as "mine"; the answer decides what stays.
void DropOpenTest::unsavedChangesAskFirst_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QByteArray>("saved"); // what mine.csv holds afterwards
    // Empty cells are saved as a quoted blank. The first entry keeps its text between two of them,
    // and the second, which has no text at all, becomes a line of three.
    QTest::newRow("Yes saves, then opens")
        << int(mb::IDYES) << true << QByteArray("\" \",mine,\" \"\r\n\" \",\" \",\" \"\r\n");
    // The marker stands for "the file must not exist"; an empty byte array would instead mean a
    // file with nothing in it.
    QTest::newRow("No opens") << int(mb::IDNO) << true << QByteArray("<none>");
    QTest::newRow("Cancel keeps everything") << int(mb::IDCANCEL) << false << QByteArray("<none>");
}

void DropOpenTest::unsavedChangesAskFirst() {
    QFETCH(int, answer);
    QFETCH(bool, opened);
    QFETCH(QByteArray, saved);
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    SetCellText(*w->SG1, 1, 1, QStringLiteral("mine"));
    w->sbNewItemND->click();
    // Only the two new entries are counted. SetCellText writes to the grid directly and adds
    // nothing, so the text "mine" does not raise the number to 3.
    QCOMPARE(w->ChangeCount(), 2);
    // The question comes up inside DragAndDrop, so the answers must be waiting before the drop.
    // Only Yes leads on to a file dialog, and only then is a file name queued.
    dialogs.AnswerMessage(answer);
    if (answer == mb::IDYES)
        dialogs.AnswerFile(Path(QStringLiteral("mine.csv")));

    QVERIFY(DragAndDrop(*w, *Files({FLog})));
    const auto questions = dialogs.askedOf(ScriptedDialogs::Kind::Message);
    QCOMPARE(questions.size(), size_t(1));
    QCOMPARE(questions[0].text,
             QStringLiteral("ログデータが変更されています。変更を保存しますか？"));
    QCOMPARE(questions[0].style, mb::ICONEXCLAMATION | mb::YESNOCANCEL);
    // The comparison turns into 1 for Yes and 0 for the other answers: the log being saved has no
    // name yet, so Yes must ask for one, while the dropped log must not bring up an open dialog.
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::File).size(), size_t(answer == mb::IDYES));
    QCOMPARE(QFile::exists(Path(QStringLiteral("mine.csv"))), saved != "<none>");
    if (saved != "<none>")
        QCOMPARE(ReadFileBytes(Path(QStringLiteral("mine.csv"))), saved);
    if (opened) {
        QCOMPARE(LogColumn(*w), QStringList({QStringLiteral("会議"), QStringLiteral("発注")}));
        QCOMPARE(w->HC1->SectionText(), FLog);
        QCOMPARE(w->ChangeCount(), 0);
    } else {
        // After Cancel both entries are still there. The second was never given text and reads as
        // an empty string, and the heading and the save dialog stay without a name because no log
        // was opened.
        QCOMPARE(LogColumn(*w), QStringList({QStringLiteral("mine"), QString()}));
        QCOMPARE(w->UsedRows(), 3);
        QCOMPARE(w->HC1->SectionText(), QString());
        QCOMPARE(w->ChangeCount(), 2);
        QCOMPARE(w->SaveDialog1.FileName, QString());
    }
    // Holds for all three answers, since the window has entries either way: the dropped log's or
    // its own.
    QVERIFY(FileCommandsEnabled(*w));
}

// Dropped from a stale file manager view: the open command's error, over the window.
void DropOpenTest::missingFileShowsError() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    // The drop itself is taken although the file is missing; the failure shows only when the open
    // runs.
    QVERIFY(DragAndDrop(*w, *Files({Path(QStringLiteral("gone.csv"))})));
    const auto errors = dialogs.askedOf(ScriptedDialogs::Kind::Error);
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].text, QStringLiteral("ﾌｧｲﾙが見つかりません."));
    QVERIFY(errors[0].ownerShown);
    // One used row is the header alone, so the failed open left an empty log and the file commands
    // stay off.
    QCOMPARE(w->UsedRows(), 1);
    QVERIFY(!FileCommandsEnabled(*w));
}

void DropOpenTest::othersAreRefused_data() {
    // Selects how the test body builds the drag. The two folder rows also use this text as the
    // name inside the scratch folder, so it must match the names created there.
    QTest::addColumn<QString>("what");
    QTest::newRow("text") << "text";
    QTest::newRow("two files") << "two files";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a folder") << "folder link";
    QTest::newRow("a web address") << "web";
    QTest::newRow("a move only") << "move";
    QTest::newRow("no files") << "no urls";
}

void DropOpenTest::othersAreRefused() {
    QFETCH(QString, what);
    ScriptedDialogs dialogs;
    QVERIFY(QDir(Folder()).mkdir(QStringLiteral("folder")));
    // A link has a path of its own, so it is refused only if the check follows it to the folder it
    // points to.
    QVERIFY(QFile::link(Path(QStringLiteral("folder")), Path(QStringLiteral("folder link"))));
    auto w = MakeTestWindow();
    // One unsaved entry gives the refusal something to disturb: if the window went on to open
    // anything, it would ask about this change or replace the row.
    w->sbNewItemND->click();

    std::unique_ptr<QMimeData> data = std::make_unique<QMimeData>();
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The text is the path of a log that could be opened, which shows that a path alone is not
    // enough: the drag has to carry file URLs.
    if (what == u"text")
        data->setText(FLog);
    else if (what == u"two files")
        data = Files({FLog, FLog});
    else if (what == u"folder" || what == u"folder link")
        data = Files({Path(what)});
    else if (what == u"web")
        data->setUrls({QUrl(QStringLiteral("https://example.org/diary.qbk"))});
    else if (what == u"move") {
        // The same file that opens elsewhere; only the offered actions differ. Without copy among
        // them the window has no action it may take.
        data = Files({FLog});
        actions = Qt::MoveAction;
    } else
        data->setUrls({});

    // Starts as true so that the check after the drop fails if the value is not written or the
    // enter was accepted.
    bool entered = true;
    QVERIFY(!DragAndDrop(*w, *data, actions, &entered));
    QVERIFY(!entered);
    QCOMPARE(dialogs.asked().size(), size_t(0));
    QCOMPARE(w->UsedRows(), 2);
    QCOMPARE(w->ChangeCount(), 1);
    QCOMPARE(w->HC1->SectionText(), QString());
}

// The program ended (its last question answered No) before a drop's open came round.
void DropOpenTest::dropPendingAtEndOpensNothing() {
    // The events are sent by hand because DragAndDrop would run the queue at once. Here the open
    // must stay pending until the window has ended.
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    const auto data = Files({FLog});
    QDragEnterEvent enter(QPoint(100, 60), Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    QDropEvent drop(QPointF(100, 60), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
    // Acceptance shows that the window took the drop, so an open that does nothing later is due to
    // the window having ended and not to a refusal.
    QVERIFY(drop.isAccepted());
    dialogs.AnswerMessage(mb::IDNO);
    w->mnPRGEND->Click();
    w->DestroyForm();
    // The pending open gets its turn only now, after the form was destroyed.
    QCoreApplication::sendPostedEvents();
    // One question is the exit's own, with Yes and No but no Cancel. An open that still ran would
    // find the unsaved entry and ask a second one.
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(1));
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message)[0].style,
             mb::ICONEXCLAMATION | mb::YESNO);
    // The header and the entry made above: the dropped log, which has two entries, was not read
    // in.
    QCOMPARE(w->UsedRows(), 2);
}

// A drop while a cell is being edited does to the edit what the open command does: the
// question counts it, and the opened log replaces it.
void DropOpenTest::editingCellLikeOpenCommand_data() {
    QTest::addColumn<bool>("drop");
    QTest::newRow("open command") << false;
    QTest::newRow("drop") << true;
}

void DropOpenTest::editingCellLikeOpenCommand() {
    QFETCH(bool, drop);
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->SG1->setFocus();
    // The first key goes to the grid and opens the editor with that letter. The next must go to
    // the editor itself, which now takes the typing.
    QTest::keyClicks(w->SG1, QStringLiteral("a"));
    QTest::keyClicks(w->SG1->Editor(), QStringLiteral("b"));
    QVERIFY(w->SG1->EditorOpen());
    dialogs.AnswerMessage(mb::IDNO);
    if (drop) {
        QVERIFY(DragAndDrop(*w, *Files({FLog})));
    } else {
        // The open command asks for a file, so it needs a queued name. The drop brings its own
        // path, and a name left queued would have no dialog to answer.
        dialogs.AnswerFile(FLog);
        QTest::mouseClick(w->sbFileOpen, Qt::LeftButton);
    }
    const QStringList opened{QStringLiteral("会議"), QStringLiteral("発注")};
    // There is no entry yet, only text typed into the blank row, and still the question comes up,
    // because typing counts as a change.
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(1));
    QCOMPARE(LogColumn(*w), opened);
    QCOMPARE(w->ChangeCount(), 0);
    // Ending the edit afterwards brings the typed text into neither log.
    if (w->SG1->EditorOpen())
        QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    QCOMPARE(LogColumn(*w), opened);
    QCOMPARE(w->ChangeCount(), 0);
}

// A file manager's drag carries the file's name as text as well: dropped on a field
// being typed in, the file opens and its name is not typed into the field.
void DropOpenTest::dropOnTextFieldOpensLog_data() {
    QTest::addColumn<bool>("cellEditor"); // else the find bar's field
    QTest::newRow("cell editor") << true;
    QTest::newRow("find field") << false;
}

void DropOpenTest::dropOnTextFieldOpensLog() {
    QFETCH(bool, cellEditor);
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    // The editor is fetched before any cell is being edited and used after it opens, which relies
    // on the grid keeping one editor widget.
    QLineEdit* field = w->SG1->Editor();
    if (cellEditor) {
        w->SG1->setFocus();
        // F2 opens the editor without changing the cell, so the change count stays 0 and the drop
        // brings up no question.
        QTest::keyClick(w->SG1, Qt::Key_F2);
        QVERIFY(w->SG1->EditorOpen());
    } else {
        w->FindBar1->Open();
        field = w->FindBar1->Edit;
    }
    auto data = Files({FLog});
    // A line edit on its own accepts dropped text and would insert it. Having both the URL and the
    // text in the drag makes the field compete with the window for the drop.
    data->setText(QUrl::fromLocalFile(FLog).toString());
    QVERIFY(DragAndDrop(*w, *data, Qt::CopyAction | Qt::MoveAction, nullptr, field));
    QCOMPARE(LogColumn(*w), QStringList({QStringLiteral("会議"), QStringLiteral("発注")}));
    // The editor still open shows the new log's cell; nothing of the file's name.
    QVERIFY2(!field->text().contains(QStringLiteral("file:")), qPrintable(field->text()));
    QCOMPARE(w->ChangeCount(), 0);
    QCOMPARE(dialogs.asked().size(), size_t(0));
}

QTEST_MAIN(DropOpenTest)
#include "tst_dropopen.moc"
