#pragma once

// Paths and the UTF-8 text of this program. A path made from a plain std::string reads it in the
// system's narrow encoding, which on Windows is the ANSI code page and cannot name every file; these
// go through char8_t, so a name means the same everywhere (on Linux its bytes stay as they are).

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// The path a UTF-8 name names.
inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

/// The path's name in UTF-8: for messages, and for libraries that take names in UTF-8.
inline std::string utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace platform
