#include "app/Unmein.h"

#include "editing/DateEditCommand.h"
#include "editing/RowOps.h"
#include "export/TextExport.h"
#include "find/FindBar.h"
#include "platform/Application.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/files/PathShorten.h"
#include "platform/grid/StringGrid.h"
#include "platform/text/Cp932.h"
#include "platform/text/DrawText.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextCodec.h"
#include "platform/widgets/FileDropPass.h"
#include "platform/widgets/HeaderControl.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/NoteBar.h"
#include "platform/widgets/ToolBar.h"
#include "recovery/RecoveryJournal.h"
#include "recovery/RecoveryStore.h"
#include "storage/FileRead.h"
#include "storage/LightStr.h"
#include "storage/LogFile.h"
#include "storage/LogLine.h"
#include "storage/Transcode.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <algorithm>
#include <vector>

TFmMein* FmMein = nullptr;

namespace {

constexpr int kClientWidth = 285;
constexpr int kClientHeight = 232;
constexpr int kHeaderPathWidth = 270;
constexpr int kGridTop = 48;
// Behind cells holding the find bar's text: the marker yellow of find in most programs,
// under which black text stays clear.
const QColor kFoundCellColor(255, 232, 120);
// Behind the Date cell of a row a merge marked (one of two versions kept, a row come back
// from a conflict copy): a pale orange apart from find's yellow.
const QColor kMarkedRowColor(255, 196, 160);
constexpr int kGridHeight = 177;

// The grid's header row, as comma text.
const QString kColumnTitles = QStringLiteral("デート,ログ,メモ");
// The header bar's mark for a UTF-8 log, and what a screen reader reads for it.
const QString kUtf8Mark = QStringLiteral("UTF-8");
const QString kUtf8MarkDescription = QStringLiteral("文字コード UTF-8");

const QString kLogFilter =
    QStringLiteral("ログファイル(*.csv)|*.csv|テキスト(*.txt)|*.txt|旧ログファイル(*.qbk)|*.qbk");

QIcon ToolImage(int index) {
    static const char* const files[] = {
        "tb0-newitem.svg", "tb1-open.svg", "tb2-close.svg",          "tb3-save.svg",
        "tb4-text.svg",    "tb5-exit.svg", "tb6-newitem-nodate.svg", "tb7-clipboard.svg",
    };
    return QIcon(QStringLiteral(":/resources/icons/") + QLatin1String(files[index]));
}

} // namespace

