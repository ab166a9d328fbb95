#include "platform/hidden_temporaries_win.h"

#include "platform/hidden_names.h"
#include "platform/system_error_win.h"
#include "platform/wide_text_win.h"

#include <optional>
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

std::wstring markerOf(const std::wstring& aside) {
    return aside + std::wstring(kDisplacedSuffix);
}

// The name a marker holds, when it is one that a folder can have.
std::optional<std::wstring> displacedFrom(HANDLE marker) {
    wchar_t buffer[MAX_PATH + 1];
    DWORD got = 0;
    if (!ReadFile(marker, buffer, sizeof buffer, &got, nullptr) || got == 0 || got % sizeof(wchar_t) != 0 ||
        got > MAX_PATH * sizeof(wchar_t))
        return std::nullopt;
    const std::wstring name(buffer, got / sizeof(wchar_t));
    if (name == L"." || name == L".." ||
        name.find_first_of(std::wstring_view(L"\\/:\0", 4)) != std::wstring::npos)
        return std::nullopt;
    return name;
}

// Opens `path` for removal, unless anyone else has it open (a running write holds its own).
Handle openAlone(const std::wstring& path, DWORD access, DWORD flags) {
    return Handle(CreateFileW(path.c_str(), DELETE | access, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | flags, nullptr));
}

void removeOnClose(const Handle& opened) {
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(opened.get(), FileDispositionInfo, &remove, sizeof remove);
}

// Removes the files of the folder at `path`, open as `opened` and by no one else, and then the folder.
void removeFolderOpenedAlone(const std::wstring& path, const Handle& opened) {
    // Listed through the exclusive handle itself: no one can claim the folder meanwhile.
    for (const FolderEntry& inner : entriesThrough(opened.get()))
        if (!(inner.attributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((path + L"\\" + inner.name).c_str());
    // The folder goes as it is closed, unless a subfolder keeps it.
    removeOnClose(opened);
}

// A marker whose folder is gone: a killed run left it after its folder went, or before one stepped aside.
void removeStaleMarker(const std::wstring& marker) {
    const std::wstring aside = marker.substr(0, marker.size() - kDisplacedSuffix.size());
    if (GetFileAttributesW(aside.c_str()) != INVALID_FILE_ATTRIBUTES || !isMissing(GetLastError()))
        return; // the folder's own turn decides
    openAlone(marker, 0, FILE_FLAG_DELETE_ON_CLOSE);
}

// A leftover hidden folder at `path`, open as `opened` and by no one else. One that stepped aside goes back
// to its own name while nothing has that name (a run was killed before the new folder took it): it is the
// only copy of the old set.
void removeLeftoverFolder(const std::wstring& parent, const std::wstring& path, Handle opened) {
    const Handle mark = openAlone(markerOf(path), GENERIC_READ, 0);
    if (!mark.valid()) {
        if (!isMissing(GetLastError()))
            return; // its run still holds it
        removeFolderOpenedAlone(path, opened);
        return;
    }
    const std::optional<std::wstring> from = displacedFrom(mark.get());
    if (!from)
        return; // not a marker this program wrote: the folder may be someone's only copy, so it stays
    const std::wstring home = parent + L"\\" + *from;
    if (GetFileAttributesW(home.c_str()) == INVALID_FILE_ATTRIBUTES && isMissing(GetLastError())) {
        opened.close();
        if (!MoveFileExW(path.c_str(), home.c_str(), MOVEFILE_WRITE_THROUGH))
            return;
    } else {
        removeFolderOpenedAlone(path, opened);
    }
    removeOnClose(mark);
}

} // namespace

std::expected<std::vector<FolderEntry>, int> folderEntries(const std::wstring& path) {
    const Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid())
        return std::unexpected(lastErrorAsErrno());
    return entriesThrough(folder.get());
}

std::vector<FolderEntry> folderEntries(HANDLE folder) {
    return entriesThrough(folder);
}

std::expected<Handle, int> claimFolder(const std::wstring& path) {
    // Listing is an access that an exclusive opening must share; deleting is left out, so that anyone
    // may still list the folder, move it or remove files from it.
    Handle folder(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr));
    if (!folder.valid())
        return std::unexpected(lastErrorAsErrno());
    return folder;
}

void removeFolderOfFiles(const std::wstring& path) {
    for (const FolderEntry& entry : folderEntries(path).value_or(std::vector<FolderEntry>{}))
        if (!(entry.attributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((path + L"\\" + entry.name).c_str());
    RemoveDirectoryW(path.c_str());
}

std::expected<Handle, int> markDisplaced(const std::wstring& aside, const std::wstring& from) {
    const std::wstring marker = markerOf(aside);
    // Shared for deletion, so that its run can remove it by name; opened by no sweep while it is held.
    Handle made(CreateFileW(marker.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!made.valid())
        return std::unexpected(lastErrorAsErrno());
    // On disk before the folder steps aside, so no crash can leave the folder unmarked.
    const DWORD size = static_cast<DWORD>(from.size() * sizeof(wchar_t));
    DWORD put = 0;
    if (!WriteFile(made.get(), from.data(), size, &put, nullptr) || !FlushFileBuffers(made.get())) {
        const int error = lastErrorAsErrno();
        removeOnClose(made);
        return std::unexpected(error);
    }
    if (put != size) {
        removeOnClose(made);
        return std::unexpected(EIO);
    }
    return made;
}

void unmarkDisplaced(const std::wstring& aside) {
    DeleteFileW(markerOf(aside).c_str());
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
        if (!isFolder && entry.name.ends_with(kDisplacedSuffix)) {
            removeStaleMarker(path);
            continue;
        }
        // Opened exclusively or not at all: a running write holds it open.
        Handle opened = openAlone(path, isFolder ? FILE_LIST_DIRECTORY : 0,
                                  isFolder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_FLAG_DELETE_ON_CLOSE);
        if (opened.valid() && isFolder)
            removeLeftoverFolder(folder, path, std::move(opened));
        // A file goes as it is closed.
    }
}

} // namespace platform::hidden
