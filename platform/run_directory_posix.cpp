#include "platform/documents_directory.h"
#include "platform/run_directory_sources.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace platform {

bool isInstalledProgramDirectory(const std::filesystem::path& directory) {
    std::error_code ignored;
    return std::filesystem::equivalent(directory, std::filesystem::path(VARROW_INSTALLED_PROGRAM_DIR),
                                       ignored);
}

RunDirectorySources gatherRunDirectorySources() {
    RunDirectorySources sources;
    if (const char* overridden = std::getenv("VARROW_RUN_DIR"); overridden && *overridden)
        sources.overridden = overridden;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path directory = program.parent_path();
        // access() asks with the user's own rights, so a folder under /usr or on a read-only medium
        // counts as not writable.
        if (::access(directory.c_str(), W_OK | X_OK) == 0 && !isInstalledProgramDirectory(directory))
            sources.programDirectory = directory;
    }
    sources.documentsDirectory = documentsDirectory();
    return sources;
}

} // namespace platform
