// UnescapeText: a plain decoder in three passes that give the results a script engine would give
// for "unescape('<text>')", without ever handing the text to one. Anything that is not a complete
// escape is copied unchanged.
#include "text/conversion.h"

#include "text/utf16.h"

#include <string>

namespace text {
namespace {

int hexValue(char16_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The value of `count` hex digits at `at`, or -1 when they are not all there.
long hexAt(const std::u16string& units, std::size_t at, std::size_t count) {
    if (at + count > units.size())
        return -1;
    long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hexValue(units[at + i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

/// "\uXXXX" becomes "%uXXXX", so that the percent pass decodes it (also after an escaped backslash,
/// exactly as a textual replacement ahead of the script would).
void markUnicodeEscapes(std::u16string& units) {
    for (std::size_t i = 0; i + 1 < units.size(); ++i)
        if (units[i] == '\\' && units[i + 1] == 'u' && hexAt(units, i + 2, 4) >= 0)
            units[i] = '%';
}

/// The control character that a backslash and `letter` stand for (\b \f \n \r \t \v), or 0.
char16_t controlEscape(char16_t letter) {
    switch (letter) {
    case 'b':
        return u'\b';
    case 'f':
        return u'\f';
    case 'n':
        return u'\n';
    case 'r':
        return u'\r';
    case 't':
        return u'\t';
    case 'v':
        return u'\v';
    default:
        return 0;
    }
}

/// The backslash escapes of a single-quoted string literal.
std::u16string decodeLiteralEscapes(const std::u16string& units) {
    std::u16string out;
    out.reserve(units.size());
    std::size_t i = 0;
    while (i < units.size()) {
        if (units[i] != '\\' || i + 1 >= units.size()) {
            out.push_back(units[i++]);
            continue;
        }
        const char16_t next = units[i + 1];
        if (const char16_t control = controlEscape(next)) {
            out.push_back(control);
            i += 2;
            continue;
        }
        switch (next) {
        case 'x': {
            const long value = hexAt(units, i + 2, 2);
            if (value < 0) {
                out.push_back(units[i++]); // malformed: the backslash stays and so does the rest
                continue;
            }
            out.push_back(static_cast<char16_t>(value));
            i += 4;
            continue;
        }
        case 'u': // only a malformed one is left here
            out.push_back(units[i++]);
            continue;
        default:
            break;
        }
        if (next >= '0' && next <= '7') {
            // Legacy octal: up to three digits while the value stays below 256.
            unsigned value = 0;
            std::size_t k = i + 1;
            const std::size_t limit = next <= '3' ? 3 : 2;
            while (k < units.size() && k - (i + 1) < limit && units[k] >= '0' && units[k] <= '7')
                value = value * 8 + (units[k++] - '0');
            out.push_back(static_cast<char16_t>(value));
            i = k;
            continue;
        }
        out.push_back(next); // any other escaped character stands for itself: \' \" \\ \/ ...
        i += 2;
    }
    return out;
}

/// "%uXXXX" and "%XX" become the code units they name.
std::u16string decodePercentEscapes(const std::u16string& units) {
    std::u16string out;
    out.reserve(units.size());
    std::size_t i = 0;
    while (i < units.size()) {
        if (units[i] == '%') {
            if (i + 1 < units.size() && units[i + 1] == 'u') {
                if (const long value = hexAt(units, i + 2, 4); value >= 0) {
                    out.push_back(static_cast<char16_t>(value));
                    i += 6;
                    continue;
                }
            } else if (const long value = hexAt(units, i + 1, 2); value >= 0) {
                out.push_back(static_cast<char16_t>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(units[i++]);
    }
    return out;
}

} // namespace

std::string UnescapeText(std::string_view text) {
    // A lone CR at the very start is dropped, as this decoder always has; every other CR and LF stays.
    if (text.size() >= 1 && text[0] == '\r' && !(text.size() >= 2 && text[1] == '\n'))
        text.remove_prefix(1);
    std::u16string units = utf8ToUtf16(text);
    markUnicodeEscapes(units);
    return utf16ToUtf8(decodePercentEscapes(decodeLiteralEscapes(units)));
}

} // namespace text
