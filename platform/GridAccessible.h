#pragma once
// The log grid as a screen reader meets it. The grid paints its own cells, so Qt knows
// nothing of them: these interfaces publish it as a table (the header row as column
// headers, one cell object per cell asked for) and its open cell editor as the focused
// editable text of its cell.

// Registers the interfaces with Qt's accessibility; does nothing the second time.
void InstallGridAccessibility();
