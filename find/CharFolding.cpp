#include "find/CharFolding.h"

#include <QChar>
#include <QString>

char16_t FoldChar(char16_t u, FindOptions options) {
    if (!options.matchWidth) {
        if (u == 0x3000) {
            u = u' ';
        } else if (u >= 0xFF01 && u <= 0xFF5D) {
            // Full-width ASCII. U+FF5E is left alone: the code page's 0x8160 decodes to
            // it, and there it is the wave dash of "10〜12", not a tilde.
            u = static_cast<char16_t>(u - 0xFEE0);
        } else if (u == 0xFF9E) {
            u = 0x309B; // ゛
        } else if (u == 0xFF9F) {
            u = 0x309C; // ゜
        } else if (u >= 0xFF61 && u <= 0xFF9D) {
            const QString wide = QString(QChar(u)).normalized(QString::NormalizationForm_KC);
            if (wide.size() == 1)
                u = wide.at(0).unicode();
        }
    }
    if (!options.matchCase)
        u = QChar(u).toLower().unicode();
    return u;
}
