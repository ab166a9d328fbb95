/*
 * Walks the text with forEachCharacter. Decoded characters are copied as their own bytes or, when
 * breaksTheLine picks them, replaced by escaped. Bytes that do not decode reach the second
 * callback and become \xHH.
 */
#include "text/one_line.h"

#include "text/utf8.h"

#include <cstdio>

namespace text {
namespace {

bool breaksTheLine(char32_t code) {
    // Covers C0 and DEL/C1, the line and paragraph separators, and the direction marks,
    // embeddings, overrides and isolates.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x200E && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

std::string escaped(char32_t code) {
    switch (code) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default:
        break;
    }
    char buffer[8];
    if (code < 0x80)
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(code));
    else
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(code));
    return buffer;
}

} // namespace

std::string oneLine(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    forEachCharacter(
        text,
        [&](char32_t code, std::string_view bytes) {
            if (breaksTheLine(code))
                shown += escaped(code);
            else
                shown += bytes;
        },
        [&](char byte) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(byte)));
            shown += buffer;
        });
    return shown;
}

} // namespace text
