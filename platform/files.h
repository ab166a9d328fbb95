#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// Why a file could not be read or written: the step that failed and the system's error number. It
/// always concerns the file the caller named (a temporary beside it is never the user's business).
struct FileError {
    enum class Kind {
        CannotOpen,    ///< the file cannot be opened for reading
        CannotRead,    ///< reading it failed part-way
        NotAFile,      ///< the name belongs to a folder, a device, a pipe or the like: left as it is
        CannotCreate,  ///< no new file can be made in the file's folder
        CannotWrite,   ///< writing or flushing the new content failed (a full disk, say)
        CannotReplace, ///< the finished content could not take the file's name
        ReadOnly,      ///< the file's owner may not write it: left as it is, whoever runs the program
        Stopped,       ///< the program is ending: the write was abandoned and the file left as it was
    };
    Kind kind = Kind::CannotWrite;
    int systemError = 0; ///< errno of the failing call (EISDIR for a folder that is NotAFile)

    bool operator==(const FileError&) const = default;
};

/// Reads a whole regular file (see FileReader: anything else is refused without blocking).
std::expected<std::string, FileError> readWholeFile(const std::filesystem::path& path);

/// Gives `path` the content `bytes` through a FileReplacement: `path` holds either its old content or
/// all of the new one, never a part, and nothing else is left behind.
std::expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace platform
