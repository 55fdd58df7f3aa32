#include "platform/Fonts.h"

#include <QStringList>

namespace fonts {

QFont JapaneseGothic(int pixelSize) {
    QFont font;
    // IPAPGothic shares the system font's proportional metrics; the others are the
    // Japanese Gothics Linux desktops usually carry.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                      QStringLiteral("TakaoPGothic")});
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace fonts
