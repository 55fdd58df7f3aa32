/*
 * Splits one line of comma text into fields in a single pass, stepping by whole characters when
 * the text is Shift-JIS.
 */
#include "platform/grid/CommaText.h"

#include "platform/text/Cp932.h"

// The text a,"b,""c""", gives three fields: a, then b,"c" and an empty one, since a trailing comma
// opens a last field.
std::vector<std::string> CommaFields(std::string_view text, TextEncoding encoding) {
    const bool sjis = encoding == TextEncoding::Cp932;
    std::vector<std::string> fields;
    size_t i = 0;
    const size_t n = text.size();
    if (n == 0)
        return fields;
    for (;;) {
        std::string field;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                const size_t len = sjis ? cp932::CharLength(text, i) : 1;
                field.append(text.substr(i, len));
                i += len;
            }
        }
        // Text between a closing quote and the next comma joins the field, so "a"b reads as ab.
        const size_t comma = sjis ? cp932::FindChar(text, ',', i) : text.find(',', i);
        const size_t end = comma == std::string_view::npos ? n : comma;
        field.append(text.substr(i, end - i));
        fields.push_back(std::move(field));
        if (comma == std::string_view::npos)
            return fields;
        i = comma + 1;
    }
}