TFmMein::TFmMein(QWidget* parent)
    : QMainWindow(parent), OpenDialog1(TFileDialog::Kind::Open, this),
      SaveDialog1(TFileDialog::Kind::Save, this) {
    setWindowTitle(QStringLiteral("Quillbook v1.11"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/icons/quillbook.svg")));
    setFont(fonts::JapaneseGothic(12));
    CreateControls();
    CreateMenus();
    CreateFollowing();
    OpenDialog1.Filter = kLogFilter;
    SaveDialog1.Filter = kLogFilter;
    // Beside the file types, the open dialog offers to read the file in either encoding
    // where the guess from its bytes would be wrong.
    OpenDialog1.OfferEncoding = true;
    FormCreate(this);
    setAcceptDrops(true);
    // A log dropped on a field being typed in opens as well; it is not pasted as a name.
    PassFileDropsOn(SG1->Editor());
    PassFileDropsOn(FindBar1->Edit);
    // As designed: the client area below the menu bar, at its place on the screen.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    move(127, 39);
}

TFmMein::~TFmMein() {
    if (FmMein == this)
        FmMein = nullptr;
    // The record goes before the grid that tells it of changes.
    SG1->SetChangeObserver(nullptr);
    FRecovery.reset();
}

void TFmMein::CreateControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    ToolBar1 = new TToolBar(client);
    ToolBar1->setGeometry(0, 0, kClientWidth, 33);
    // The first place is an 8-pixel separator.
    sbNewItem = ToolBar1->AddButton(8, ToolImage(0), QStringLiteral("日付入り新規項目"));
    sbNewItemND = ToolBar1->AddButton(41, ToolImage(6), QStringLiteral("日付なし新規項目"));
    sbFileOpen = ToolBar1->AddButton(74, ToolImage(1), QStringLiteral("ログファイルを開く"));
    sbLogClose =
        ToolBar1->AddButton(107, ToolImage(2), QStringLiteral("現在のログファイルを閉じる"));
    sbFileSave = ToolBar1->AddButton(140, ToolImage(3), QStringLiteral("ログファイル保存"));
    sbMakeText = ToolBar1->AddButton(173, ToolImage(4), QStringLiteral("テキストとして書き出し"));
    sbClipBoard = ToolBar1->AddButton(206, ToolImage(7),
                                      QStringLiteral("テキスト化してクリップボードへ送る"));
    sbPRGEND = ToolBar1->AddButton(239, ToolImage(5), QStringLiteral("終了"));

    sbNewItem->OnClick = [this](QObject* s) { sbNewItemClick(s); };
    sbNewItemND->OnClick = [this](QObject* s) { sbNewItemClick(s); };
    sbFileOpen->OnClick = [this](QObject* s) { Open1Click(s); };
    sbLogClose->OnClick = [this](QObject* s) { mnLogCloseClick(s); };
    sbFileSave->OnClick = [this](QObject* s) { mnFileSaveClick(s); };
    sbMakeText->OnClick = [this](QObject* s) { mnMakeTextClick(s); };
    sbClipBoard->OnClick = [this](QObject* s) { mnMakeTextClick(s); };
    sbPRGEND->OnClick = [this](QObject* s) { mnPRGENDClick(s); };

    SG1 = new TStringGrid(client);
    SG1->setGeometry(0, kGridTop, kClientWidth, kGridHeight);
    SG1->SetColCount(3);
    SG1->SetRowCount(2);
    SG1->SetDefaultRowHeight(24);
    SG1->OnGetEditText = [this](int c, int r, std::string& v) { SG1GetEditText(c, r, v); };
    SG1->OnSetEditText = [this](int c, int r, const std::string& v) { SG1SetEditText(c, r, v); };
    SG1->OnRowMoved = [this](int from, int to) { SG1RowMoved(from, to); };
    SG1->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, int state) {
        SG1DrawCell(p, c, r, rect, state);
    };

    // Created after the grid, so it covers the grid's top two pixel rows.
    HC1 = new THeaderControl(client);
    HC1->setGeometry(0, 33, kClientWidth, 17);
    HC1->SetSectionWidth(kClientWidth);

    FindBar1 = new FindBar(SG1, client);
    FindBar1->OnShownChanged = [this] { PlaceFindBar(); };
    FindBar1->LogEncoding = [this] { return LogEncoding(); };
}

