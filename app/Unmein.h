#pragma once
// The main window: toolbar, header bar, log grid, menus and every command of the
// program. Handlers stay thin: they read the controls, call the log's logic in
// storage/, editing/ and export/, and write the results back.

#include "platform/DateTime.h"
#include "platform/dialogs/FileDialog.h"

#include <QMainWindow>
#include <memory>
#include <string>

class FindBar;
class QMenu;
class QPainter;
class QRect;
class THeaderControl;
class TLightStrings;
class TMenuItem;
class TStringGrid;
class TToolBar;
class TToolButton;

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

    // Program end: hides the window, then asks about unsaved changes and frees the
    // work list. Runs once.
    void DestroyForm();

    // Read-only views of the form's state, for tests and benchmarks.
    int ChangeCount() const { return FChangeCount; }
    int UsedRows() const { return FUsedRows; }
    const std::string& EditBefore() const { return FEditBefore; }
    const TLightStrings& WorkList() const { return *FWorkList; }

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
    TMenuItem* pmFind = nullptr;
    FindBar* FindBar1 = nullptr;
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
    void SG1RowMoved(int FromIndex, int ToIndex);
    void SG1GetEditText(int ACol, int ARow, std::string& Value);
    void SG1SetEditText(int ACol, int ARow, const std::string& Value);
    void SG1DrawCell(QPainter& Canvas, int Col, int Row, const QRect& Rect, int State);
    void mnNonDateClick(QObject* Sender);
    void mnCRDateClick(QObject* Sender);
    void mnAddSPCClick(QObject* Sender);
    void mnTableClick(QObject* Sender);
    void mnMakeTextClick(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    void SetFileCommandsEnabled(bool value);
    // The find bar's keys, and its place below the grid while it shows.
    void CreateFindKeys();
    void PlaceFindBar();
    // Asks about unsaved changes and saves on Yes. Returns the answer, or Cancel when a
    // Yes did not end in a saved file; a failed save raises its error.
    int ConfirmSave(int Kind);
    void SaveLog();
    void GridToList();
    void FillGridFromList();
    void ClearGrid();
    void ShowPath(const QString& fileName);

    std::unique_ptr<TLightStrings> FWorkList;
    int FUsedRows = 1;
    int FChangeCount = 0;
    std::string FEditBefore;

    FormatSettings FFormatSettings = FormatSettings::Default();
    Clock FClock = SystemNow;
    bool FQuitOnClose = false;
    bool FDestroyed = false;
};

// The program's single main window.
extern TFmMein* FmMein;
