#pragma once

// The one converter between character sets (iconv underneath, or on Windows the system's code pages),
// with one replacement policy.

#include <optional>
#include <string>
#include <string_view>

namespace text {

/// Converts `bytes` from the character set `source` to `target`. Names are taken as the systems these
/// texts come from use them: "unicode" and "UTF-16" mean UTF-16LE, "GB2312", "GBK" and "936" the code
/// page 936 superset; case does not matter. The policy: each unit that cannot be read becomes U+FFFD
/// (a bad unit of a fixed-width set is skipped whole, so the next one is read in step), each character
/// the target cannot hold becomes "?", a byte-order mark at the start of Unicode input is dropped.
/// nullopt when either set is unknown here.
std::optional<std::string> convertCharset(std::string_view bytes, std::string_view source,
                                          std::string_view target);

} // namespace text