void TFmMein::CreateMenus() {
    auto item = [this](QMenu* menu, const QString& caption, bool checkItem = false) {
        auto* action = new TMenuItem(caption, this, checkItem);
        menu->addAction(action);
        return action;
    };

    mnFileOpen = menuBar()->addMenu(QStringLiteral("ファイル"));
    Open1 = item(mnFileOpen, QStringLiteral("開　く"));
    mnLogClose = item(mnFileOpen, QStringLiteral("閉じる"));
    mnFileOpen->addSeparator();
    mnFileSave = item(mnFileOpen, QStringLiteral("保　存"));
    mnMakeText = item(mnFileOpen, QStringLiteral("テキスト保存"));
    mnFileOpen->addSeparator();
    mnPRGEND = item(mnFileOpen, QStringLiteral("終　了"));
    // Disabled as designed, before the start state switches them again.
    mnLogClose->SetEnabled(false);
    mnFileSave->SetEnabled(false);
    mnMakeText->SetEnabled(false);

    N2 = menuBar()->addMenu(QStringLiteral("テキスト形式設定"));
    mnNonDate = item(N2, QStringLiteral("デートなし"), true);
    mnNonTime = item(N2, QStringLiteral("時間のみ省略"), true);
    N2->addSeparator();
    mnCRDate = item(N2, QStringLiteral("デートで改行"), true);
    mnCRMemo = item(N2, QStringLiteral("メモ欄で改行"), true);
    mnCROll = item(N2, QStringLiteral("すべて改行"), true);
    mnNonCR = item(N2, QStringLiteral("改行なし"), true);
    N2->addSeparator();
    mnAddSPC = item(N2, QStringLiteral("ログごとに空白行追加"), true);
    mnTable = item(N2, QStringLiteral("テーブルタグ付き出力"), true);
    mnNonCR->SetChecked(true);

    PopupMenu1 = new QMenu(this);
    pmRowAdd = item(PopupMenu1, QStringLiteral("行挿入"));
    pmRowDel = item(PopupMenu1, QStringLiteral("行削除"));
    pmDateEdit = item(PopupMenu1, QStringLiteral("デート編集"));
    PopupMenu1->addSeparator();
    pmUndo = item(PopupMenu1, QStringLiteral("元に戻す"));
    pmRedo = item(PopupMenu1, QStringLiteral("やり直し"));
    PopupMenu1->addSeparator();
    pmFind = item(PopupMenu1, QStringLiteral("検索"));
    SG1->SetPopupMenu(PopupMenu1);
    // Every change of the log's rows passes through the history (a cell's edit once it
    // ends): the undo items and the find bar's count follow it.
    FHistory.OnChange = [this] {
        UpdateUndoCommands();
        FindBar1->LogChanged();
    };
    SG1->installEventFilter(this);

    Open1->OnClick = [this](QObject* s) { Open1Click(s); };
    mnLogClose->OnClick = [this](QObject* s) { mnLogCloseClick(s); };
    mnFileSave->OnClick = [this](QObject* s) { mnFileSaveClick(s); };
    mnMakeText->OnClick = [this](QObject* s) { mnMakeTextClick(s); };
    mnPRGEND->OnClick = [this](QObject* s) { mnPRGENDClick(s); };
    for (TMenuItem* m : {mnNonDate, mnNonTime})
        m->OnClick = [this](QObject* s) { mnNonDateClick(s); };
    for (TMenuItem* m : {mnCRDate, mnCRMemo, mnCROll, mnNonCR})
        m->OnClick = [this](QObject* s) { mnCRDateClick(s); };
    mnAddSPC->OnClick = [this](QObject* s) { mnAddSPCClick(s); };
    mnTable->OnClick = [this](QObject* s) { mnTableClick(s); };
    pmRowAdd->OnClick = [this](QObject* s) { pmRowAddClick(s); };
    pmRowDel->OnClick = [this](QObject* s) { pmRowDelClick(s); };
    pmDateEdit->OnClick = [this](QObject* s) { pmDateEditClick(s); };
    pmUndo->OnClick = [this](QObject* s) { pmUndoClick(s); };
    pmRedo->OnClick = [this](QObject* s) { pmRedoClick(s); };
    pmFind->OnClick = [this](QObject*) { FindBar1->Open(); };
    CreateFindKeys();
}

void TFmMein::CreateFindKeys() {
    auto key = [this](const QKeySequence& sequence, std::function<void()> run) {
        auto* action = new QAction(this);
        action->setShortcut(sequence);
        connect(action, &QAction::triggered, this,
                [run = std::move(run)] { application::Run(run); });
        addAction(action);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { FindBar1->Open(); });
    key(QKeySequence(Qt::Key_F3), [this] { FindBar1->FindNext(); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindBar1->FindPrevious(); });
}

