// Benchmarks of the program's commands on large logs. The real main window runs on
// Qt's offscreen platform and every command is given as the user gives it: toolbar
// buttons, menu items and mouse drags, with the file dialogs answered through the
// dialog seam. Each timing covers the command and the repaint it leaves behind.
//
//   quill_bench generate <entries> <file>   write a realistic log
//   quill_bench generate-huge <bytes> <file> a log whose first Log text is that long
//   quill_bench run <file> [repeats [names]] time the commands on it (tab-separated);
//                                           names picks some (open always runs);
//                                           open_reader is the open with a screen
//                                           reader connected
//   quill_bench generate-find <entries> <file> [utf8]
//                                           a log whose last entry alone holds 資料999997,
//                                           in Shift-JIS or the same log in UTF-8
//   quill_bench find <file> [repeats [utf8]] searches through the find bar on it: the last
//                                           entry's text and the cells holding a common
//                                           word, byte for byte and folded, and the longest
//                                           step a search held the window; utf8 says the
//                                           file is the UTF-8 log
//   quill_bench peak [<file>]               peak memory of a process that opened it
//   quill_bench save-loop <file>            open the log, then save it over itself until
//                                           killed (tools/kill_save.sh)
//   quill_bench rounds [<rounds>]           resident size over rounds of new entry, save,
//                                           close and open, and over rounds of the real
//                                           file dialogs opened and cancelled (always
//                                           Qt's own; QT_QPA_PLATFORMTHEME=gtk3 only
//                                           gives them a GNOME desktop's icons and style)
//   quill_bench merge <file> [repeats]      two versions of the log, each with 1,000 rows
//                                           changed (edits, deletions, appends), merged
//                                           three-way beside the open of the same log, and
//                                           the peak memory the merge added
//   quill_bench follow <file> [repeats]     the window taking in another machine's
//                                           version of the log (1,000 rows changed),
//                                           read in place and merged into 1,000 unsaved
//                                           changes, beside the open; the merge's peak
//                                           memory; the first edit after the open
//   quill_bench recovery <file> [<state>]   the recovery record on it: bytes written per
//                                           cell edit and per new entry, the state
//                                           folder's size, typing and new entry with and
//                                           without the record, restoring against opening
//
// tools/bench.sh runs all of it and compares with Python's csv module.

#include "LogGenerator.h"
#include "ReaderStandIn.h"

#include "app/LogWatch.h"
#include "app/Unmein.h"
#include "find/FindBar.h"
#include "merge/RowMerge.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/CellTable.h"
#include "platform/grid/StringGrid.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"
#include "recovery/RecoveryJournal.h"
#include "storage/LogLine.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& why) {
    std::fprintf(stderr, "quill_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// Answers every file dialog with the name set beforehand and every question with No,
// but for the question before a file is replaced (its default is No), answered Yes: the
// benchmark writes its files over and over. An error box ends the benchmark, since its
// figures would then mean nothing.
class BenchDialogs : public DialogProvider {
public:
    QString NextFile;
    int Answer = mb::IDNO;

    int MessageBox(QWidget*, const QString&, const QString&, int style) override {
        return (style & mb::DEFBUTTON2) ? mb::IDYES : Answer;
    }
    void ErrorBox(QWidget*, const QString&, const QString& message) override {
        Fail(QStringLiteral("the program reported: ") + message);
    }
    bool FileDialog(FileDialogRequest& request) override {
        if (NextFile.isEmpty())
            Fail(QStringLiteral("a file dialog nobody expected"));
        request.fileName = NextFile;
        NextFile.clear();
        return true;
    }
    int ShowModal(QDialog*) override { return QDialog::Rejected; }
};

using Clock = std::chrono::steady_clock;

// Lets the window finish what a command left for the event loop (repaints, scroll bars).
void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Processor time of the whole process: beside the wall-clock time it tells waiting
// (the disk, other programs) from working.
double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor time of the calling thread alone: the window's, without the record's writer.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The best of repeats runs of command, each followed by the window settling. prepare
// runs untimed before each. A command on the whole log starts with the memory freed by
// the run before given back, as in a fresh process; a quick one finds the program as
// the user's last command left it.
enum class Start { Fresh, AsLeft };

double Best(const char* name, int repeats, Start start, const std::function<void()>& command,
            const std::function<void()>& prepare = {}) {
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        if (prepare)
            prepare();
        Settle();
        if (start == Start::Fresh)
            malloc_trim(0);
        const double processorBegin = ProcessorSeconds();
        const Clock::time_point begin = Clock::now();
        command();
        Settle();
        const double wall = Seconds(begin);
        // Every run on the error stream, for a look at the spread.
        std::fprintf(stderr, "%s run %d: %.6f s, processor %.6f s\n", name, i + 1, wall,
                     ProcessorSeconds() - processorBegin);
        best = std::min(best, wall);
    }
    return best;
}

void Report(const char* name, double value) {
    std::printf("%s\t%.9f\n", name, value);
    std::fflush(stdout);
}

