#pragma once

#include <string>
#include <string_view>

namespace text {

/// Whether a URL may carry `c` as it is: visible ASCII but for the characters that must be escaped
/// ("<>\^`{|} and the double quote). Blanks, control bytes and every byte of a non-ASCII character are
/// not.
bool isUrlCharacter(char c);

/// A base URL for `hostOrUrl`: a value with a scheme ("http://127.0.0.1:8080") is taken as it is, a
/// bare host gets `defaultScheme`; trailing slashes are dropped, so a path can be appended.
std::string baseUrl(std::string_view hostOrUrl, std::string_view defaultScheme);

} // namespace text
