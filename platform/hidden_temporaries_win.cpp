#include "platform/hidden_temporaries_win.h"

#include "platform/hidden_names.h"
#include "platform/system_error_win.h"
#include "platform/wide_text_win.h"

#include <vector>

namespace platform::hidden {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The entries of the folder open as `folder`.
std::vector<FolderEntry> entriesThrough(HANDLE folder) {
    std::vector<FolderEntry> entries;
    alignas(8) unsigned char buffer[16 * 1024];
    for (FILE_INFO_BY_HANDLE_CLASS kind = FileFullDirectoryRestartInfo;
         GetFileInformationByHandleEx(folder, kind, buffer, sizeof buffer); kind = FileFullDirectoryInfo) {
        for (std::size_t at = 0;;) {
            const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + at);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                entries.push_back({std::move(name), entry->FileAttributes});
            if (entry->NextEntryOffset == 0)
                break;
            at += entry->NextEntryOffset;
        }
    }
    return entries;
}

} // namespace

std::expected<std::vector<FolderEntry>, int> folderEntries(const std::wstring& path) {
    const Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid())
        return std::unexpected(lastErrorAsErrno());
    return entriesThrough(folder.get());
}

std::vector<FolderEntry> folderEntries(const Handle& folder) {
    return entriesThrough(folder.get());
}

std::optional<Handle> claimFolder(const std::wstring& path) {
    // Listing is an access that an exclusive opening must share; deleting is left out, so that anyone
    // may still list the folder, move it or remove files from it.
    Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr));
    if (!folder.valid())
        return std::nullopt;
    return folder;
}

void removeFolderOfFiles(const std::wstring& path) {
    for (const FolderEntry& entry : folderEntries(path).value_or(std::vector<FolderEntry>{}))
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((path + L"\\" + entry.name).c_str());
    RemoveDirectoryW(path.c_str());
}

void removeAbandoned(const std::wstring& folder) {
    const std::wstring prefix = widen(kPrefix);
    for (const FolderEntry& entry : folderEntries(folder).value_or(std::vector<FolderEntry>{})) {
        if (!entry.name.starts_with(prefix))
            continue;
        // A link under such a name is not ours, whatever it leads to.
        if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue;
        const std::wstring path = folder + L"\\" + entry.name;
        const bool isFolder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
        // Opened exclusively or not at all: a running write holds it open.
        Handle opened(CreateFileW(path.c_str(), DELETE | (isFolder ? FILE_LIST_DIRECTORY : 0), 0, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT |
                                      (isFolder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_FLAG_DELETE_ON_CLOSE),
                                  nullptr));
        if (!opened.valid() || !isFolder)
            continue; // a file goes as it is closed
        // Listed through the exclusive handle itself: no one can claim the folder meanwhile.
        for (const FolderEntry& inner : entriesThrough(opened.get()))
            if (!(inner.attributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((path + L"\\" + inner.name).c_str());
        // The folder goes as it is closed, unless a subfolder keeps it.
        FILE_DISPOSITION_INFO remove{TRUE};
        SetFileInformationByHandle(opened.get(), FileDispositionInfo, &remove, sizeof remove);
    }
}

} // namespace platform::hidden