void TFmMein::PlaceFindBar() {
    // Hidden, the grid has its designed place; shown, the bars take the bottom of the
    // window, the find bar lowest, and the grid gives up their height.
    const QSize client = centralWidget()->size();
    if (FindBar1->isHidden() && (!NoteBar1 || NoteBar1->isHidden())) {
        SG1->setGeometry(0, kGridTop, kClientWidth, kGridHeight);
        return;
    }
    int bottom = client.height();
    if (!FindBar1->isHidden()) {
        const int height = FindBar1->sizeHint().height();
        bottom -= height;
        FindBar1->setGeometry(0, bottom, client.width(), height);
    }
    if (NoteBar1 && !NoteBar1->isHidden()) {
        const int height = NoteBar1->heightForWidth(client.width());
        bottom -= height > 0 ? height : NoteBar1->sizeHint().height();
        NoteBar1->setGeometry(0, bottom, client.width(),
                              client.height() - bottom -
                                  (FindBar1->isHidden() ? 0 : FindBar1->height()));
    }
    SG1->setGeometry(0, kGridTop, kClientWidth,
                     std::max(0, std::min(kGridHeight, bottom - kGridTop)));
}

// ---- start and end ----

void TFmMein::FormCreate(QObject*) {
    SetFileCommandsEnabled(false);
    SG1->SetColWidth(0, 64);
    SG1->SetColWidth(1, 80);
    SG1->SetColWidth(2, 128);
    SG1->SetRowCommaText(0, cp932::Bytes(kColumnTitles));
    FUsedRows = 1;
    FChangeCount = 0;
    FWorkList = std::make_unique<TLightStrings>();
    FWorkList->Clear();
    StartHistory(false);
}

void TFmMein::SetFileCommandsEnabled(bool value) {
    sbLogClose->setEnabled(value);
    mnLogClose->SetEnabled(value);
    sbFileSave->setEnabled(value);
    mnFileSave->SetEnabled(value);
    sbMakeText->setEnabled(value);
    mnMakeText->SetEnabled(value);
    sbClipBoard->setEnabled(value);
}

void TFmMein::mnPRGENDClick(QObject*) {
    close();
}

void TFmMein::closeEvent(QCloseEvent* event) {
    // Closing always goes ahead; the question about unsaved changes comes when the
    // form is destroyed, after the window is gone.
    event->accept();
    if (FQuitOnClose)
        QCoreApplication::quit();
}

void TFmMein::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The toolbar and the header bar span the client width; the grid keeps its place.
    const int clientWidth = centralWidget()->width();
    ToolBar1->resize(clientWidth, ToolBar1->height());
    HC1->resize(clientWidth, HC1->height());
    PlaceFindBar();
}

void TFmMein::DestroyForm() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    hide();
    application::Run([this] { FormDestroy(this); });
}

void TFmMein::FormDestroy(QObject*) {
    // A save chosen here that was cancelled or failed (the failure reported) brings the
    // question back, so the changes are dropped only when the user answers No.
    for (;;) {
        try {
            if (ConfirmSave(2) != mb::IDCANCEL)
                break;
        } catch (const std::exception& error) {
            application::HandleException(error);
        }
    }
    FWorkList.reset();
    // Saved or dropped: nothing of this log is kept for the next start.
    if (FRecovery) {
        FRecovery->MarkClean(recovery::Base::Memory());
        FRecovery->WaitForDisk();
    }
}

// ---- change tracking ----

int TFmMein::ConfirmSave(int Kind) {
    if (FChangeCount <= 0)
        return mb::IDNO;
    const int style = mb::ICONEXCLAMATION | (Kind == 3 ? mb::YESNOCANCEL : mb::YESNO);
    const int answer = application::MessageBox(
        QStringLiteral("ログデータが変更されています。変更を保存しますか？"),
        QStringLiteral("保存の確認"), style);
    if (answer == mb::IDYES) {
        SaveLog();
        // The save dialog was cancelled: the changes are still their only copy, so the
        // caller must not go on as if they were saved.
        if (FChangeCount > 0)
            return mb::IDCANCEL;
    }
    return answer;
}

// ---- open, save, close ----

