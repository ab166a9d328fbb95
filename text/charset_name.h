#pragma once

// The names callers give character sets, reduced to one spelling for the converter of the system.

#include <string>
#include <string_view>

namespace text {

/// "unicode" and "UTF-16" become "UTF-16LE"; "GBK", "GB2312", "CP936" and "936" become "CP936"; "UTF8"
/// becomes "UTF-8"; any other name is upper-cased.
std::string canonicalCharsetName(std::string_view name);

/// True for a canonical name of a Unicode encoding (UTF-*, UCS-*), whose leading byte-order mark is
/// dropped when read.
bool isUnicodeCharset(std::string_view canonicalName);

} // namespace text
