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
//   quill_bench generate-find <entries> <file> a log whose last entry alone holds 資料999997
//   quill_bench find <file> [repeats]       searches through the find bar on it: the last
//                                           entry's text and the cells holding a common
//                                           word, byte for byte and folded, and the longest
//                                           step a search held the window
//   quill_bench peak [<file>]               peak memory of a process that opened it
//   quill_bench save-loop <file>            open the log, then save it over itself until
//                                           killed (tools/kill_save.sh)
//   quill_bench rounds [<rounds>]           resident size over rounds of new entry, save,
//                                           close and open, and over rounds of the real
//                                           file dialogs opened and cancelled (always
//                                           Qt's own; QT_QPA_PLATFORMTHEME=gtk3 only
//                                           gives them a GNOME desktop's icons and style)
//
// tools/bench.sh runs all of it and compares with Python's csv module.

#include "LogGenerator.h"
#include "ReaderStandIn.h"

#include "app/Unmein.h"
#include "find/FindBar.h"
#include "platform/Application.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/StringGrid.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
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
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const QString& why) {
    std::fprintf(stderr, "quill_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// Answers every file dialog with the name set beforehand and every question with No;
// an error box ends the benchmark, since its figures would then mean nothing.
class BenchDialogs : public DialogProvider {
public:
    QString NextFile;

    int MessageBox(QWidget*, const QString&, const QString&, int) override { return mb::IDNO; }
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

int GenerateFind(int argc, char** argv) {
    if (argc != 4)
        Fail(QStringLiteral("usage: quill_bench generate-find <entries> <file>"));
    const int entries = std::atoi(argv[2]);
    if (entries <= 0 || !benchlog::WriteFindLog(QString::fromLocal8Bit(argv[3]), entries))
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
        Fail(QStringLiteral("usage: quill_bench find <file> [repeats]"));
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int repeats = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5;
    Window window;
    TFmMein& form = window.form;
    window.Open(path);
    Settle();
    const int lastRow = form.SG1->RowCount() - 1;
    FindBar& bar = *form.FindBar1;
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

// The resident size in KB, as the system reports it for the process.
long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("can't read /proc/self/status"));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    Fail(QStringLiteral("no VmRSS in /proc/self/status"));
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
    Fail(QStringLiteral("usage: quill_bench generate|run|peak|rounds|save-loop ..."));
}
