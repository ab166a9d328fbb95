/*
 * Converts between UTF-8 and UTF-16 without ever failing: utf8ToUtf16 walks the bytes with
 * forEachCharacter and encodes each decoded character with appendUtf16, and utf16ToUtf8 joins
 * surrogate pairs and hands each code point to appendUtf8, so anything unreadable becomes U+FFFD.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace text {

void appendUtf16(std::u16string& out, char32_t code) {
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = 0xFFFD;
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        // Worked example: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give the high
        // unit 0xD83D and its low ten bits 0x200 give the low unit 0xDE00.
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    forEachCharacter(
        text, [&out](char32_t code, std::string_view) { appendUtf16(out, code); },
        [&out](char) { out.push_back(0xFFFD); });
    return out;
}

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, unit); // a lone surrogate comes out as U+FFFD
        }
    }
    return out;
}

} // namespace text
