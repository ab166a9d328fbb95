#pragma once

// How the Win32 file reader and writer report a failed step.

#include "platform/files.h"
#include "platform/system_error_win.h"

#include <expected>

namespace platform {

/// `kind` with the errno value of the call that just failed (or the one given).
inline std::unexpected<FileError> fileFailure(FileError::Kind kind, int error = lastErrorAsErrno()) {
    return std::unexpected(FileError{kind, error});
}

} // namespace platform
