#pragma once

// Which file a file replacement replaces, the same on every system.

#include "platform/files.h"

#include <expected>
#include <filesystem>

namespace platform {

struct FileTarget {
    std::filesystem::path file;   // with every symbolic link followed
    std::filesystem::path folder; // where it is: "." for a bare name
    std::filesystem::path name;
};

/// The file that replacing `given` replaces. Refused as Stopped once the writes are abandoned, and as
/// NotAFile (EISDIR) when it names no file in a folder ("." or "..").
std::expected<FileTarget, FileError> replaceableFile(const std::filesystem::path& given);

/// `path` with every symbolic link followed; it need not exist. Each system's (replacement_calls_*.cpp).
std::expected<std::filesystem::path, FileError> followLinks(const std::filesystem::path& path);

} // namespace platform