void TFmMein::Open1Click(QObject*) {
    FWorkList->Clear();
    if (ConfirmSave(3) == mb::IDCANCEL)
        return;
    OpenDialog1.FilterIndex = 1;
    // Every open starts from the guess: an encoding chosen for one file is no setting.
    OpenDialog1.Encoding.reset();
    if (!OpenDialog1.Execute())
        return;
    FOpenEncoding = OpenDialog1.Encoding;
    OpenNamedLog(OpenDialog1.FileName);
}

void TFmMein::OpenGivenLog(const QString& FileName) {
    // A drop or the start's request still queued when the program ends finds the form
    // asking its last question: the log is no longer to be replaced.
    if (FDestroyed)
        return;
    application::Run([&] {
        FWorkList->Clear();
        if (ConfirmSave(3) == mb::IDCANCEL)
            return;
        FOpenEncoding.reset();
        OpenNamedLog(FileName);
    });
}

void TFmMein::OpenNamedLog(const QString& FileName) {
    // The name stands where the open dialog's choice stands: the header bar shows it and
    // the next open dialog starts from it.
    OpenDialog1.FileName = FileName;
    // Read before anything is cleared, so a file that can't be read leaves the log shown
    // and its pending changes as they were.
    fileread::WholeFile file = fileread::ReadWhole(OpenDialog1.FileName);
    LogReading reading;
    {
        // A screen reader hears of the new log as one change, not a million rows.
        const GridUpdate wholeLog(*SG1);
        const GridObserverPause whole(*SG1);
        ClearGrid();
        reading = FillGridFromFile(std::string_view(file.bytes.Data(), file.bytes.Size()));
    }
    FFileHead = HeadOf(std::string_view(file.bytes.Data(), file.bytes.Size()), reading);
    file.bytes.Release();
    FLogIdentity = file.identity;
    FLogForm = reading.form;
    ShowLogEncoding(FLogForm.encoding);
    FLeftOut = reading.leftOut;
    SetFileCommandsEnabled(true);
    SaveDialog1.FileName = OpenDialog1.FileName;
    FChangeCount = 0;
    FLogPath = OpenDialog1.FileName;
    RecoveryClean(true);
    StartHistory(true);
    // The marks and merged copies were the last log's.
    ClearMarks();
    FCopiesMerged.clear();
    NoteBar1->Dismiss();
    FollowFrom(true);
    if (FLeftOut.AnyToTell())
        SayLeftOut();
    OfferConflictCopies();
}

LogReading TFmMein::FillGridFromFile(std::string_view bytes) {
    FUsedRows = 1;
    LogReading reading = ReadLogRows(bytes, FOpenEncoding, *SG1, 1);
    // An empty file keeps the placeholder row, and whatever it held.
    if (reading.rows > 0)
        SG1->SetRowCount(reading.rows + 1);
    FUsedRows = reading.rows + 1;
    ShowPath(OpenDialog1.FileName);
    return reading;
}

void TFmMein::ShowPath(const QString& fileName) {
    FShownPath = fileName;
    // The path leaves room for the mark of a UTF-8 log.
    HC1->SetSectionText(
        ShortenPath(fileName, HC1->fontMetrics(), kHeaderPathWidth - HC1->MarkWidth()));
}

void TFmMein::ShowLogEncoding(TextEncoding encoding) {
    FLogForm.encoding = encoding;
    SG1->SetEncoding(encoding);
    {
        // The header row is the program's text, not the log's: the recovery record keeps
        // none of it.
        const GridObserverPause titles(*SG1);
        SG1->SetRowCommaText(
            0, textcodec::Recode(cp932::Bytes(kColumnTitles), TextEncoding::Cp932, encoding));
    }
    if (encoding == TextEncoding::Utf8)
        HC1->SetMark(kUtf8Mark, kUtf8MarkDescription);
    else
        HC1->SetMark(QString(), QString());
    // The path shown takes the width the mark leaves it.
    if (!FShownPath.isEmpty())
        ShowPath(FShownPath);
}

void TFmMein::mnFileSaveClick(QObject*) {
    SaveLog();
}

