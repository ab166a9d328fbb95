#pragma once

// The user's words for the errors of files and folders, shared by every tool and by both front ends, so
// the windows and the command line always say the same. A sentence names only the file or folder the
// user knows, and a system error number becomes a Chinese reason, never the system's English text.

#include "platform/files.h"
#include "platform/run_directory.h"

#include <filesystem>
#include <string>

namespace platform {

/// The reason a system error number stands for ("没有访问权限", "磁盘空间不足", ...); "" for 0, and
/// for a number without a reason of its own a general one that still gives the number.
std::string systemReason(int error);

/// `text` with the reason for `error` in brackets (when there is one) and a full stop.
std::string withReason(const std::string& text, int error);

/// A path as the user reads it in a message: in UTF-8, on one line whatever characters its name holds.
std::string shownPath(const std::filesystem::path& path);

/// A name (`shown` as the user reads it) that belongs to a folder, a device or a pipe: such a thing is
/// neither read nor replaced. `systemError` is EISDIR for a folder.
std::string notAFileText(const std::string& shown, int systemError);

/// A failed read or write of `file`.
std::string fileErrorText(const FileError& error, const std::filesystem::path& file);

/// An output folder (the run directory) that could not be made.
std::string runDirectoryErrorText(const RunDirectoryError& error);

} // namespace platform
