#pragma once

// Searching UTF-8 text: a match always starts and ends on character boundaries, and case-insensitive
// searches fold ASCII letters only.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

/// The first occurrence of `marker` at or after byte `from` that starts and ends on character
/// boundaries; npos when there is none or `marker` is empty.
std::size_t findText(std::string_view text, std::string_view marker, std::size_t from, bool ignoreCase);

/// True when `haystack` contains `needle`, ASCII letters compared without case.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

/// Every `from` replaced by `to`, left to right (an empty `from` changes nothing).
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase = false);

} // namespace text
