#pragma once
// The main window: toolbar, header bar, log grid, menus and every command of the
// program. Handlers stay thin: they read the controls, call the log's logic in
// storage/, editing/ and export/, and write the results back.

#include "app/LogBase.h"
#include "editing/UndoHistory.h"
#include "platform/DateTime.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/files/PosixFile.h"
#include "platform/text/TextEncoding.h"
#include "storage/LeftOut.h"
#include "storage/LogFileForm.h"
#include "storage/LogReader.h"

#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

class FindBar;
class LogWatch;
class NoteBar;
namespace merge {
struct MergeResult;
struct Rows;
} // namespace merge
namespace notices {
struct MergeCounts;
} // namespace notices
class GridCells;
namespace transcode {
struct Replaced;
} // namespace transcode
class QMenu;
class QPainter;
class QRect;
class THeaderControl;
class TLightStrings;
class TMenuItem;
class TStringGrid;
class TToolBar;
class TToolButton;
namespace recovery {
class DeadRecord;
class LiveRecord;
struct WindowState;
} // namespace recovery

class TFmMein : public QMainWindow {
    Q_OBJECT
public:
    explicit TFmMein(QWidget* parent = nullptr);
    ~TFmMein() override;

    // Regional settings and clock the commands use; tests set others.
    void SetFormatSettings(const FormatSettings& settings) { FFormatSettings = settings; }
    void SetClock(Clock clock) { FClock = std::move(clock); }
    // Ends the message loop when the window closes (the running program, not tests).
    void SetQuitOnClose(bool quit) { FQuitOnClose = quit; }
    // The encoding of the open log's bytes, which the find and the export read them in.
    TextEncoding LogEncoding() const { return FLogForm.encoding; }

    // Opens a log named from outside the window (the command line, a file dropped on
    // it) as the open command opens the one picked in its dialog, the question about
    // unsaved changes first. An error is shown as a command's is.
    void OpenGivenLog(const QString& FileName);

    // Program end: hides the window, then asks about unsaved changes and frees the
    // work list. Runs once.
    void DestroyForm();

    // Keeps a record of unsaved changes in stateFolder from now on, so that a later start
    // can give them back after the program died without saving (the running program,
    // and tests of the record).
    void StartRecovery(const QString& stateFolder);
    // At start, before anything else: offers the logs of programs that ended without
    // saving them, oldest first, until one is taken back; those not offered stay for the
    // next start. Says once when no record can be kept.
    void OfferRecoveredLogs();
    recovery::LiveRecord* Recovery() const { return FRecovery.get(); }

    // The log's cells are in encoding from now on (after an open, a save in an encoding,
    // a close): the grid reads and writes its cells so, its header row is written so, and
    // the header bar marks a UTF-8 log with 「UTF-8」 at its right end, which a screen
    // reader reads as the bar's description. A Shift-JIS log shows no mark. The cells'
    // bytes are the caller's: they must already be in encoding. It is the log's encoding
    // from then on (LogEncoding).
    void ShowLogEncoding(TextEncoding encoding);

    // Read-only views of the form's state, for tests and benchmarks.
    int ChangeCount() const { return FChangeCount; }
    int UsedRows() const { return FUsedRows; }
    const std::string& EditBefore() const { return FEditBefore; }
    const TLightStrings& WorkList() const { return *FWorkList; }
    const UndoHistory& History() const { return FHistory; }
    // How the log's file is written, and what its open left out.
    const LogFileForm& LogForm() const { return FLogForm; }
    const LeftOut& LeftOutOfLog() const { return FLeftOut; }
    // Sets both as an open of such a file would (tests).
    void SetFileFactsForTesting(const LogFileForm& form, const LeftOut& leftOut) {
        FLogForm = form;
        ShowLogEncoding(form.encoding);
        FLeftOut = leftOut;
    }
    // The encoding the open command's dialog chose for the file it opens (nullopt: guess).
    std::optional<TextEncoding> OpenEncoding() const { return FOpenEncoding; }
    // Tells the user what the open of the log's file left out, once the log shows.
    void SayLeftOut();

    // Another program's change to the log's file, once the file has been quiet: read in
    // when the log has no unsaved changes, merged into them when it has; then the sync
    // tools' conflict copies beside it offered for merging. The file watch calls it; tests
    // call it directly.
    void FollowLogFile();
    // Whether row is marked as one of two versions a merge kept, or a row a conflict
    // copy brought back (until the log is saved or closed).
    bool RowMarked(int row) const;
    LogWatch* LogFileWatch() const { return FLogWatch; }

