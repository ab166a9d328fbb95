#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

/// The folder in the user's documents folder that takes the outputs when the program's own folder
/// cannot.
inline constexpr std::string_view kDocumentsOutputFolderName = "Varrow电商综合工具箱";

/// What decides the run directory. Each operating system gathers these; one rule chooses.
struct RunDirectorySources {
    std::filesystem::path overridden; ///< VARROW_RUN_DIR, empty when unset or empty
    /// The folder that holds the program, when outputs may go there: it is known, writable, and not the
    /// folder a system-wide install puts the program in.
    std::optional<std::filesystem::path> programDirectory;
    std::filesystem::path documentsDirectory;
};

/// The rule: the override, else the program's own folder (a portable copy), else
/// kDocumentsOutputFolderName in the documents folder.
std::filesystem::path chooseRunDirectory(const RunDirectorySources& sources);

/// Where the outputs (workbook, channel pictures, step file) go; nothing is created.
std::filesystem::path runDirectoryLocation();

/// Why the run directory could not be made ready: the folder, and the system's error number.
struct RunDirectoryError {
    std::filesystem::path folder;
    int systemError = 0;
};

/// The folder at `location`, created with its parents when missing.
std::expected<std::filesystem::path, RunDirectoryError>
prepareRunDirectory(const std::filesystem::path& location);

/// The run directory, ready for outputs: runDirectoryLocation(), created on first use.
std::expected<std::filesystem::path, RunDirectoryError> runDirectory();

} // namespace platform