void TFmMein::SaveLog() {
    GridToList();
    SaveDialog1.FilterIndex = 1;
    SaveDialog1.DefaultExt = QStringLiteral("csv");
    if (!SaveDialog1.FileName.isEmpty())
        SaveDialog1.FileName =
            filename::ChangeFileExt(SaveDialog1.FileName, QStringLiteral(".csv"));
    // The file is written in the encoding chosen beside the file types, the log's own
    // proposed; the log's own file is replaced without the dialog's question.
    SaveDialog1.OfferEncoding = true;
    SaveDialog1.Encoding = FLogForm.encoding;
    SaveDialog1.LogFile = FLogPath;
    SaveDialog1.Writes = TFileDialog::Writing::Log;
    if (SaveDialog1.Execute() && OverwriteAllowed(SaveDialog1.FileName) &&
        LeftOutAllowed(SaveDialog1.FileName)) {
        const LogFileForm before = FLogForm;
        const TextEncoding encoding = SaveDialog1.Encoding.value_or(before.encoding);
        if (encoding != before.encoding) {
            // The lines anew, from the cells read in the new encoding; the grid changes
            // only once they are written. A UTF-8 file is written without a byte-order
            // mark, as Linux tools write it; the line ends stay the log's.
            FLogForm.encoding = encoding;
            FLogForm.byteOrderMark = false;
            transcode::Replaced replaced;
            transcode::TranscodedCells cells(*SG1, before.encoding, encoding, &replaced);
            GridToList(cells);
            if (!TranscodeAllowed(replaced, encoding)) {
                FLogForm = before;
                FWorkList->Clear();
                return;
            }
        }
        posixfile::FileIdentity written;
        try {
            // The record of the changes is marked as saved to the new file before that file
            // takes its name: a power cut from then on never offers it back as unsaved.
            // Its deletion follows on its own thread.
            const recovery::SaveWatch watch(FRecovery.get(), SaveDialog1.FileName);
            SaveLogFile(*FWorkList, SaveDialog1.FileName, FLogForm, &written);
        } catch (...) {
            // Not written: the log stays in the form it had.
            FLogForm = before;
            throw;
        }
        if (FLogForm.encoding != before.encoding)
            TranscodeLog(before.encoding);
        // What the open left out was the file's; the log is its own now.
        FLeftOut = {};
        FChangeCount = 0;
        SplitCellEdit();
        MarkSaved();
        ShowPath(SaveDialog1.FileName);
        FLogPath = SaveDialog1.FileName;
        FLogIdentity = written;
        // The file as written is no file as read: lines appended to it are read whole.
        FFileHead = {};
        RecoveryClean(false);
        SavedAfterMerges();
        FollowFrom(true);
    }
    FWorkList->Clear();
}

void TFmMein::GridToList() {
    GridToList(*SG1);
}

void TFmMein::GridToList(GridCells& cells) {
    FWorkList->Clear();
    const int rows = cells.RowCount();
    for (int r = 1; r < rows; ++r)
        FWorkList->AddWritten(
            [&](GrowingBuffer& out) { AppendRowLine(cells, r, out, FLogForm.encoding); });
}

void TFmMein::mnLogCloseClick(QObject*) {
    if (ConfirmSave(3) == mb::IDCANCEL)
        return;
    {
        const GridUpdate wholeLog(*SG1);
        const GridObserverPause whole(*SG1);
        ClearGrid();
    }
    FChangeCount = 0;
    SetFileCommandsEnabled(false);
    FLogPath.clear();
    FLogIdentity = {};
    // The next log is a new one, in the program's own form, with nothing left out.
    FLogForm = {};
    FLeftOut = {};
    FollowFrom(false);
    FFileHead = {};
    ClearMarks();
    FCopiesMerged.clear();
    NoteBar1->Dismiss();
    ShowLogEncoding(FLogForm.encoding);
    RecoveryClean(false);
    StartHistory(false);
}

