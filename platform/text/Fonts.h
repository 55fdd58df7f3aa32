#pragma once
#include <QFont>

namespace fonts {
// The window's Japanese Gothic at a pixel height. The widths of the layout assume a
// Gothic whose half-width digits, "/" and ":" are half an em wide, as the system
// Gothic's are: "2026/12/16" is 60 px at 12 px, inside the 64-px Date column.
QFont JapaneseGothic(int pixelSize);
} // namespace fonts
