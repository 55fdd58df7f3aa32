#include "platform/text/Fonts.h"

#include <QStringList>

namespace fonts {

QFont JapaneseGothic(int pixelSize) {
    QFont font;
    // The system Gothic where it is installed; otherwise Linux Japanese Gothics whose
    // half-width glyphs are half an em. The proportional ones (IPAPGothic, VL PGothic,
    // Noto Sans CJK JP) draw digits wider and would cut the last digit of a date, so
    // they are not listed. The families after the first one installed draw what it
    // lacks, in order: IPA Gothic has no character beyond the Basic Multilingual Plane,
    // so a UTF-8 log's 𠮷 comes from Noto Sans Mono CJK JP, which the package
    // recommends (fonts-noto-cjk).
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("TakaoGothic"),
                      QStringLiteral("VL Gothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace fonts
