/*
 * Finds the file that a replacement of `given` will overwrite. It refuses once writes are
 * abandoned, follows symbolic links, refuses a last component that names no file, and splits the
 * result into folder and name.
 */
#include "platform/file_target.h"

#include "platform/temporary_slots.h"

#include <cerrno>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

std::expected<FileTarget, FileError> replaceableFile(const fs::path& given) {
    if (writesAbandoned())
        return std::unexpected(FileError{FileError::Kind::Stopped, 0});
    auto followed = followLinks(given);
    if (!followed)
        return std::unexpected(followed.error());
    FileTarget target;
    target.file = std::move(*followed);
    target.name = target.file.filename();
    // A path such as "dir/" has an empty filename, so it is refused along with "." and "..".
    if (target.name.empty() || target.name == "." || target.name == "..")
        return std::unexpected(FileError{FileError::Kind::NotAFile, EISDIR});
    // A bare name such as "notes.txt" has no parent path, so its folder becomes "." rather than an
    // empty path.
    target.folder = target.file.has_parent_path() ? target.file.parent_path() : fs::path(".");
    return target;
}

} // namespace platform
