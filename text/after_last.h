#pragma once

// Searching from the end of UTF-8 text, as text/search.h does from the start. No tool calls these any
// more; they are a library of their own so the program does not carry them.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// The last occurrence of `marker` that starts and ends on character boundaries; npos when there is
/// none or `marker` is empty.
std::size_t findLastText(std::string_view text, std::string_view marker, bool ignoreCase);

/// Everything after the last `marker`; "" when absent.
std::string TextAfterLast(std::string_view text, std::string_view marker, bool caseInsensitive = false);

} // namespace text
