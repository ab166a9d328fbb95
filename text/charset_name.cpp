/*
 * Maps the spellings callers give a character set to one upper-case name, and tells which
 * canonical names are Unicode encodings.
 */
#include "text/charset_name.h"

#include "text/ascii.h"

namespace text {

std::string canonicalCharsetName(std::string_view name) {
    std::string upper = asciiUpper(name);
    // Comparison follows upper-casing, so "unicode" also matches here.
    if (upper == "UNICODE" || upper == "UTF-16")
        return "UTF-16LE";
    if (upper == "GBK" || upper == "GB2312" || upper == "CP936" || upper == "936")
        return "CP936";
    if (upper == "UTF8")
        return "UTF-8";
    return upper;
}

bool isUnicodeCharset(std::string_view canonicalName) {
    return canonicalName.starts_with("UTF-") || canonicalName.starts_with("UCS-");
}

} // namespace text
