/*
 * Trims blanks, Chinese ones included, from both ends of a view, and folds full-width ASCII forms
 * to plain ASCII. trimBlanks returns a view into the caller's text, not a copy.
 */
#include "text/blanks.h"

#include "text/utf8.h"

#include <algorithm>
#include <array>

namespace text {
namespace {

// Entries are matched as whole byte sequences, so the three-byte U+3000 and the two-byte U+00A0
// come off as units.
constexpr std::array<std::string_view, 8> kBlanks{" ", "\t", "\r", "\n", "\v", "\f", "\u3000", "\u00a0"};

std::size_t leadingBlank(std::string_view text) {
    for (const std::string_view blank : kBlanks)
        if (text.starts_with(blank))
            return blank.size();
    return 0;
}

std::size_t trailingBlank(std::string_view text) {
    for (const std::string_view blank : kBlanks)
        if (text.ends_with(blank))
            return blank.size();
    return 0;
}

} // namespace

std::string_view trimBlanks(std::string_view text) {
    // Blanks may repeat and mix, so each pass strips one and the loop goes on until none is left.
    while (const std::size_t length = leadingBlank(text))
        text.remove_prefix(length);
    while (const std::size_t length = trailingBlank(text))
        text.remove_suffix(length);
    return text;
}

std::string foldFullWidth(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    forEachCharacter(
        text,
        [&folded](char32_t code, std::string_view bytes) {
            // U+FF01 to U+FF5E lie at a fixed offset from ASCII 0x21 to 0x7E; for example, U+FF21
            // becomes 0x41, "A".
            if (code >= 0xFF01 && code <= 0xFF5E)
                folded.push_back(static_cast<char>(code - 0xFF01 + 0x21));
            else if (code == 0x3000)
                folded.push_back(' ');
            else
                folded += bytes;
        },
        [&folded](char byte) { folded.push_back(byte); });
    // Bytes that form no character were copied through one by one by the second callback.
    return folded;
}

} // namespace text
