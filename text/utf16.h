#pragma once

// UTF-16 as sequences of 16-bit units (Windows' wide strings, script engines' strings) beside the
// UTF-8 that all text of this program is.

#include <string>
#include <string_view>

namespace text {

/// Appends `code` as one or two UTF-16 units (surrogates and values past U+10FFFF as U+FFFD).
void appendUtf16(std::u16string& out, char32_t code);

/// UTF-8 to UTF-16; each byte that does not start a well-formed sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

/// UTF-16 to UTF-8; a surrogate that is not part of a pair becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);

} // namespace text
