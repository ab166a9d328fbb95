#include "platform/documents_directory.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

namespace platform {

std::filesystem::path documentsDirectory() {
    // The known folder, as Qt asks for it (without checking that it exists).
    PWSTR path = nullptr;
    std::filesystem::path documents;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        documents = path;
    CoTaskMemFree(path);
    if (documents.empty())
        if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile)
            documents = std::filesystem::path(profile) / L"Documents";
    return documents;
}

} // namespace platform
