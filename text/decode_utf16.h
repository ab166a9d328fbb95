#pragma once

// UTF-16LE bytes read as text. No tool calls this any more; it is a library of its own so the program
// does not carry it.

#include <string>
#include <string_view>

namespace text {

/// Decodes UTF-16LE bytes into UTF-8 text; invalid units and an odd last byte become U+FFFD.
std::string DecodeUtf16(std::string_view bytes);

} // namespace text