    // Controls (designer names).
    TToolBar* ToolBar1 = nullptr;
    TToolButton* sbNewItem = nullptr;
    TToolButton* sbNewItemND = nullptr;
    TToolButton* sbFileOpen = nullptr;
    TToolButton* sbLogClose = nullptr;
    TToolButton* sbFileSave = nullptr;
    TToolButton* sbMakeText = nullptr;
    TToolButton* sbClipBoard = nullptr;
    TToolButton* sbPRGEND = nullptr;
    TStringGrid* SG1 = nullptr;
    THeaderControl* HC1 = nullptr;
    QMenu* mnFileOpen = nullptr;
    TMenuItem* Open1 = nullptr;
    TMenuItem* mnLogClose = nullptr;
    TMenuItem* mnFileSave = nullptr;
    TMenuItem* mnMakeText = nullptr;
    TMenuItem* mnPRGEND = nullptr;
    QMenu* N2 = nullptr;
    TMenuItem* mnNonDate = nullptr;
    TMenuItem* mnNonTime = nullptr;
    TMenuItem* mnCRDate = nullptr;
    TMenuItem* mnCRMemo = nullptr;
    TMenuItem* mnCROll = nullptr;
    TMenuItem* mnNonCR = nullptr;
    TMenuItem* mnAddSPC = nullptr;
    TMenuItem* mnTable = nullptr;
    QMenu* PopupMenu1 = nullptr;
    TMenuItem* pmRowAdd = nullptr;
    TMenuItem* pmRowDel = nullptr;
    TMenuItem* pmDateEdit = nullptr;
    TMenuItem* pmUndo = nullptr;
    TMenuItem* pmRedo = nullptr;
    TMenuItem* pmFind = nullptr;
    TMenuItem* pmNextConflict = nullptr;
    FindBar* FindBar1 = nullptr;
    NoteBar* NoteBar1 = nullptr;
    TFileDialog OpenDialog1;
    TFileDialog SaveDialog1;