void TFmMein::ClearGrid() {
    if (FUsedRows == 1)
        return;
    // Rows past the placeholder are dropped rather than emptied one by one: nothing
    // reads a row past the row count.
    SG1->SetRowCount(2);
    for (int c = 0; c < SG1->ColCount(); ++c)
        SG1->SetCell(c, 1, {});
    FUsedRows = 1;
    HC1->SetSectionText(QString());
    FShownPath.clear();
}

// ---- entries and rows ----

void TFmMein::sbNewItemClick(QObject* Sender) {
    // Formatted in the program's Shift-JIS (ASCII under the default settings), written
    // in the log's encoding.
    const std::string stamp = Sender == sbNewItem
                                  ? textcodec::Recode(DateTimeToStr(FClock(), FFormatSettings),
                                                      TextEncoding::Cp932, SG1->Encoding())
                                  : std::string(" ");
    const int u = FUsedRows;
    std::string placeholderStamp = u == 1 ? std::string(SG1->Cell(0, 1)) : std::string();
    SG1->SetCell(0, u, stamp);
    if (u == 1) {
        // The first entry takes over the placeholder row with whatever was typed into it.
        SG1->SetCol(1);
        SG1->SetRow(1);
        FUsedRows = 2;
    } else {
        SG1->SetCell(1, u, {});
        SG1->SetCell(2, u, {});
        FUsedRows = u + 1;
        SG1->SetRowCount(u + 1);
        SG1->SetCol(1);
        SG1->SetRow(u);
    }
    if (u == 1)
        FHistory.CellChanged(0, 1, std::move(placeholderStamp), stamp, 1, 2, 1, true);
    else
        FHistory.RowInserted(u, {stamp, {}, {}}, u, u + 1, 1, true);
    ++FChangeCount;
    // The log has an entry now, whatever was typed before it: it can be saved.
    SetFileCommandsEnabled(true);
}

void TFmMein::pmRowAddClick(QObject*) {
    if (SG1->RowCount() == 2)
        return;
    const int row = SG1->Row();
    rowops::InsertRow(*SG1, row);
    ++FUsedRows;
    FHistory.RowInserted(row, {}, FUsedRows - 1, FUsedRows, 0, false);
    ++FChangeCount;
}

void TFmMein::pmRowDelClick(QObject*) {
    if (SG1->RowCount() == 2)
        return;
    const int row = SG1->Row();
    std::vector<std::string> cells;
    for (int c = 0; c < SG1->ColCount(); ++c)
        cells.emplace_back(SG1->Cell(c, row));
    rowops::DeleteRow(*SG1, row);
    --FUsedRows;
    FHistory.RowDeleted(row, std::move(cells), FUsedRows + 1, FUsedRows);
    ++FChangeCount;
}

void TFmMein::SG1RowMoved(int FromIndex, int ToIndex) {
    FHistory.RowMoved(FromIndex, ToIndex);
    ++FChangeCount;
}

void TFmMein::SG1GetEditText(int ACol, int ARow, std::string& Value) {
    FEditBefore = Value;
    // A load ends the edit before it: the editor follows the current cell to another
    // cell, or the program wrote the cell under it.
    EndCellEdit();
    FCellEditOpen = true;
    FCellEditCol = ACol;
    FCellEditRow = ARow;
    FCellEditFrom = Value;
    FCellEditText = Value;
}

void TFmMein::SG1SetEditText(int, int, const std::string& Value) {
    if (Value != FEditBefore)
        ++FChangeCount;
    if (FCellEditOpen)
        FCellEditText = Value;
    // The editor reports once more as it closes.
    if (!SG1->EditorOpen())
        EndCellEdit();
}

void TFmMein::SG1DrawCell(QPainter& Canvas, int Col, int Row, const QRect& Rect, int State) {
    // A cell holding the find bar's text is marked, unless the selection colours it.
    const bool selected = (State & TStringGrid::gdSelected) && !(State & TStringGrid::gdFocused);
    if (!selected && FindBar1->Highlights(Col, Row))
        Canvas.fillRect(Rect, kFoundCellColor);
    else if (!selected && Col == 0 && RowMarked(Row))
        Canvas.fillRect(Rect, kMarkedRowColor);
    else
        Canvas.fillRect(Rect, Canvas.brush());
    DrawBytesWordBreak(Canvas, Rect, SG1->Cell(Col, Row), SG1->Encoding());
}

