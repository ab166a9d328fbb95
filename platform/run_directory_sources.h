#pragma once

#include "platform/run_directory.h"

#include <filesystem>

namespace platform {

/// What the run-directory rule decides from, as this operating system tells it.
RunDirectorySources gatherRunDirectorySources();

/// Whether `directory` is where a system-wide install puts the program (fixed when the program is
/// configured). Outputs never go there, even for a user who could write there.
bool isInstalledProgramDirectory(const std::filesystem::path& directory);

} // namespace platform