// The measures asked for on the command line; all when none are named.
class Selection {
public:
    Selection(int argc, char** argv, int first) {
        for (int i = first; i < argc; ++i)
            FNames.push_back(argv[i]);
    }
    bool operator()(const char* name) const {
        return FNames.empty() || std::find(FNames.begin(), FNames.end(), name) != FNames.end();
    }

private:
    std::vector<std::string> FNames;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("can't read ") + path);
    return file.readAll();
}

struct Window {
    BenchDialogs dialogs;
    TFmMein form;

    Window() {
        dialogs::SetProvider(&dialogs);
        application::SetMainWindow(&form);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            Fail(QStringLiteral("the window never showed"));
        Settle();
    }
    ~Window() { dialogs::SetProvider(nullptr); }

    void Open(const QString& path) {
        dialogs.NextFile = path;
        form.sbFileOpen->click();
    }
};

int Generate(int argc, char** argv) {
    if (argc != 4)
        Fail(QStringLiteral("usage: quill_bench generate <entries> <file>"));
    const int entries = std::atoi(argv[2]);
    if (entries <= 0 || !benchlog::WriteLog(QString::fromLocal8Bit(argv[3]), entries))
        Fail(QStringLiteral("can't write the log"));
    return 0;
}

int GenerateHuge(int argc, char** argv) {
    if (argc != 4)
        Fail(QStringLiteral("usage: quill_bench generate-huge <bytes> <file>"));
    const long long bytes = std::atoll(argv[2]);
    if (bytes <= 0 ||
        !benchlog::WriteHugeCellLog(QString::fromLocal8Bit(argv[3]), static_cast<size_t>(bytes)))
        Fail(QStringLiteral("can't write the log"));
    return 0;
}

// The encoding an optional last argument names: "utf8", or Shift-JIS when absent.
TextEncoding EncodingArgument(int argc, char** argv, int at) {
    if (argc <= at)
        return TextEncoding::Cp932;
    if (std::string(argv[at]) != "utf8")
        Fail(QStringLiteral("the encoding is utf8 or left out"));
    return TextEncoding::Utf8;
}

int GenerateFind(int argc, char** argv) {
    if (argc != 4 && argc != 5)
        Fail(QStringLiteral("usage: quill_bench generate-find <entries> <file> [utf8]"));
    const int entries = std::atoi(argv[2]);
    if (entries <= 0 || !benchlog::WriteFindLog(QString::fromLocal8Bit(argv[3]), entries, 20240501,
                                                EncodingArgument(argc, argv, 4)))
        Fail(QStringLiteral("can't write the log"));
    return 0;
}

// Runs the window's events until the find bar's search has its answer.
void AwaitSearch(FindBar& bar) {
    while (bar.Busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int Find(int argc, char** argv) {
    if (argc < 3)
        Fail(QStringLiteral("usage: quill_bench find <file> [repeats [utf8]]"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5;
    const TextEncoding encoding = EncodingArgument(argc, argv, 4);
    Window window;
    TFmMein& form = window.form;
    window.Open(path);
    Settle();
    const int lastRow = form.SG1->RowCount() - 1;
    FindBar& bar = *form.FindBar1;
    if (form.LogEncoding() != encoding) {
        // A program that reads every log as Shift-JIS: the bar is told the file's
        // encoding, so that it searches the cells as a program reading UTF-8 would.
        std::fprintf(stderr, "the window read the log in another encoding; the find bar is "
                             "told the file's\n");
        bar.LogEncoding = [encoding] { return encoding; };
    }
    bar.Open();
    Settle();

    auto setQuery = [&](const QString& text, bool distinct) {
        bar.CaseBox->setChecked(distinct);
        bar.WidthBox->setChecked(distinct);
        bar.Edit->setText(text);
        AwaitSearch(bar);
    };
    // Return in the bar from the first entry, until the current cell lands.
    auto findLast = [&](const char* name, const QString& text, bool distinct) {
        setQuery(text, distinct);
        Report(name, Best(
                         name, repeats, Start::AsLeft,
                         [&] {
                             bar.FindNext();
                             AwaitSearch(bar);
                         },
                         [&] { form.SG1->SetCurrent(1, 1); }));
        if (form.SG1->Row() != lastRow || form.SG1->Col() != 1)
            Fail(QStringLiteral("the last entry was not found"));
    };
    // The count the bar makes as the text is typed: every cell read.
    auto count = [&](const char* name, const char* cellsName, const QString& text, bool distinct) {
        setQuery(QString(), distinct);
        int cells = 0;
        Report(name, Best(name, repeats, Start::AsLeft, [&] {
                   bar.Edit->setText(text);
                   AwaitSearch(bar);
                   cells = bar.ResultLabel->text().section(QLatin1Char(' '), 0, 0).toInt();
                   bar.Edit->clear();
               }));
        Report(cellsName, cells);
    };

    bar.ResetLongestStep();
    findLast("find_last_exact", QStringLiteral("資料999997"), true);
    findLast("find_last_folded", QStringLiteral("資料９９９９９７"), false);
    count("count_common_exact", "count_common_exact_cells", QStringLiteral("会議"), true);
    count("count_common_folded", "count_common_folded_cells", QStringLiteral("会議"), false);
    count("count_ascii_exact", "count_ascii_exact_cells", QStringLiteral("done"), true);
    count("count_ascii_folded", "count_ascii_folded_cells", QStringLiteral("ＤＯＮＥ"), false);
    Report("find_longest_step", std::chrono::duration<double>(bar.LongestStep()).count());
    if (form.ChangeCount() != 0)
        Fail(QStringLiteral("searching counted a change"));
    return 0;
}

int Peak(int argc, char** argv) {
    Window window;
    if (argc >= 3) {
        window.Open(QString::fromLocal8Bit(argv[2]));
        Settle();
        if (window.form.UsedRows() < 2)
            Fail(QStringLiteral("nothing was opened"));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_kb\t%ld\n", usage.ru_maxrss);
    return 0;
}

// A size in KB the system reports for the process ("VmRSS:", "VmHWM:").
long StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("can't read /proc/self/status"));
    const QByteArray name(field);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLong();
    }
    Fail(QStringLiteral("no %1 in /proc/self/status").arg(QString::fromLatin1(name)));
}

// The resident size in KB.
long ResidentKb() {
    return StatusKb("VmRSS:");
}

// Runs rounds of round, reporting the resident size after the 10th, every 50th and the
// last.
void MeasureRounds(const char* name, int rounds, const std::function<void()>& round) {
    for (int i = 1; i <= rounds; ++i) {
        round();
        Settle();
        if (i == 10 || i % 50 == 0 || i == rounds)
            std::printf("%s_after_%d_kb\t%ld\n", name, i, ResidentKb());
    }
    std::fflush(stdout);
}

// Cancels the file dialog that the next command opens, as soon as it is shown.
void CancelNextDialog() {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            Fail(QStringLiteral("no file dialog showed"));
        dialog->reject();
    });
}

