/*
 * Applies the header's per-character ASCII case folds to whole strings, and compares strings
 * without ASCII case. The results keep the input's length, so offsets found in a folded copy hold
 * for the original.
 */
#include "text/ascii.h"

#include <algorithm>

namespace text {

std::string asciiLower(std::string_view text) {
    std::string lowered(text);
    std::ranges::transform(lowered, lowered.begin(), lowerAscii);
    return lowered;
}

std::string asciiUpper(std::string_view text) {
    std::string raised(text);
    std::ranges::transform(raised, raised.begin(), upperAscii);
    return raised;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Texts of different lengths compare unequal, and non-letter bytes must match exactly.
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

} // namespace text