    // Handlers.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void mnPRGENDClick(QObject* Sender);
    void Open1Click(QObject* Sender);
    void mnFileSaveClick(QObject* Sender);
    void mnLogCloseClick(QObject* Sender);
    void sbNewItemClick(QObject* Sender);
    void pmRowAddClick(QObject* Sender);
    void pmRowDelClick(QObject* Sender);
    void pmDateEditClick(QObject* Sender);
    void pmUndoClick(QObject* Sender);
    void pmRedoClick(QObject* Sender);
    void SG1RowMoved(int FromIndex, int ToIndex);
    void SG1GetEditText(int ACol, int ARow, std::string& Value);
    void SG1SetEditText(int ACol, int ARow, const std::string& Value);
    void SG1DrawCell(QPainter& Canvas, int Col, int Row, const QRect& Rect, int State);
    void mnNonDateClick(QObject* Sender);
    void mnCRDateClick(QObject* Sender);
    void mnAddSPCClick(QObject* Sender);
    void mnTableClick(QObject* Sender);
    void mnMakeTextClick(QObject* Sender);
    void pmNextConflictClick(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // One file dropped from a file manager opens as a log.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z on the grid while its cell editor is closed.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    void SetFileCommandsEnabled(bool value);
    // The find bar's keys, and its place below the grid while it shows.
    void CreateFindKeys();
    // The note bar and the find bar below the grid while they show.
    void PlaceFindBar();
    // The watch on the log's file, the note bar and the next-conflict command.
    void CreateFollowing();
    // Asks about unsaved changes and saves on Yes. Returns the answer, or Cancel when a
    // Yes did not end in a saved file; a failed save raises its error.
    int ConfirmSave(int Kind);
    void SaveLog();
    // The open command's steps after its dialog, for the file named.
    void OpenNamedLog(const QString& FileName);
    void GridToList();
    // The same from cells read through another grid (the log's in another encoding).
    void GridToList(GridCells& cells);
    // Turns a log file's bytes into grid rows and shows the opened path.
    LogReading FillGridFromFile(std::string_view bytes);
    void ClearGrid();
    void ShowPath(const QString& fileName);
    // Whether a save may write fileName: asks first when it is the log's file and another
    // program has changed it since it was read or written.
    bool OverwriteAllowed(const QString& fileName);
    // Whether a save may write fileName: asks first when it is the file read and its open
    // left something out.
    bool LeftOutAllowed(const QString& fileName);
    // Whether the log may be saved in the encoding to, its texts converted replacing
    // what replaced notes: asks first when that is anything.
    bool TranscodeAllowed(const transcode::Replaced& replaced, TextEncoding to);
    // After a save in FLogForm's encoding from a log in from: the cells, the history's
    // texts and the cell edit's texts in the new encoding.
    void TranscodeLog(TextEncoding from);
    // The log has no unsaved changes now; the next change starts a new record.
    void RecoveryClean(bool opened);
    // The log's file is the one at FLogPath as it is now (opened, saved, read in): the
    // watch follows it, and the grid holds its rows (the base of the next merge) unless
    // the base is given.
    void FollowFrom(bool gridIsBase);
    // Reads the log's file and merges it into the log; false when it could not be (not
    // readable, still changing, a conversion declined). Before a save, an error that
    // ends the reading is raised for the save to report.
    bool TakeInFileChange(bool beforeSave);
    // Writes a merge's rows into the grid as one step of the history, marks its conflict
    // and returned rows, and keeps the current cell on its entry. clean: the log has no
    // unsaved changes and becomes theirs (the record is not told of each row).
    void ApplyMerge(const merge::MergeResult& result, const merge::Rows& mine,
                    const merge::Rows& theirs, bool clean, notices::MergeCounts& counts);
    // The log's rows as a side of a merge.
    merge::Rows MineRows() const;
    // The bytes of a file as read, by their length and checksum: a file that grows by
    // lines appended to them is read from there on alone. Not known (-1) where lines after
    // them would not read as in the whole file: an unended last line, a quote its reading
    // left open, an end mark.
    struct FileHead {
        long long bytes = -1;
        uint32_t crc = 0;
    };
    static FileHead HeadOf(std::string_view bytes, const LogReading& reading);
    // The log is what its file holds, read as head: nothing to save, undo goes back from
    // here, the record and the base start from it.
    void LogIsItsFile(const FileHead& head);
    // The encoding the user chose for the log's file at its open, while the log is still
    // in it; none where the reader guesses.
    std::optional<TextEncoding> ChosenEncoding() const;
    // Rows appended to the file the log last read, read in with no unsaved changes, when
    // the file is that one with whole lines after it; false when it is not. head is the
    // new file's, then.
    bool TakeInAppended(std::string_view bytes, notices::MergeCounts& counts, FileHead& head);
    // Asks about the conflict copies beside the log not asked about yet, and merges them.
    void OfferConflictCopies();
    void MergeConflictCopies(const QStringList& copies);
    // After a save: the merged conflict copies go to the trash, the marks go.
    void SavedAfterMerges();
    void ClearMarks();
    recovery::WindowState RecoveryWindowState() const;
    bool RestoreRecord(recovery::DeadRecord& record);
    void SayNoRecoveryRecord();
    // Undo and redo: the step replayed, the current cell moved to its change, the change
    // count and the file commands following the history's clean point.
    void UndoRedo(bool undo);
    void UpdateUndoCommands();
    // Ends the cell editor's present edit: a text that differs from the one the editor
    // was loaded with becomes one step of the history.
    void EndCellEdit();
    // The history's clean point is the log as it is now; the file commands' state is
    // kept with it, so returning there restores them.
    void StartHistory(bool opened);
    void MarkSaved();
    // The editor's present edit, saved as far as it went: a step up to here, and an edit
    // going on from the saved text.
    void SplitCellEdit();

    std::unique_ptr<TLightStrings> FWorkList;
    int FUsedRows = 1;
    int FChangeCount = 0;
    std::string FEditBefore;

    // The full name of the file the header bar shows shortened; empty when it shows none.
    QString FShownPath;
    // The file last opened or saved, and what it was then; empty after a close.
    QString FLogPath;
    posixfile::FileIdentity FLogIdentity;
    // How the log's file is written (encoding, byte-order mark, line ends): as it was
    // read, or as it was last saved; a new log's is the program's own form.
    LogFileForm FLogForm;
    // What the open of FLogPath could not place in cells; a save over that file asks.
    LeftOut FLeftOut;
    // The encoding the open command's dialog chose for the file it opens; none: the reader
    // guesses it from the file's bytes (and always for a log named from outside).
    std::optional<TextEncoding> FOpenEncoding;
    QString FStateFolder;
    std::unique_ptr<recovery::LiveRecord> FRecovery;
    bool FSaidNoRecoveryRecord = false;
    UndoHistory FHistory;
    // Whether the file commands were enabled at the history's clean point.
    bool FCleanCommandsEnabled = false;
    // Whether the clean point is a log as read from its file (not saved or empty).
    bool FCleanOpened = false;
    // The cell editor's present edit: its cell, the text it was loaded with and its
    // latest text. Open from a load until the editor leaves the cell.
    bool FCellEditOpen = false;
    int FCellEditCol = 0;
    int FCellEditRow = 0;
    std::string FCellEditFrom;
    std::string FCellEditText;

    // Following the log's file: the watch, the base's keys, what was said, the conflict
    // copies asked about (once a run) and merged (to the trash at the next save), and
    // the rows marked by merges, by their hashes, so edits and moves keep or drop them
    // with the row.
    LogWatch* FLogWatch = nullptr;
    LogBase FLogBase;
    bool FSaidFileGone = false;
    bool FSaidUnreadable = false;
    QSet<QString> FCopiesAsked;
    QStringList FCopiesMerged;
    std::unordered_set<uint64_t> FMarkedRows;
    // The log's file as last read; not known after a save or a close.
    FileHead FFileHead;

    FormatSettings FFormatSettings = FormatSettings::Default();
    Clock FClock = SystemNow;
    bool FQuitOnClose = false;
    bool FDestroyed = false;
};

// The program's single main window.
extern TFmMein* FmMein;
