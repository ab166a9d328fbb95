#include "platform/documents_directory.h"
#include "platform/handle_win.h"
#include "platform/hidden_names.h"
#include "platform/run_directory_sources.h"
#include "platform/wide_text_win.h"

#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::filesystem::path programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Whether the user may make files in `directory`: access lists decide that on Windows, and only making
// one tells (a folder's read-only attribute means nothing). The probe is removed as it is closed.
bool canMakeFilesIn(const std::filesystem::path& directory) {
    const std::wstring probe = (directory / widen(hidden::freshName())).wstring();
    const Handle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return file.valid();
}

} // namespace

// The installer leaves its marker beside the program it installs; an unpacked zip has none.
bool isInstalledProgramDirectory(const std::filesystem::path& directory) {
    const DWORD attributes = GetFileAttributesW((directory / widen(VARROW_INSTALL_MARKER)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

RunDirectorySources gatherRunDirectorySources() {
    RunDirectorySources sources;
    // Read wide: the folder's name may hold any character.
    if (const wchar_t* overridden = _wgetenv(L"VARROW_RUN_DIR"); overridden && *overridden)
        sources.overridden = overridden;
    const std::filesystem::path program = programPath();
    if (!program.empty()) {
        const std::filesystem::path directory = program.parent_path();
        // A folder under Program Files, or on a read-only medium, is not writable for the user; an
        // installed copy's folder is hidden among the user's program files, not a place to find outputs.
        if (canMakeFilesIn(directory) && !isInstalledProgramDirectory(directory))
            sources.programDirectory = directory;
    }
    sources.documentsDirectory = documentsDirectory();
    return sources;
}

} // namespace platform
