#pragma once
// The find bar below the log grid: a text field, 「前へ」 and 「次へ」, the two
// distinctions and a label for the result. It drives searches of the grid's cells
// (CellSearch) in steps on the window's thread, each short enough that typing never
// waits, and moves the grid's current cell only once a search has its answer.
//
// While the bar shows, the cells holding its text are marked: the grid's owner asks
// Highlights() for each cell it draws. Its text stays when it hides, for F3.
//
// The cells' bytes are in the log's encoding, which the window tells through
// LogEncoding; a search and the marks read them as it says at the time.

#include "find/CellSearch.h"

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TStringGrid;

class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(TStringGrid* grid, QWidget* parent);
    ~FindBar() override;

    // Shows the bar with the focus in its text, all of it selected.
    void Open();
    // Hides the bar; the grid takes the focus on its current cell.
    void Close();
    // The next or previous cell after the current one that holds the text; with no
    // text, the bar opens to ask for one.
    void FindNext();
    void FindPrevious();

    // The log's rows changed (an edit, an undo, another log): a search under way read
    // rows that are no longer there and is dropped, and the count shown is counted again
    // once the changes pause.
    void LogChanged();

    // Whether the cell is to be marked as holding the text.
    bool Highlights(int col, int row) const;
    // A search is under way.
    bool Busy() const { return FSearch.has_value(); }
    // The longest a single step of a search has held the window, since the last reset.
    std::chrono::nanoseconds LongestStep() const { return FLongestStep; }
    void ResetLongestStep() { FLongestStep = {}; }

    // After the bar showed or hid, for the window to give it room or take it back.
    std::function<void()> OnShownChanged;
    // The encoding of the log's bytes; unset, every log is Shift-JIS.
    std::function<TextEncoding()> LogEncoding;

    QLineEdit* Edit = nullptr;
    QPushButton* PrevButton = nullptr;
    QPushButton* NextButton = nullptr;
    QCheckBox* CaseBox = nullptr;
    QCheckBox* WidthBox = nullptr;
    QLabel* ResultLabel = nullptr;
    QToolButton* CloseButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FindOptions Options() const;
    TextEncoding Encoding() const;
    void ShownChanged();
    // The text or a distinction changed: the marks follow, and the cells holding the
    // text are counted.
    void QueryChanged();
    void Start(CellSearch::Direction direction);
    void Continue();
    void Finish();
    void SetResult(const QString& text);

    TStringGrid* FGrid;
    // What the marks show: the text as it stands in the field. Made again when drawing
    // meets a log of another encoding than it was made for.
    mutable CellMatcher FMarked;
    std::optional<CellSearch> FSearch;
    QTimer FSteps;
    QTimer FRecount;
    std::chrono::nanoseconds FLongestStep{};
    // A found Date cell can't be the current cell, so its row's Log cell becomes it; the
    // next search goes on from the Date cell while the current cell stays there.
    int FFoundCol = -1;
    int FFoundRow = -1;
    int FLandedCol = -1;
    int FLandedRow = -1;
};
