#pragma once
#include <QFont>

namespace fonts {
// The Japanese proportional Gothic at a pixel height, falling back to an installed
// Japanese Gothic where the system font is not there.
QFont JapaneseGothic(int pixelSize);
} // namespace fonts
