// The main window's undo and redo: the cell editor's edits made into steps of the
// history, the steps replayed, and the change count and file commands following the
// history's clean point.

#include "app/Unmein.h"

#include "platform/Application.h"
#include "platform/grid/StringGrid.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QKeyEvent>
#include <algorithm>

void TFmMein::StartHistory(bool opened) {
    FHistory.Clear();
    FCleanOpened = opened;
    FCleanCommandsEnabled = sbFileSave->isEnabled();
}

void TFmMein::MarkSaved() {
    FHistory.MarkClean();
    FCleanOpened = false;
    FCleanCommandsEnabled = sbFileSave->isEnabled();
}

void TFmMein::UpdateUndoCommands() {
    pmUndo->SetEnabled(FHistory.CanUndo());
    pmRedo->SetEnabled(FHistory.CanRedo());
}

void TFmMein::pmUndoClick(QObject*) {
    UndoRedo(true);
}

void TFmMein::pmRedoClick(QObject*) {
    UndoRedo(false);
}

void TFmMein::UndoRedo(bool undo) {
    // An open editor's edit is not yet a step, and replaying one under it would load the
    // editor in the middle of the step.
    if (SG1->EditorOpen() || !(undo ? FHistory.CanUndo() : FHistory.CanRedo()))
        return;
    const UndoHistory::Place place =
        undo ? FHistory.Undo(*SG1, FUsedRows) : FHistory.Redo(*SG1, FUsedRows);
    if (place.col >= SG1->FixedCols())
        SG1->SetCol(place.col);
    SG1->SetRow(std::min(place.row, SG1->RowCount() - 1));
    SG1->ScrollIntoView(SG1->Col(), SG1->Row());
    if (FHistory.AtCleanPoint()) {
        // The log is as it was opened, saved or started: nothing to ask about, and the
        // file commands as they were then.
        FChangeCount = 0;
        SetFileCommandsEnabled(FCleanCommandsEnabled);
        // Nothing unsaved is left to keep a record of.
        RecoveryClean(FCleanOpened);
        return;
    }
    ++FChangeCount;
    // Redone, a new entry or a stamp makes the log one with entries again; undone back
    // to no entries, a log that is no file has nothing to save, as before the entry.
    if (!undo && place.stamp)
        SetFileCommandsEnabled(true);
    else if (undo && FUsedRows == 1 && FLogPath.isEmpty())
        SetFileCommandsEnabled(false);
}

bool TFmMein::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SG1 && event->type() == QEvent::KeyPress && !SG1->EditorOpen()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool undo = key->key() == Qt::Key_Z && mods == Qt::ControlModifier;
        const bool redo =
            (key->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
            (key->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier));
        if (undo || redo) {
            application::Run([&] { UndoRedo(undo); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFmMein::SplitCellEdit() {
    if (!FCellEditOpen)
        return;
    // What the editor holds now is on disk: the edit so far is a step of its own, and
    // the rest of it goes on from the saved text.
    const int col = FCellEditCol;
    const int row = FCellEditRow;
    std::string text = FCellEditText;
    EndCellEdit();
    FCellEditOpen = true;
    FCellEditCol = col;
    FCellEditRow = row;
    FCellEditFrom = text;
    FCellEditText = std::move(text);
}

void TFmMein::EndCellEdit() {
    if (!FCellEditOpen)
        return;
    FCellEditOpen = false;
    if (FCellEditText == FCellEditFrom)
        return;
    FHistory.CellChanged(FCellEditCol, FCellEditRow, std::move(FCellEditFrom),
                         std::move(FCellEditText), 0, 0, FCellEditCol, false);
    FCellEditFrom.clear();
    FCellEditText.clear();
}
