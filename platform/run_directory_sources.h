#pragma once

#include "platform/run_directory.h"

#include <filesystem>

namespace platform {

/// What the run-directory rule decides from, as this operating system tells it.
RunDirectorySources gatherRunDirectorySources();

/// Whether `directory` is where an install put the program: on Linux the folder fixed when the program is
/// configured, on Windows one where the installer left its marker. Outputs never go there, even for a
/// user who could write there.
bool isInstalledProgramDirectory(const std::filesystem::path& directory);

} // namespace platform
