/*
 * Builds the bar and runs its searches on the window's thread in short steps. Start makes a
 * matcher from the field and boxes and sets up a CellSearch; Continue runs one step and, until the
 * search is done, has a zero timer call it again; Finish writes the label and moves the grid's
 * current cell. FSearch holds a value just while a search is under way, so dropping a search means
 * stopping the timer and resetting it. The marks use a matcher of their own, FMarked, which does
 * not depend on a search.
 */
#include "find/FindBar.h"

#include "platform/grid/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// One step of a search holds the window at most this long (plus the few rows read
// after the clock is looked at), so keys and repaints come through between steps.
constexpr std::chrono::milliseconds kStepTime{15};
// Runs from the latest change: each LogChanged on a shown bar with text restarts the timer.
constexpr std::chrono::milliseconds kRecountDelay{200};

QString Counted(int index, int count) {
    return QStringLiteral("%1 / %2 件").arg(index).arg(count);
}

} // namespace

// The bar keeps the grid's pointer without owning it, so the grid has to be there for as long as
// the bar is used. The bar starts hidden.
FindBar::FindBar(TStringGrid* grid, QWidget* parent) : QWidget(parent), FGrid(grid) {
    setAutoFillBackground(true);
    Edit = new QLineEdit(this);
    Edit->setAccessibleName(QStringLiteral("検索する文字列"));
    PrevButton = new QPushButton(QStringLiteral("前へ"), this);
    NextButton = new QPushButton(QStringLiteral("次へ"), this);
    CloseButton = new QToolButton(this);
    CloseButton->setText(QStringLiteral("×"));
    CloseButton->setToolTip(QStringLiteral("閉じる"));
    CloseButton->setAccessibleName(QStringLiteral("閉じる"));
    CaseBox = new QCheckBox(QStringLiteral("大文字と小文字を区別"), this);
    WidthBox = new QCheckBox(QStringLiteral("全角と半角を区別"), this);
    ResultLabel = new QLabel(this);
    // Tab reaches the buttons but a click does not focus them, so the caret stays in the text
    // field while the user steps through matches with the mouse.
    for (QPushButton* b : {PrevButton, NextButton}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    for (QWidget* w : {static_cast<QWidget*>(CloseButton), static_cast<QWidget*>(CaseBox),
                       static_cast<QWidget*>(WidthBox)})
        w->setFocusPolicy(Qt::TabFocus);

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(Edit, 1);
    top->addWidget(PrevButton);
    top->addWidget(NextButton);
    top->addWidget(CloseButton);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(4);
    boxes->addWidget(CaseBox);
    boxes->addWidget(WidthBox);
    boxes->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setVerticalSpacing(1);
    layout->addLayout(top, 0, 0);
    layout->addLayout(boxes, 1, 0);
    layout->addWidget(ResultLabel, 2, 0);

    // Lets eventFilter see Enter and Escape before the field handles them.
    Edit->installEventFilter(this);
    connect(Edit, &QLineEdit::textChanged, this, [this] { QueryChanged(); });
    connect(CaseBox, &QCheckBox::toggled, this, [this] { QueryChanged(); });
    connect(WidthBox, &QCheckBox::toggled, this, [this] { QueryChanged(); });
    connect(NextButton, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(PrevButton, &QPushButton::clicked, this, [this] { FindPrevious(); });
    connect(CloseButton, &QToolButton::clicked, this, [this] { Close(); });

    FSteps.setSingleShot(true);
    // An interval of 0 fires once the event loop has dealt with what is waiting, which lets keys
    // and repaints in between two steps.
    FSteps.setInterval(0);
    connect(&FSteps, &QTimer::timeout, this, [this] { Continue(); });
    // Counting again after every key typed into a million-row log would keep the
    // window busy; once typing pauses is soon enough.
    FRecount.setSingleShot(true);
    FRecount.setInterval(kRecountDelay);
    connect(&FRecount, &QTimer::timeout, this, [this] { Start(CellSearch::Direction::Count); });
    hide();
}

FindBar::~FindBar() = default;

FindOptions FindBar::Options() const {
    return {CaseBox->isChecked(), WidthBox->isChecked()};
}

TextEncoding FindBar::Encoding() const {
    return LogEncoding ? LogEncoding() : TextEncoding::Cp932;
}

void FindBar::Open() {
    // Taken before show(): a bar already open just gets the focus back with its text selected,
    // without a new layout or count.
    const bool wasHidden = isHidden();
    show();
    if (wasHidden) {
        ShownChanged();
        // The log may have changed while the bar was hidden.
        if (ResultLabel->text().isEmpty() && !Edit->text().isEmpty())
            Start(CellSearch::Direction::Count);
    }
    Edit->setFocus(Qt::ShortcutFocusReason);
    Edit->selectAll();
}

void FindBar::Close() {
    // A search not yet answered is dropped: the current cell stays.
    FSteps.stop();
    FSearch.reset();
    // Closing a bar that is already hidden still gives the grid the focus, but does not call
    // OnShownChanged.
    const bool wasShown = !isHidden();
    hide();
    if (wasShown)
        ShownChanged();
    FGrid->setFocus(Qt::OtherFocusReason);
}

void FindBar::ShownChanged() {
    // The marks come and go with the bar.
    FGrid->viewport()->update();
    if (OnShownChanged)
        OnShownChanged();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the number pad. Returning true keeps
        // the press from the field and from whatever the bar sits in.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                FindPrevious();
            else
                FindNext();
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            Close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::LogChanged() {
    FSteps.stop();
    FSearch.reset();
    // Rows may have moved, so a remembered Date cell could now name another row; the next search
    // starts from the current cell.
    FFoundCol = FFoundRow = FLandedCol = FLandedRow = -1;
    if (isHidden() || Edit->text().isEmpty()) {
        // Nobody sees the label: it is counted again when the bar opens or searches.
        FRecount.stop();
        // The empty label is also what tells Open to count again.
        SetResult(QString());
        return;
    }
    FRecount.start();
}

bool FindBar::Highlights(int col, int row) const {
    if (row < 1 || !isVisible())
        return false;
    // Called for each drawn cell, so the matcher is kept between calls. QueryChanged renews it for
    // a new text or option; a change of encoding is noticed here.
    if (FMarked.Encoding() != Encoding())
        FMarked = CellMatcher(Edit->text(), Options(), Encoding());
    return FMarked.State() == CellMatcher::Status::Ready && FMarked.Matches(FGrid->Cell(col, row));
}

void FindBar::QueryChanged() {
    FMarked = CellMatcher(Edit->text(), Options(), Encoding());
    FGrid->viewport()->update();
    // With no found row, the test in Start fails and the next search begins at the grid's current
    // cell, even if that is where the last one landed.
    FFoundCol = FFoundRow = -1;
    Start(CellSearch::Direction::Count);
}

void FindBar::FindNext() {
    if (Edit->text().isEmpty()) {
        Open();
        return;
    }
    Start(CellSearch::Direction::Forward);
}

void FindBar::FindPrevious() {
    if (Edit->text().isEmpty()) {
        Open();
        return;
    }
    Start(CellSearch::Direction::Backward);
}

void FindBar::Start(CellSearch::Direction direction) {
    FSteps.stop();
    // The new search reads the whole log and brings its own count, so a recount still waiting is
    // not needed.
    FRecount.stop();
    CellMatcher matcher(Edit->text(), Options(), Encoding());
    switch (matcher.State()) {
    case CellMatcher::Status::Empty:
        FSearch.reset();
        SetResult(QString());
        return;
    case CellMatcher::Status::Unstorable:
        FSearch.reset();
        SetResult(QStringLiteral("ログに書けない文字を含むため見つかりません"));
        // The label can't be seen while the bar is hidden, so a search the user asked for answers
        // with a sound. A count stays silent.
        if (direction != CellSearch::Direction::Count && isHidden())
            QApplication::beep();
        return;
    case CellMatcher::Status::Ready:
        break;
    }
    int col = FGrid->Col();
    int row = FGrid->Row();
    // Say the Date cell of row 7 matched: found is (0, 7), landed is (1, 7). Going on from (0, 7)
    // lets Forward still find the Log cell (1, 7), and keeps Backward from finding (0, 7) over and
    // over. Once the user moves to another cell, the search starts from there.
    if (col == FLandedCol && row == FLandedRow && FFoundRow == row) {
        col = FFoundCol;
        row = FFoundRow;
    }
    FSearch.emplace(std::move(matcher), col, row, direction);
    // The first step runs at once, so a log read within one step is answered before Start returns.
    Continue();
}

void FindBar::Continue() {
    if (!FSearch)
        return;
    const auto begin = CellSearch::Clock::now();
    const bool done = FSearch->Step(*FGrid, begin + kStepTime);
    FLongestStep = std::max(FLongestStep, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              CellSearch::Clock::now() - begin));
    if (done)
        Finish();
    else
        FSteps.start();
}

void FindBar::Finish() {
    // Result and direction are copied out before the reset destroys the search. Busy() is
    // therefore already false when SetCurrent runs below.
    const FindResult result = FSearch->Result();
    const CellSearch::Direction direction = FSearch->Way();
    FSearch.reset();
    if (direction == CellSearch::Direction::Count) {
        SetResult(result.count > 0 ? QStringLiteral("%1 件").arg(result.count)
                                   : QStringLiteral("見つかりません"));
        return;
    }
    if (!result.found) {
        SetResult(QStringLiteral("見つかりません"));
        if (isHidden())
            QApplication::beep();
        return;
    }
    // The Date column is the grid's fixed column: its row's Log cell stands for it.
    const int col = std::max(result.col, FGrid->FixedCols());
    // Found keeps the cell that matched and landed the one made current; they differ just for a
    // match in a fixed column. Both are set before SetCurrent, so code it calls sees the new
    // values.
    FFoundCol = result.col;
    FFoundRow = result.row;
    FLandedCol = col;
    FLandedRow = result.row;
    // The label first, so that a reader told of the new current cell can find it said.
    if (result.wrapped)
        SetResult(direction == CellSearch::Direction::Forward
                      ? QStringLiteral("先頭から検索しました")
                      : QStringLiteral("末尾から検索しました"));
    else
        SetResult(Counted(result.index, result.count));
    FGrid->SetCurrent(col, result.row);
}

void FindBar::SetResult(const QString& text) {
    // The label's accessible name is its text; setting it tells a screen reader.
    ResultLabel->setText(text);
    ResultLabel->setToolTip(text);
}