int Rounds(int argc, char** argv) {
    const int rounds = argc >= 3 ? std::max(10, std::atoi(argv[2])) : 200;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rounds.csv"));
    if (!folder.isValid() || !benchlog::WriteLog(path, 100))
        Fail(QStringLiteral("can't write the log"));
    std::printf("start_kb\t%ld\n", ResidentKb());

    Window window;
    TFmMein& form = window.form;
    window.Open(path);
    MeasureRounds("edit_save_close_open", rounds, [&] {
        form.sbNewItem->click();
        window.dialogs.NextFile = path;
        form.sbFileSave->click();
        form.sbLogClose->click();
        window.Open(path);
    });

    // The real dialogs, as the user meets them.
    dialogs::SetProvider(nullptr);
    MeasureRounds("real_dialogs_cancelled", rounds, [&] {
        CancelNextDialog();
        form.sbFileOpen->click();
        CancelNextDialog();
        form.sbFileSave->click();
    });
    return 0;
}

int SaveLoop(int argc, char** argv) {
    if (argc != 3)
        Fail(QStringLiteral("usage: quill_bench save-loop <file>"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    Window window;
    window.Open(path);
    for (;;) {
        window.dialogs.NextFile = path;
        window.form.sbFileSave->click();
    }
}

int Run(int argc, char** argv) {
    if (argc < 3)
        Fail(QStringLiteral("usage: quill_bench run <file> [repeats [names]]"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    // Whole-log commands repeat a few times; the quick ones often, their spread being
    // mostly the machine's.
    const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 3;
    const int quickRepeats = 25;
    const Selection want(argc, argv, 4);

    const QByteArray original = ReadAll(path);
    const int entries = static_cast<int>(original.count("\r\n"));
    Report("entries", entries);
    Report("bytes", static_cast<double>(original.size()));

    Window window;
    TFmMein& form = window.form;
    TStringGrid& grid = *form.SG1;

    Report("open", Best("open", repeats, Start::Fresh, [&] { window.Open(path); }));
    if (form.UsedRows() != entries + 1 || form.ChangeCount() != 0)
        Fail(QStringLiteral("the log did not open whole"));
    // The same with a screen reader connected; the commands after it run without one.
    if (want("open_reader")) {
        benchreader::Connect(&form);
        Report("open_reader",
               Best("open_reader", repeats, Start::Fresh, [&] { window.Open(path); }));
        benchreader::Disconnect();
    }

    auto saveTo = [&](const char* name, const QString& saved) {
        Report(name, Best(name, repeats, Start::Fresh, [&] {
                   window.dialogs.NextFile = saved;
                   form.sbFileSave->click();
               }));
        // The generated lines are written the way the program writes them.
        if (ReadAll(saved) != original)
            Fail(QStringLiteral("the saved log differs from the opened one"));
        QFile::remove(saved);
    };
    if (want("save"))
        saveTo("save", path + QStringLiteral(".saved.csv"));
    // The same into a folder in memory, where the flush to disk that makes a save safe
    // costs nothing: what is left is the program's own work.
    const QString memoryFolder = QStringLiteral("/dev/shm");
    if (want("save_in_memory") && QFileInfo(memoryFolder).isWritable())
        saveTo("save_in_memory",
               memoryFolder + QStringLiteral("/quill_bench_%1.csv").arg(getpid()));

    const QString exported = path + QStringLiteral(".export.txt");
    auto exportTo = [&](const char* name, bool clipboard) {
        if (!want(name))
            return;
        Report(name, Best(name, repeats, Start::Fresh, [&] {
                   if (clipboard) {
                       form.sbClipBoard->click();
                   } else {
                       window.dialogs.NextFile = exported;
                       form.sbMakeText->click();
                   }
               }));
    };
    exportTo("export_plain_file", false);
    // The plain export pads every log text to the longest: it writes more than the save.
    if (want("export_plain_file"))
        Report("export_plain_bytes", static_cast<double>(QFileInfo(exported).size()));
    exportTo("export_plain_clipboard", true);
    form.mnTable->Click();
    exportTo("export_table_file", false);
    exportTo("export_table_clipboard", true);
    form.mnTable->Click();
    QFile::remove(exported);

    // One screenful in the middle of the log.
    grid.SetRow(entries / 2);
    Settle();
    if (want("paint"))
        Report("paint",
               Best("paint", quickRepeats, Start::AsLeft, [&] { grid.viewport()->repaint(); }));

    // A reader landing on the first entry's Log cell, in the huge-cell log a 100 MB text.
    if (want("reader_text")) {
        benchreader::Connect(&form);
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(&grid)->tableInterface()->cellAt(0, 1);
        Report("reader_text",
               Best("reader_text", repeats, Start::AsLeft, [&] { benchreader::ReadText(cell); }));
        benchreader::Disconnect();
    }

    if (want("move_row")) {
        // A row dragged by its Date cell onto the next row, and back again.
        int moves = 0;
        const int changesBefore = form.ChangeCount();
        Report("move_row", Best("move_row", quickRepeats, Start::AsLeft, [&] {
                   const int top = grid.TopRow();
                   const int from = top + 1 + (moves % 2);
                   const int to = top + 1 + ((moves + 1) % 2);
                   const QPoint a = grid.CellRect(0, from).center();
                   const QPoint b = grid.CellRect(0, to).center();
                   QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, a);
                   QTest::mouseMove(grid.viewport(), b);
                   QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, b);
                   ++moves;
               }));
        if (form.ChangeCount() != changesBefore + moves)
            Fail(QStringLiteral("a drag did not move a row"));
    }

    if (want("new_entry")) {
        const int rowsBefore = form.UsedRows();
        Report("new_entry",
               Best("new_entry", quickRepeats, Start::AsLeft, [&] { form.sbNewItem->click(); }));
        if (form.UsedRows() != rowsBefore + quickRepeats)
            Fail(QStringLiteral("new entries went missing"));
    }

    if (want("insert_row") || want("delete_row")) {
        const int rowsBefore = form.UsedRows();
        auto toFirstRow = [&] {
            grid.SetCol(1);
            grid.SetRow(1);
        };
        auto insert = [&] { form.pmRowAdd->Click(); };
        auto remove = [&] { form.pmRowDel->Click(); };
        Report("insert_row", Best("insert_row", quickRepeats, Start::AsLeft, insert, toFirstRow));
        Report("delete_row", Best("delete_row", quickRepeats, Start::AsLeft, remove, toFirstRow));
        if (form.UsedRows() != rowsBefore)
            Fail(QStringLiteral("inserted and deleted rows don't match"));
    }

    // One character typed over the current Log cell, and Enter: always another text than
    // the cell's, so that every edit is a change.
    auto editCell = [&] {
        grid.setFocus();
        const bool x = grid.Cell(grid.Col(), grid.Row()) == "x";
        QTest::keyClick(&grid, x ? Qt::Key_Y : Qt::Key_X);
        QTest::keyClick(grid.Editor(), Qt::Key_Return);
    };
    auto toTopRow = [&] {
        grid.SetCol(1);
        grid.SetRow(grid.TopRow() + 1);
    };
    if (want("edit_cell")) {
        Report("edit_cell", Best("edit_cell", quickRepeats, Start::AsLeft, editCell, toTopRow));
        if (grid.EditorOpen())
            Fail(QStringLiteral("the cell editor stayed open"));
    }

    // Each change taken back with Ctrl+Z and done again with Ctrl+Y, as the user does it,
    // beside the change itself timed again where its undo is timed: on filled rows near
    // the top. (The rows deleted above are the empty ones inserted before them, cheaper to
    // repaint.) The change is undone before the next one, untimed; for an undo the change,
    // for a redo the change and its undo come first, untimed.
    auto undoKey = [&] {
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Z, Qt::ControlModifier);
    };
    auto redoKey = [&] {
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Y, Qt::ControlModifier);
    };
    auto dragNextRow = [&] {
        const int top = grid.TopRow();
        const QPoint a = grid.CellRect(0, top + 1).center();
        const QPoint b = grid.CellRect(0, top + 2).center();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(grid.viewport(), b);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, b);
    };
    auto onFirstRow = [&](std::function<void()> change) {
        return [&grid, change] {
            grid.SetCol(1);
            grid.SetRow(1);
            change();
        };
    };
    struct Change {
        const char* name;
        const char* undoName;
        const char* redoName;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"again_delete_row", "undo_delete_row", "redo_delete_row",
         onFirstRow([&] { form.pmRowDel->Click(); })},
        {"again_insert_row", "undo_insert_row", "redo_insert_row",
         onFirstRow([&] { form.pmRowAdd->Click(); })},
        {"again_move_row", "undo_move_row", "redo_move_row", dragNextRow},
        {"again_edit_cell", "undo_edit_cell", "redo_edit_cell",
         [&] {
             toTopRow();
             editCell();
         }},
    };
    for (const Change& change : changes) {
        if (want(change.name)) {
            bool first = true;
            Report(change.name, Best(change.name, quickRepeats, Start::AsLeft, change.make, [&] {
                       if (!first)
                           undoKey();
                       first = false;
                   }));
            undoKey();
        }
        const size_t steps = form.History().UndoCount();
        if (want(change.undoName))
            Report(change.undoName,
                   Best(change.undoName, quickRepeats, Start::AsLeft, undoKey, change.make));
        if (want(change.redoName))
            Report(change.redoName,
                   Best(change.redoName, quickRepeats, Start::AsLeft, redoKey, [&] {
                       change.make();
                       undoKey();
                   }));
        // Each redo leaves its change done.
        const size_t redone = want(change.redoName) ? static_cast<size_t>(quickRepeats) : 0;
        if (form.History().UndoCount() != steps + redone)
            Fail(QStringLiteral("an undo or redo went missing"));
    }
    return 0;
}

