#pragma once

// How the POSIX file reader and writer report a failed step.

#include "platform/files.h"

#include <cerrno>
#include <expected>
#include <sys/stat.h>

namespace platform {

/// `kind` with the error number of the call that just failed (or the one given).
inline std::unexpected<FileError> fileFailure(FileError::Kind kind, int error = errno) {
    return std::unexpected(FileError{kind, error});
}

/// A name that is no regular file: EISDIR for a folder, so the user is told which it is.
inline std::unexpected<FileError> notAFile(const struct stat& status) {
    return fileFailure(FileError::Kind::NotAFile, S_ISDIR(status.st_mode) ? EISDIR : 0);
}

} // namespace platform