void TFmMein::pmDateEditClick(QObject*) {
    const int row = SG1->Row();
    const auto stamp =
        EditStamp(this, SG1->Cell(0, row), FFormatSettings, FClock().Year, SG1->Encoding());
    if (!stamp)
        return;
    std::string before(SG1->Cell(0, row));
    const int usedBefore = FUsedRows;
    SG1->SetCell(0, row, *stamp);
    ++FChangeCount;
    if (FUsedRows == 1)
        FUsedRows = 2;
    FHistory.CellChanged(0, row, std::move(before), *stamp, usedBefore, FUsedRows, 0, true);
    SetFileCommandsEnabled(true);
}

// ---- text export ----

void TFmMein::mnNonDateClick(QObject* Sender) {
    auto* clicked = static_cast<TMenuItem*>(Sender);
    const bool was = clicked->Checked();
    if (!was) {
        mnNonDate->SetChecked(false);
        mnNonTime->SetChecked(false);
    }
    clicked->SetChecked(!was);
}

void TFmMein::mnCRDateClick(QObject* Sender) {
    auto* clicked = static_cast<TMenuItem*>(Sender);
    if (clicked == mnNonCR && mnNonCR->Checked())
        return;
    const bool was = clicked->Checked();
    if (!was) {
        for (TMenuItem* m : {mnCRDate, mnCRMemo, mnCROll, mnNonCR})
            m->SetChecked(false);
    }
    clicked->SetChecked(!was);
}

void TFmMein::mnAddSPCClick(QObject*) {
    mnAddSPC->SetChecked(!mnAddSPC->Checked());
}

void TFmMein::mnTableClick(QObject*) {
    mnTable->SetChecked(!mnTable->Checked());
}

void TFmMein::mnMakeTextClick(QObject* Sender) {
    FWorkList->Clear();
    ExportSettings settings;
    settings.DateMode = 3;
    if (mnNonDate->Checked())
        settings.DateMode = 1;
    if (mnNonTime->Checked())
        settings.DateMode = 2;
    settings.BreakMode = 4;
    if (mnCRDate->Checked())
        settings.BreakMode = 1;
    if (mnCRMemo->Checked())
        settings.BreakMode = 2;
    if (mnCROll->Checked())
        settings.BreakMode = 3;
    if (mnNonCR->Checked())
        settings.BreakMode = 4;
    settings.Table = mnTable->Checked();
    settings.BlankLine = mnAddSPC->Checked();
    // The lines are in the log's encoding: the text file is written in it as they are,
    // and the clipboard gets them decoded.
    const TextEncoding encoding = LogEncoding();
    RenderExport(*SG1, settings, encoding, FFormatSettings, FClock().Year, *FWorkList);

    if (Sender == sbClipBoard) {
        QGuiApplication::clipboard()->setText(textcodec::ToUnicode(FWorkList->Text(), encoding));
    } else {
        const QString opened = OpenDialog1.FileName;
        const QString earlier = SaveDialog1.FileName;
        if (!opened.isEmpty())
            SaveDialog1.FileName = filename::ChangeFileExt(opened, QStringLiteral(".txt"));
        SaveDialog1.FilterIndex = 2;
        SaveDialog1.DefaultExt = QStringLiteral("txt");
        // The text goes in the log's encoding; replacing any existing file asks, the
        // open log's own file in words of its own.
        SaveDialog1.OfferEncoding = false;
        SaveDialog1.LogFile = FLogPath;
        SaveDialog1.Writes = TFileDialog::Writing::Export;
        if (SaveDialog1.Execute())
            FWorkList->SaveToFile(SaveDialog1.FileName);
        SaveDialog1.FilterIndex = 1;
        SaveDialog1.FileName = earlier;
    }
    FWorkList->Clear();
}
