#pragma once
// Helpers for tests of the main window: a window with a fixed clock, and short ways to
// read and write cells as Unicode text.

#include "app/Unmein.h"
#include "platform/grid/StringGrid.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextCodec.h"

#include <QString>
#include <memory>

// A shown main window whose clock reads 2001-05-12 09:05:33 unless told otherwise.
std::unique_ptr<TFmMein> MakeTestWindow(const TDateTime& now = {2001, 5, 12, 9, 5, 33});

// The same, made the active window with the keyboard focus in its grid, as after a
// click into it.
std::unique_ptr<TFmMein> FocusedWindow();

// Answers the next date editor with the date and time typed and OK.
class ScriptedDialogs;
void AnswerDateEdit(ScriptedDialogs& dialogs, const QString& date, const QString& time);

// Whether the file commands are enabled; fails the test when they were switched apart.
bool FileCommandsEnabled(const TFmMein& w);

// Cell text decoded for comparison in tests, in the grid's encoding.
inline QString CellText(const TStringGrid& grid, int col, int row) {
    return textcodec::ToUnicode(grid.Cell(col, row), grid.Encoding());
}
inline void SetCellText(TStringGrid& grid, int col, int row, const QString& text) {
    grid.SetCell(col, row, textcodec::FromUnicode(text, grid.Encoding()).value());
}

// Keys typed into the grid, or into its cell editor once that is open: characters as
// they are, except '!' F2, '^' Home, '>' End, '<' Backspace, '~' Delete, '.' Return.
void TypeKeys(TStringGrid& grid, const QString& keys);

// Drags row from onto row to by its Date cell, as a user moves a row.
void DragRow(TStringGrid& grid, int from, int to);

// Raw file helpers.
QByteArray ReadFileBytes(const QString& path);
// The code-page bytes of a text, for comparing with what a file holds.
QByteArray SjisBytes(const QString& text);
// Empties a test's scratch folder, so every case starts afresh; false on failure.
bool EmptyFolder(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