// Bytes the files under folder take on disk, and their sizes.
std::pair<long long, long long> FolderSize(const QString& folder) {
    long long disk = 0;
    long long apparent = 0;
    std::function<void(const QString&)> walk = [&](const QString& path) {
        for (const QFileInfo& info :
             QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir()) {
                walk(info.filePath());
                continue;
            }
            struct stat st;
            if (::stat(QFile::encodeName(info.filePath()).constData(), &st) == 0) {
                disk += static_cast<long long>(st.st_blocks) * 512;
                apparent += st.st_size;
            }
        }
    };
    walk(folder);
    return {disk, apparent};
}

int Recovery(int argc, char** argv) {
    if (argc < 3)
        Fail(QStringLiteral("usage: quill_bench recovery <file> [<state folder>]"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    // Beside the log by default: on the same file system, where a clone may share its blocks.
    const QString state = argc >= 4 ? QString::fromLocal8Bit(argv[3])
                                    : path + QStringLiteral(".state.%1").arg(getpid());
    QDir(state).removeRecursively();
    const int repeats = 3;
    const int quick = 25;
    double open = 0;
    {
        Window window;
        TFmMein& form = window.form;
        TStringGrid& grid = *form.SG1;
        // On a busy machine the wall-clock time is mostly waiting: processor time is
        // what is compared.
        open = 1e300;
        for (int i = 0; i < repeats; ++i) {
            Settle();
            malloc_trim(0);
            const double begin = ProcessorSeconds();
            window.Open(path);
            Settle();
            open = std::min(open, ProcessorSeconds() - begin);
        }
        Report("open_processor", open);
        const int entries = form.UsedRows() - 1;

        // Typing into a Log cell in the middle and new entries, first without a record.
        auto typeKey = [&] { QTest::keyClick(&grid, Qt::Key_A); };
        auto toMiddle = [&] {
            grid.SetCol(1);
            grid.SetRow(entries / 2);
        };
        toMiddle();
        Report("typing_key", Best("typing_key", quick, Start::AsLeft, typeKey));
        Report("new_entry",
               Best("new_entry", quick, Start::AsLeft, [&] { form.sbNewItem->click(); }));
        // Recorded from the start, as the program runs: the open gives the record its base.
        form.StartRecovery(state);
        window.Open(path);

        recovery::LiveRecord& record = *form.Recovery();
        toMiddle();
        Report("typing_key_recorded", Best("typing_key_recorded", quick, Start::AsLeft, typeKey));
        record.WaitForDisk();
        const long long afterBase = record.BytesWritten();
        std::fprintf(stderr, "record base and first changes: %lld bytes\n", afterBase);

        // Each change on disk on its own, as when the user pauses between them: the
        // journal's whole cost for it, window state and batch end included.
        auto perChange = [&](const char* name, const std::function<void()>& change) {
            const long long before = record.BytesWritten();
            for (int i = 0; i < quick; ++i) {
                change();
                record.WaitForDisk();
            }
            Report(name, static_cast<double>(record.BytesWritten() - before) / quick);
        };
        perChange("record_bytes_per_typed_key", typeKey);
        QTest::keyClick(&grid, Qt::Key_Return);
        perChange("record_bytes_per_cell_edit", [&] {
            grid.SetCell(2, entries / 3, "a memo written over");
            grid.SetCell(2, entries / 3, "another memo");
        });
        perChange("record_bytes_per_new_entry", [&] { form.sbNewItem->click(); });
        Report("new_entry_recorded",
               Best("new_entry_recorded", quick, Start::AsLeft, [&] { form.sbNewItem->click(); }));
        record.WaitForDisk();
        const auto [disk, apparent] = FolderSize(state);
        Report("state_folder_disk_bytes", static_cast<double>(disk));
        Report("state_folder_bytes", static_cast<double>(apparent));
        // The window goes without its end, as in a crash: the record stays.
    }
    // Opening in a window of its own, as a restore always runs in a new window (whose
    // fresh memory costs page faults a reused window does not pay).
    double openFresh = 1e300;
    for (int i = 0; i < repeats; ++i) {
        Window window;
        malloc_trim(0);
        const double begin = ProcessorSeconds();
        window.Open(path);
        Settle();
        openFresh = std::min(openFresh, ProcessorSeconds() - begin);
    }
    Report("open_new_window_processor", openFresh);
    open = openFresh;
    auto restore = [&](const char* name) {
        double best = 1e300;
        for (int i = 0; i < repeats; ++i) {
            // Restored, then gone without an end: the record stays for the next round.
            Window window;
            window.form.StartRecovery(state);
            window.dialogs.Answer = mb::IDYES;
            malloc_trim(0);
            const double begin = ProcessorSeconds();
            window.form.OfferRecoveredLogs();
            Settle();
            best = std::min(best, ProcessorSeconds() - begin);
            if (window.form.ChangeCount() == 0)
                Fail(QStringLiteral("nothing was restored"));
        }
        const double seconds = best;
        Report((std::string(name) + "_processor").c_str(), seconds);
        Report((std::string(name) + "_vs_open").c_str(), seconds / open);
    };
    restore("restore_file_base");
    // A record started after a save: from the file just written. Then, with that file
    // deleted before the first change, from the rows in memory (the way every record
    // after a save started before, and still does when the file is gone or changed).
    auto afterSave = [&](const char* name, bool keepFile) {
        Window window;
        window.form.StartRecovery(state);
        window.dialogs.Answer = mb::IDYES;
        window.form.OfferRecoveredLogs();
        const QString saved = path + QStringLiteral(".saved.csv");
        window.dialogs.NextFile = saved;
        const double saveBegin = ProcessorSeconds();
        window.form.sbFileSave->click();
        if (keepFile)
            Report("save_processor", ProcessorSeconds() - saveBegin);
        if (!keepFile)
            QFile::remove(saved);
        // The window's thread from the change until the record is on disk: with the file
        // gone, the rows are written from memory there when the writer finds it gone.
        const double begin = ThreadSeconds();
        // A text the restored log does not already hold there.
        window.form.SG1->SetCell(2, 5, name);
        window.form.Recovery()->WaitForDisk();
        Settle();
        window.form.Recovery()->WaitForDisk();
        Report(name, ThreadSeconds() - begin);
        if (keepFile)
            Report("state_folder_bytes_saved_base", static_cast<double>(FolderSize(state).second));
        else
            Report("state_folder_bytes_rows_base", static_cast<double>(FolderSize(state).second));
        QFile::remove(saved);
    };
    afterSave("first_change_after_save_window_thread", true);
    restore("restore_saved_base");
    afterSave("first_change_after_save_file_gone_window_thread", false);
    restore("restore_rows_base");
    QDir(state).removeRecursively();
    return 0;
}

// What a second machine and this one do to a log between two syncs: each of changes
// steps edits a row's Log text, deletes a row or appends one, chosen at random.
struct SideChanges {
    std::vector<int> edited;  // rows, in the log as opened
    std::vector<int> deleted; // rows, in the log as opened, ascending
    int appended = 0;
};

SideChanges ChangesFor(int entries, int changes, uint64_t seed) {
    std::mt19937_64 random(seed);
    SideChanges side;
    std::vector<bool> touched(static_cast<size_t>(entries));
    for (int k = 0; k < changes; ++k) {
        const int kind = static_cast<int>(random() % 3);
        if (kind == 2) {
            ++side.appended;
            continue;
        }
        int row = static_cast<int>(random() % static_cast<uint64_t>(entries));
        while (touched[static_cast<size_t>(row)])
            row = (row + 1) % entries;
        touched[static_cast<size_t>(row)] = true;
        (kind == 0 ? side.edited : side.deleted).push_back(row);
    }
    std::sort(side.deleted.begin(), side.deleted.end());
    return side;
}

// The log's rows from first on, with one side's changes, written into grid from row 0.
void ApplyChanges(const GridCells& log, int first, int entries, const SideChanges& side,
                  const char* name, GridCells& grid) {
    std::vector<bool> gone(static_cast<size_t>(entries));
    for (int row : side.deleted)
        gone[static_cast<size_t>(row)] = true;
    std::vector<bool> edited(static_cast<size_t>(entries));
    for (int row : side.edited)
        edited[static_cast<size_t>(row)] = true;
    const int rows = entries - static_cast<int>(side.deleted.size()) + side.appended;
    grid.SetRowCount(rows);
    int at = 0;
    std::string text;
    for (int r = 0; r < entries; ++r) {
        if (gone[static_cast<size_t>(r)])
            continue;
        std::string_view cells[3] = {log.Cell(0, first + r), log.Cell(1, first + r),
                                     log.Cell(2, first + r)};
        if (edited[static_cast<size_t>(r)]) {
            text = std::string(cells[1]) + " (" + name + ")";
            cells[1] = text;
        }
        grid.SetRowCells(at++, cells, 3);
    }
    for (int k = 0; k < side.appended; ++k) {
        const std::string stamp = "2099/12/31 " + std::to_string(k % 24) + ":00:00";
        const std::string added = std::string(name) + " " + std::to_string(k);
        const std::string_view cells[3] = {stamp, added, {}};
        grid.SetRowCells(at++, cells, 3);
    }
}

// Starts the peak resident size again at the current size (freed memory given back first)
// and returns that size: what a command adds at its peak is VmHWM after it less this.
long RestartPeak() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        Fail(QStringLiteral("can't reset the peak resident size"));
    clear.close();
    return StatusKb("VmRSS:");
}

int Merge(int argc, char** argv) {
    if (argc < 3)
        Fail(QStringLiteral("usage: quill_bench merge <file> [repeats]"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 3;
    const int changes = 1000;
    Window window;
    TFmMein& form = window.form;
    Report("open", Best("open", repeats, Start::Fresh, [&] { window.Open(path); }));
    const int entries = form.UsedRows() - 1;
    Report("entries", entries);

    // The base as the window keeps it; theirs as the file another machine wrote; mine the
    // window's own grid after this machine's changes.
    const merge::Rows opened{form.SG1, 1, entries};
    const std::vector<merge::RowKey> base = merge::KeysOf(opened);
    CellTable theirs(3, 0);
    ApplyChanges(*form.SG1, 1, entries, ChangesFor(entries, changes, 7), "theirs", theirs);
    CellTable mineRows(3, 0);
    ApplyChanges(*form.SG1, 1, entries, ChangesFor(entries, changes, 11), "mine", mineRows);
    form.SG1->SetRowCount(mineRows.RowCount() + 1);
    for (int r = 0; r < mineRows.RowCount(); ++r) {
        const std::string_view cells[3] = {mineRows.Cell(0, r), mineRows.Cell(1, r),
                                           mineRows.Cell(2, r)};
        form.SG1->SetRowCells(r + 1, cells, 3);
    }
    const int mineCount = mineRows.RowCount();
    mineRows = CellTable(3, 0);
    const merge::Rows mine{form.SG1, 1, mineCount};
    const merge::Rows theirsSide{&theirs, 0, theirs.RowCount()};

    const FormatSettings settings = FormatSettings::Default();
    const merge::StampKey stamp = [&settings](std::string_view cell) -> std::optional<int64_t> {
        try {
            const TDateTime t = StrToDateTime(cell, settings, 2026);
            return ((((static_cast<int64_t>(t.Year) * 12 + t.Month) * 31 + t.Day) * 24 + t.Hour) *
                        60 +
                    t.Minute) *
                       60 +
                   t.Second;
        } catch (...) {
            return std::nullopt;
        }
    };

    // The merge's own memory: the peak resident size from here on, above what is resident
    // now (the kernel starts the peak again at the current size).
    const long residentBefore = RestartPeak();
    merge::MergeResult result;
    Report("merge", Best("merge", repeats, Start::Fresh,
                         [&] { result = merge::Merge3(base, mine, theirsSide, stamp); }));
    Report("merge_peak_added_kb", static_cast<double>(StatusKb("VmHWM:") - residentBefore));
    Report("file_kb", static_cast<double>(QFileInfo(path).size()) / 1024);
    Report("merged_rows", static_cast<double>(result.rows.size()));
    Report("added", result.added);
    Report("changed", result.changed);
    Report("deleted", result.deleted);
    Report("conflicts", result.conflicts);
    return 0;
}

// The window following its file when another machine's version of the log arrives by a
// rename, 1,000 rows changed there: read in place with no unsaved changes, merged into
// 1,000 unsaved changes, beside the open of the same log; and the first edit after the
// open, which takes the base's keys.
int Follow(int argc, char** argv) {
    if (argc < 3)
        Fail(QStringLiteral("usage: quill_bench follow <file> [repeats]"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 3;
    const QString log = path + QStringLiteral(".follow.csv");
    const QString incoming = path + QStringLiteral(".incoming.csv");
    const auto fresh = [&] {
        QFile::remove(log);
        if (!QFile::copy(path, log))
            Fail(QStringLiteral("can't copy ") + path);
    };
    Window window;
    TFmMein& form = window.form;
    // The benchmark says when the window looks at its file.
    form.LogFileWatch()->SetQuietMs(3600 * 1000);
    fresh();
    Report("open", Best(
                       "open", repeats, Start::Fresh, [&] { window.Open(log); }, fresh));
    const int entries = form.UsedRows() - 1;
    Report("entries", entries);

    CellTable theirs(3, 0);
    ApplyChanges(*form.SG1, 1, entries, ChangesFor(entries, 1000, 7), "theirs", theirs);
    std::string theirsBytes;
    for (int r = 0; r < theirs.RowCount(); ++r) {
        AppendRowLine(theirs, r, theirsBytes);
        theirsBytes += "\r\n";
    }
    theirs = CellTable(3, 0);
    // As a sync tool delivers a file: written under another name, renamed over the log.
    const auto deliver = [&](const std::string& bytes) {
        QFile file(incoming);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                static_cast<qint64>(bytes.size()))
            Fail(QStringLiteral("can't write ") + incoming);
        file.close();
        if (std::rename(QFile::encodeName(incoming), QFile::encodeName(log)) != 0)
            Fail(QStringLiteral("can't rename over ") + log);
    };
    const auto arrive = [&] { deliver(theirsBytes); };
    const int theirsRows =
        static_cast<int>(std::count(theirsBytes.begin(), theirsBytes.end(), '\n'));

    // Lines appended: the head of the file is the one read, the rest is read alone.
    std::string appendedBytes;
    {
        const QByteArray head = ReadAll(path);
        appendedBytes.assign(head.constData(), static_cast<size_t>(head.size()));
        for (int k = 0; k < 1000; ++k)
            appendedBytes += "\"2099/12/31 9:00:00\",appended-" + std::to_string(k) + ",\" \"\r\n";
    }
    Report("read_appended",
           Best(
               "read_appended", repeats, Start::Fresh, [&] { form.FollowLogFile(); },
               [&] {
                   fresh();
                   window.Open(log);
                   deliver(appendedBytes);
               }));
    if (form.ChangeCount() != 0 || form.UsedRows() - 1 != entries + 1000)
        Fail(QStringLiteral("the appended lines were not read in"));

    Report("read_in_place",
           Best(
               "read_in_place", repeats, Start::Fresh, [&] { form.FollowLogFile(); },
               [&] {
                   fresh();
                   window.Open(log);
                   arrive();
               }));
    if (form.ChangeCount() != 0 || form.UsedRows() - 1 != theirsRows)
        Fail(QStringLiteral("the file was not read in place"));

    // Mine: 1,000 rows changed as the merge benchmark changes them, written into the grid,
    // and one new entry, so the log has unsaved changes.
    const auto changeMine = [&] {
        CellTable mine(3, 0);
        ApplyChanges(*form.SG1, 1, entries, ChangesFor(entries, 1000, 11), "mine", mine);
        form.SG1->SetRowCount(mine.RowCount() + 1);
        for (int r = 0; r < mine.RowCount(); ++r) {
            const std::string_view cells[3] = {mine.Cell(0, r), mine.Cell(1, r), mine.Cell(2, r)};
            form.SG1->SetRowCells(r + 1, cells, 3);
        }
        form.sbNewItem->click();
    };
    Report("merge_in_window",
           Best(
               "merge_in_window", repeats, Start::Fresh, [&] { form.FollowLogFile(); },
               [&] {
                   fresh();
                   window.Open(log);
                   changeMine();
                   arrive();
               }));
    if (form.ChangeCount() == 0 || form.UsedRows() - 1 < theirsRows)
        Fail(QStringLiteral("the file was not merged"));

    // The memory the merge in the window adds at its peak, beside the grid.
    fresh();
    window.Open(log);
    changeMine();
    arrive();
    const long residentBefore = RestartPeak();
    form.FollowLogFile();
    Report("merge_in_window_peak_added_kb",
           static_cast<double>(StatusKb("VmHWM:") - residentBefore));
    Report("file_kb", static_cast<double>(QFileInfo(path).size()) / 1024);

    Report("first_edit", Best(
                             "first_edit", repeats, Start::Fresh, [&] { form.pmRowAdd->Click(); },
                             [&] {
                                 fresh();
                                 window.Open(log);
                             }));
    Report("second_edit",
           Best("second_edit", repeats, Start::AsLeft, [&] { form.pmRowAdd->Click(); }));
    QFile::remove(log);
    QFile::remove(incoming);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "generate")
        return Generate(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "generate-huge")
        return GenerateHuge(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "generate-find")
        return GenerateFind(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (argc >= 2 && std::string(argv[1]) == "run")
        return Run(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "peak")
        return Peak(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "find")
        return Find(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "rounds")
        return Rounds(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "save-loop")
        return SaveLoop(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "recovery")
        return Recovery(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "merge")
        return Merge(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "follow")
        return Follow(argc, argv);
    Fail(QStringLiteral("usage: quill_bench generate|run|peak|rounds|save-loop ..."));
}
