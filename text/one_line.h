#pragma once

// A name the user gave (a file name, an ID, a word of the command line) as it is shown inside one line
// of a message: nothing in it may end the line, start another or turn the rest of it around.

#include <string>
#include <string_view>

namespace text {

/// `text` (UTF-8) with every character that would break or reorder the line written as an escape: tab,
/// line feed and carriage return as \t, \n, \r; other control characters as \xHH (C0 and DEL) or \uHHHH
/// (C1); the line and paragraph separators and the direction controls as \uHHHH; and each byte that is
/// not UTF-8 as \xHH. Everything else, backslashes included, stays as it is.
std::string oneLine(std::string_view text);

} // namespace text
