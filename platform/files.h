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
        CannotCreate,  ///< no new file can be made in the file's folder
        CannotWrite,   ///< writing or flushing the new content failed (a full disk, say)
        CannotReplace, ///< the finished content could not take the file's name
    };
    Kind kind = Kind::CannotWrite;
    int systemError = 0; ///< errno of the failing call
};

/// Reads a whole file.
std::expected<std::string, FileError> readWholeFile(const std::filesystem::path& path);

/// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so `path` holds either
/// its old content or all of the new one, never a part.
std::expected<void, FileError> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

/// A fresh temporary path beside `path` (same directory, so a rename over `path` is atomic), with a
/// random suffix.
std::filesystem::path temporaryPathBeside(const std::filesystem::path& path);

/// The first half of writeFileAtomically, for replacing several files together: writes `bytes` into a
/// new temporary file beside `path`, flushed to disk, and returns its name.
std::expected<std::filesystem::path, FileError> writeTemporaryBeside(const std::filesystem::path& path,
                                                                     std::string_view bytes);

/// The second half: renames a finished temporary over `path`; on failure the temporary is removed.
std::expected<void, FileError> putInPlace(const std::filesystem::path& temporary,
                                          const std::filesystem::path& path);

} // namespace platform
