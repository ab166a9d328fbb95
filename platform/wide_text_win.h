#pragma once

// Text across the Windows API: the program's UTF-8 as the UTF-16 of the system's wide calls and back.
// Only wide calls are made, so no name or text ever goes through a code page.

#include "text/utf16.h"

#include <string>
#include <string_view>

namespace platform {

inline std::wstring widen(std::string_view utf8) {
    const std::u16string units = text::utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string narrow(std::wstring_view wide) {
    return text::utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

} // namespace platform
