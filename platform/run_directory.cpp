// The run-directory rule, the same on every operating system; what it decides from is gathered by each
// system's own source (run_directory_sources.h).
#include "platform/run_directory.h"

#include "platform/run_directory_sources.h"

namespace platform {

// Checked in a fixed order: an override wins even when the program's folder is writable, and an
// empty override counts as unset.
std::filesystem::path chooseRunDirectory(const RunDirectorySources& sources) {
    if (!sources.overridden.empty())
        return sources.overridden;
    if (sources.programDirectory)
        return *sources.programDirectory;
    // Built as a UTF-8 string so that the path reads the name's bytes as UTF-8 rather than in the
    // system's narrow code page.
    const std::u8string name(kDocumentsOutputFolderName.begin(), kDocumentsOutputFolderName.end());
    return sources.documentsDirectory / name;
}

std::filesystem::path runDirectoryLocation() {
    return chooseRunDirectory(gatherRunDirectorySources());
}

std::expected<std::filesystem::path, RunDirectoryError>
prepareRunDirectory(const std::filesystem::path& location) {
    std::error_code error;
    // Succeeds without error when the folder already exists.
    std::filesystem::create_directories(location, error);
    if (error)
        return std::unexpected(RunDirectoryError{location, error.value()});
    // Catches a location that exists but is not a folder; with no error from the check itself, the
    // result is ENOTDIR.
    if (!std::filesystem::is_directory(location, error))
        return std::unexpected(RunDirectoryError{
            location, error ? error.value() : static_cast<int>(std::errc::not_a_directory)});
    return location;
}

std::expected<std::filesystem::path, RunDirectoryError> runDirectory() {
    return prepareRunDirectory(runDirectoryLocation());
}

} // namespace platform
