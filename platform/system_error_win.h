#pragma once

// Windows' error codes as the errno values the rest of the program knows: every platform error carries
// an errno, and the front ends word each in Chinese (platform/file_messages).

namespace platform {

/// The errno value that says what the Windows error `code` says; EIO for one without a counterpart.
int errnoFromWindowsError(unsigned long code);

/// errnoFromWindowsError of the calling thread's last error.
int lastErrorAsErrno();

/// Whether the Windows error `code` says the name, or a folder on its way, is not there.
bool isMissing(unsigned long code);

} // namespace platform
