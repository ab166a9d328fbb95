#pragma once

// ASCII case folding: only the letters A-Z and a-z change, so byte positions stay the same and no byte
// of a multi-byte UTF-8 character is ever touched.

#include <string>
#include <string_view>

namespace text {

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `text` with ASCII letters lowered.
std::string asciiLower(std::string_view text);

/// `text` with ASCII letters raised.
std::string asciiUpper(std::string_view text);

/// True when the two texts are equal but for the case of ASCII letters.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

/// True when `text` starts with `prefix`, ASCII letters compared without case.
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

} // namespace text
