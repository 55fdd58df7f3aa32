/*
 * Paints in layers, and the order matters: Paint clears the exposed area, PaintRow and PaintCell
 * draw the fixed rows and then the scrolled ones, and the focus frame and move line go on top
 * last. Rows and cells outside the exposed area are passed over before any text is decoded. The
 * layout, cells, palette and font are held by reference, so a painter must not outlive what it was
 * built from.
 */
#include "platform/grid/GridPainter.h"

#include "platform/text/DrawText.h"
#include "platform/text/TextCodec.h"

#include <QPainter>

GridPainter::GridPainter(QPainter& painter, const GridLayout& layout, const GridCells& cells,
                         TextEncoding encoding, const QPalette& palette, const QFont& font)
    : FPainter(painter), FLayout(layout), FCells(cells), FEncoding(encoding), FPalette(palette),
      FFont(font) {}

void GridPainter::Paint(const QRect& exposed, const View& view, const DrawCell& drawCell) {
    FPainter.fillRect(exposed, FPalette.color(QPalette::Base));
    for (const GridLayout::Range rows : {FLayout.FixedRowsShown(), FLayout.ScrolledRowsShown()}) {
        for (int r = rows.first; r < rows.end; ++r)
            PaintRow(r, exposed, view, drawCell);
    }

    if (view.hasFocus && !view.editorOpen) {
        const QRect rect = FLayout.CellRect(view.col, view.row);
        if (!rect.isEmpty()) {
            FPainter.setPen(QPen(FPalette.color(QPalette::Text), 0, Qt::DotLine));
            FPainter.setBrush(Qt::NoBrush);
            // An outline one pixel wide reaches one pixel past the rectangle's size, so a 64 by 20
            // cell is framed as 63 by 19 to stay inside its lines.
            FPainter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    if (view.rowMoving)
        PaintMoveIndicator(view);
}

void GridPainter::PaintRow(int row, const QRect& exposed, const View& view,
                           const DrawCell& drawCell) {
    const int top = FLayout.RowTop(row);
    // QRect::bottom() is the last row of pixels inside. With 40 to 59 exposed, a row at 60 is
    // skipped, and so is one at 20 with a pitch of 20, which ends at 39.
    if (top > exposed.bottom() || top + FLayout.RowPitch() <= exposed.top())
        return;
    for (const GridLayout::Range cols : {FLayout.FixedColsShown(), FLayout.ScrolledColsShown()}) {
        for (int c = cols.first; c < cols.end; ++c) {
            const QRect rect(FLayout.ColLeft(c), top, FLayout.ColWidth(c), FLayout.RowHeight());
            const int line = GridLayout::kLineWidth;
            // The lines lie outside the cell's rectangle, to the right and below. Without the
            // added width, an exposed strip holding just a line would stay in the background
            // colour.
            if (rect.adjusted(0, 0, line, line).intersects(exposed))
                PaintCell(c, row, rect, view, drawCell);
        }
    }
}

void GridPainter::PaintCell(int col, int row, const QRect& rect, const View& view,
                            const DrawCell& drawCell) {
    const bool fixed = col < GridLayout::kFixedCols || row < GridLayout::kFixedRows;

    FPainter.setPen(FPalette.color(fixed ? QPalette::Shadow : QPalette::Mid));
    const int right = rect.right() + GridLayout::kLineWidth;
    const int bottom = rect.bottom() + GridLayout::kLineWidth;
    FPainter.drawLine(right, rect.top(), right, bottom);
    FPainter.drawLine(rect.left(), bottom, right, bottom);

    const bool current = col == view.col && row == view.row;
    if (view.editorOpen && current)
        return; // the editor covers it

    const bool focused = current && view.hasFocus;
    const bool selected = !fixed && view.selection.contains(col, row);
    const int state = (selected ? Selected : 0) | (focused ? Focused : 0) | (fixed ? Fixed : 0);
    QColor back;
    QColor text;
    if (fixed) {
        // The focused cell keeps the plain colours so that it stands out within a selected block,
        // though its state still carries both bits, 1 | 2 = 3.
        back = FPalette.color(QPalette::Button);
        text = FPalette.color(QPalette::ButtonText);
    } else if (selected && !focused) {
        back = FPalette.color(QPalette::Highlight);
        text = FPalette.color(QPalette::HighlightedText);
    } else {
        back = FPalette.color(QPalette::Base);
        text = FPalette.color(QPalette::Text);
    }

    // Saved so that the clip, and whatever drawCell sets on the painter, end with this cell.
    FPainter.save();
    FPainter.setClipRect(rect);
    FPainter.fillRect(rect, back);
    FPainter.setFont(FFont);
    FPainter.setPen(text);
    FPainter.setBrush(back);
    // One line, cut at the cell's edge: only what can show of a long text is decoded.
    const std::string_view bytes = LinePrefix(FCells.Cell(col, row), rect.width(), FEncoding);
    // drawText takes the baseline, not the top: with the cell at 40 and an ascent of 12, the text
    // sits at 54.
    if (!bytes.empty())
        FPainter.drawText(QPoint(rect.left() + 2, rect.top() + 2 + FPainter.fontMetrics().ascent()),
                          textcodec::ToUnicode(bytes, FEncoding));
    if (drawCell)
        drawCell(FPainter, col, row, rect, state);
    FPainter.restore();

    // The raised edges come after the restore, over the owner's drawing. Dark is drawn last and so
    // takes the two corners it shares with Light.
    if (fixed) {
        FPainter.setPen(FPalette.color(QPalette::Light));
        FPainter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        FPainter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
        FPainter.setPen(FPalette.color(QPalette::Dark));
        FPainter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        FPainter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    }
}

void GridPainter::PaintMoveIndicator(const View& view) {
    if (view.moveTo < GridLayout::kFixedRows || !FLayout.RowOnScreen(view.moveTo))
        return;
    // The line shows the gap the row will land in.
    const int top = FLayout.RowTop(view.moveTo);
    // A row moved down lands below its target, one moved up above it. With top 100 and pitch 21, y
    // is 120 or 99, and the bar covers one pixel on either side of it.
    const int y = view.moveTo > view.moveFrom ? top + FLayout.RowPitch() - 1 : top - 1;
    FPainter.fillRect(QRect(0, y - 1, FLayout.ShownRight(), 3), FPalette.color(QPalette::Text));
}
