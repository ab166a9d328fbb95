/*
 * Reads UTF-16LE bytes as UTF-8 text through the shared converter.
 */
#include "text/decode_utf16.h"

#include "text/conversion.h"

namespace text {

std::string DecodeUtf16(std::string_view bytes) {
    return ConvertCharset(bytes, "UTF-16LE", "UTF-8");
}

} // namespace text
