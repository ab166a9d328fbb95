#pragma once

// Which folder a folder replacement replaces, the same on every system.

#include "platform/folder_replacement.h"

#include <expected>
#include <filesystem>

namespace platform {

/// The target with every symbolic link on its way followed, in a folder that exists (made when missing).
std::expected<std::filesystem::path, FolderError> resolvedFolderTarget(const std::filesystem::path& given);

/// Whether `target` is the working directory or a folder above it: replacing it would leave the shell
/// that started us in a removed folder.
bool holdsWorkingDirectory(const std::filesystem::path& target);

/// What a test asked to happen at `step` (setReplacementFaultForTests): 0 to go on, else the system
/// error number the step fails with.
int injectedReplacementFault(ReplacementStep step);

} // namespace platform
