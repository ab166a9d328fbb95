#pragma once

// Blanks as users type and paste them, Chinese input included.

#include <string>
#include <string_view>

namespace text {

/// `text` without the blanks at both ends: ASCII white space (space, tab, CR, LF, VT, FF), the
/// ideographic space U+3000 and the no-break space U+00A0.
std::string_view trimBlanks(std::string_view text);

/// `text` with each full-width form (U+FF01 to U+FF5E) as its ASCII character and U+3000 as a space;
/// everything else, broken bytes included, stays as it is.
std::string foldFullWidth(std::string_view text);

} // namespace text
