#pragma once
// Draws the grid where its layout puts it: cells with their lines, the raised fixed
// column and row, the current cell's focus frame and the line showing where a dragged
// row will land. Only cells on screen and inside the exposed area are drawn, and only
// their texts are decoded, in the log's encoding.

#include "platform/grid/GridCells.h"
#include "platform/grid/GridLayout.h"
#include "platform/text/TextEncoding.h"

#include <QFont>
#include <QPalette>
#include <QRect>
#include <functional>

class QPainter;

class GridPainter {
public:
    // Bits of the state passed to the owner's drawing.
    enum DrawState { Selected = 1, Focused = 2, Fixed = 4 };
    using DrawCell =
        std::function<void(QPainter& canvas, int col, int row, const QRect& rect, int state)>;

    // What the grid shows beyond its cells' texts.
    struct View {
        int col = 1;
        int row = 1;
        QRect selection;
        bool hasFocus = false;
        bool editorOpen = false;
        bool rowMoving = false;
        int moveFrom = 0;
        int moveTo = 0;
    };

    GridPainter(QPainter& painter, const GridLayout& layout, const GridCells& cells,
                TextEncoding encoding, const QPalette& palette, const QFont& font);

    // drawCell runs for every cell drawn except the one under an open editor, after the
    // default drawing, clipped to the cell.
    void Paint(const QRect& exposed, const View& view, const DrawCell& drawCell);

private:
    void PaintRow(int row, const QRect& exposed, const View& view, const DrawCell& drawCell);
    void PaintCell(int col, int row, const QRect& rect, const View& view, const DrawCell& drawCell);
    void PaintMoveIndicator(const View& view);

    QPainter& FPainter;
    const GridLayout& FLayout;
    const GridCells& FCells;
    TextEncoding FEncoding;
    const QPalette& FPalette;
    const QFont& FFont;
};
