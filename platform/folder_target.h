#pragma once

// Which folder a folder replacement replaces, the same on every system.

#include "platform/folder_replacement.h"

#include <expected>
#include <filesystem>

namespace platform {

/// Reports `kind` for `path` with the system error number `error` (0 when none applies).
std::unexpected<FolderError> folderFailure(FolderError::Kind kind, const std::filesystem::path& path,
                                           int error);

/// The target with every symbolic link on its way followed, in a folder that exists (made when missing).
std::expected<std::filesystem::path, FolderError> resolvedFolderTarget(const std::filesystem::path& given);

/// Whether `target` is the working directory or a folder above it: replacing it would leave the shell
/// that started us in a removed folder.
bool holdsWorkingDirectory(const std::filesystem::path& target);

/// The folder that replacing `given` replaces (resolvedFolderTarget); refused as HoldsWorkingDirectory
/// when it holds the working directory.
std::expected<std::filesystem::path, FolderError> replaceableFolder(const std::filesystem::path& given);

/// Whether `name` can name a file of the new set: one name, in the folder itself.
bool isPlainFileName(const std::filesystem::path& name);

/// Whether commit carries the old folder's entry at `path` into the new folder: not when the new set has
/// a file of its name (`named`), which may replace only a file or a link; a folder of the user's own
/// cannot go along.
std::expected<bool, FolderError> carriesOver(const std::filesystem::path& path, bool named, bool isFileOrLink,
                                             bool isFolder);

/// What a test asked to happen at `step` (setReplacementFaultForTests): to go on, or the system error
/// number the step fails with.
std::expected<void, int> injectedReplacementFault(ReplacementStep step);

/// Runs one step's system call, unless a test makes that step fail: then that step's error number.
template <class Call> auto runStep(ReplacementStep step, Call call) -> decltype(call()) {
    if (auto fault = injectedReplacementFault(step); !fault)
        return std::unexpected(fault.error());
    return call();
}

} // namespace platform
