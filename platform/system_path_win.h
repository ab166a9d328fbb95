#pragma once

// Paths as the wide Windows calls take them.

#include <filesystem>
#include <string>

namespace platform {

/// `path` for a wide Windows call: backslashes, and beyond the system's classic length limit the
/// long-path form ("\\?\C:\...", made absolute first), so that a long folder name never stops a write.
std::wstring systemPath(const std::filesystem::path& path);

} // namespace platform
