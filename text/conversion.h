#pragma once

// The text helpers the tools share (ConvertCharset, SplitText, TextBetween, TextBefore, ...). Text is
// UTF-8; other character sets appear only at the edges, through ConvertCharset. Positions count
// characters from 1, and no search ever matches inside a character. Case-insensitive comparison folds
// ASCII letters only.

#include <string>
#include <string_view>
#include <vector>

namespace text {

/// Converts `bytes` from `source` to `target` (empty names mean "UTF-8" and "GBK") by the policy of
/// convertCharset (text/charset.h); an unknown character set gives "".
std::string ConvertCharset(std::string_view bytes, std::string_view source = "UTF-8",
                           std::string_view target = "GBK");

/// Decodes "\uXXXX", "%uXXXX", "%XX" and string-literal backslash escapes without running anything;
/// malformed escapes stay as they are, line ends are kept.
std::string UnescapeText(std::string_view text);

/// Splits at every `separator`: empty pieces between separators count, a final empty piece is
/// dropped, an empty text gives no pieces (an empty separator gives the whole text as one piece).
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

/// The text between `startMarker` and the next `endMarker`, searched from `startPosition`; "#引号" in a
/// marker stands for a double quote; "" when either marker is missing.
std::string TextBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker,
                        int startPosition = 1, bool caseSensitive = false);

/// The text before the first `marker` found from `startPosition` (below 1 counts as 1); "" when absent.
std::string TextBefore(std::string_view text, std::string_view marker, int startPosition = 1,
                       bool caseInsensitive = false);

/// The part of a header line before its first ":", trimmed; "" when the line has no ":".
std::string HeaderName(std::string_view line);

/// The part of a header line after its first ":", trimmed; "" when the line has no ":".
std::string HeaderValue(std::string_view line);

} // namespace text
