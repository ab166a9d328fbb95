// The system calls of a replacement on Windows: names are reached by their paths, a running write claims
// its hidden temporaries by holding them open, and every move is written through to disk as it is made.
// Windows cannot exchange two names in one step, so a folder's old set always steps aside.
#include "platform/replacement_calls.h"

#include "platform/file_target.h"
#include "platform/handle_win.h"
#include "platform/hidden_temporaries_win.h"
#include "platform/system_error_win.h"
#include "platform/system_path_win.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using calls::Folder;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a replaced file keeps of its attributes; the rest are the system's to set.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE handleOf(const calls::Held& held) {
    return reinterpret_cast<HANDLE>(held.get());
}

calls::Held heldFrom(Handle handle) {
    return calls::Held(reinterpret_cast<std::intptr_t>(handle.release()));
}

std::wstring pathIn(const Folder& folder, const fs::path& name) {
    return systemPath(folder.path / name);
}

// The result of a call that says whether it worked and leaves the reason as the thread's last error.
std::expected<void, int> checked(BOOL worked) {
    if (!worked)
        return std::unexpected(lastErrorAsErrno());
    return {};
}

std::expected<calls::Held, int> opened(Handle handle) {
    if (!handle.valid())
        return std::unexpected(lastErrorAsErrno());
    return heldFrom(std::move(handle));
}

// Whether a folder is at `path`: ENOTDIR when something else is.
std::expected<void, int> folderAt(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::unexpected(lastErrorAsErrno());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::unexpected(ENOTDIR);
    return {};
}

// A device (NUL, CON, a serial port) answers to a file's name too.
bool isDevice(const std::wstring& path) {
    const Handle opened(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    return opened.valid() && GetFileType(opened.get()) != FILE_TYPE_DISK;
}

// Copies one part of a file's security descriptor; false, with the last error set, when it cannot be read
// or set.
bool copySecurity(const std::wstring& from, const std::wstring& to, SECURITY_INFORMATION part) {
    DWORD needed = 0;
    GetFileSecurityW(from.c_str(), part, nullptr, 0, &needed);
    if (needed == 0)
        return false;
    std::vector<unsigned char> descriptor(needed);
    return GetFileSecurityW(from.c_str(), part, descriptor.data(), needed, &needed) &&
           SetFileSecurityW(to.c_str(), part, descriptor.data());
}

} // namespace

// The system follows links when it opens a file, and says where it ended up; a link that leads nowhere is
// refused rather than replaced by a file of its own name.
std::expected<fs::path, FileError> followLinks(const fs::path& path) {
    const std::wstring name = systemPath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const Handle opened(
        CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.valid())
        return std::unexpected(FileError{FileError::Kind::CannotCreate, lastErrorAsErrno()});
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            opened.get(), final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return std::unexpected(FileError{FileError::Kind::CannotCreate, lastErrorAsErrno()});
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length);
    }
    // "\\?\C:\..." and "\\?\UNC\server\..." as a user writes them.
    if (final.starts_with(LR"(\\?\UNC\)"))
        final = LR"(\\)" + final.substr(8);
    else if (final.starts_with(LR"(\\?\)"))
        final = final.substr(4);
    return fs::path(final);
}

namespace calls {

void Held::close() {
    if (valid())
        CloseHandle(handleOf(*this));
    m_handle = kNone;
}

std::expected<Folder, int> openFolder(const fs::path& path) {
    if (auto folder = folderAt(systemPath(path)); !folder)
        return std::unexpected(folder.error());
    return Folder{path, Held()};
}

std::expected<Folder, int> openFolderIn(const Folder& parent, const fs::path& name) {
    const std::wstring path = pathIn(parent, name);
    if (auto folder = folderAt(path); !folder)
        return std::unexpected(folder.error());
    auto claim = hidden::claimFolder(path);
    if (!claim)
        return std::unexpected(claim.error());
    return Folder{parent.path / name, heldFrom(std::move(*claim))};
}

std::expected<Status, int> statusOf(const Folder& folder, const fs::path& name) {
    const std::wstring path = pathIn(folder, name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::unexpected(lastErrorAsErrno());
    // A folder's read-only attribute means nothing to the system.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Status{Type::Folder};
    if (isDevice(path))
        return Status{Type::Other};
    return Status{Type::File, (attributes & FILE_ATTRIBUTE_READONLY) != 0};
}

std::expected<std::vector<Entry>, int> entriesOf(const Folder& folder) {
    // Through the folder held open, wherever it has moved meanwhile.
    std::vector<Entry> entries;
    for (hidden::FolderEntry& entry : hidden::folderEntries(handleOf(folder.held))) {
        const bool link = entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        const bool isFolder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
        entries.push_back({fs::path(std::move(entry.name)), link       ? Type::Link
                                                            : isFolder ? Type::Folder
                                                                       : Type::File});
    }
    return entries;
}

void sweep(const Folder& folder) {
    hidden::removeAbandoned(systemPath(folder.path));
}

// Shared for reading, writing and deletion, so a writer can open it by name and the replacement can rename
// it, and never openable exclusively, which tells a sweep that it is no leftover. It is opened without the
// right to delete it, which a writer's own opening would have to share (the C library's does not).
std::expected<File, int> makeHiddenFile(const Folder& folder, const fs::path& name) {
    return opened(Handle(CreateFileW(pathIn(folder, name).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

std::expected<Folder, int> makeHiddenFolder(const Folder& parent, const fs::path& name, bool) {
    const std::wstring path = pathIn(parent, name);
    if (!CreateDirectoryW(path.c_str(), nullptr))
        return std::unexpected(lastErrorAsErrno());
    auto claim = hidden::claimFolder(path);
    if (!claim)
        return std::unexpected(EAGAIN); // a sweep took it before our claim: it removes it
    return Folder{parent.path / name, heldFrom(std::move(*claim))};
}

std::expected<File, int> makeFile(const Folder& folder, const fs::path& name) {
    return opened(Handle(CreateFileW(pathIn(folder, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

std::expected<void, int> write(const File& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
        DWORD put = 0;
        if (!WriteFile(handleOf(file), bytes.data(), chunk, &put, nullptr))
            return std::unexpected(lastErrorAsErrno());
        bytes.remove_prefix(put);
    }
    return {};
}

File written(File file) {
    // Closed at once: the end of the program can then remove it and its folder (a file open in a write
    // could not go until the write let go of it); flushFile opens it again by its name.
    file.close();
    return file;
}

std::expected<void, int> flushFile(const Folder& folder, const fs::path& name, const File& file) {
    if (file.valid())
        return checked(FlushFileBuffers(handleOf(file)));
    const Handle reopened(CreateFileW(pathIn(folder, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return checked(reopened.valid() && FlushFileBuffers(reopened.get()));
}

std::expected<void, int> flushFolder(const Folder&) {
    return {}; // each move was written through as it was made
}

// Its access list (and owner where the system allows) and the attributes a user sets. A file system
// without access lists (FAT) has nothing to keep; another owner's file stays ours, with the same access
// list.
std::expected<void, int> carryAttributes(const Folder& from, const fs::path& fromName, const Folder& to,
                                         const fs::path& toName) {
    const std::wstring source = pathIn(from, fromName);
    const std::wstring target = pathIn(to, toName);
    if (!copySecurity(source, target, DACL_SECURITY_INFORMATION) && GetLastError() != ERROR_NOT_SUPPORTED)
        return std::unexpected(lastErrorAsErrno());
    copySecurity(source, target, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION);
    const DWORD attributes = GetFileAttributesW(source.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes))
        return checked(SetFileAttributesW(target.c_str(), attributes & kKeptAttributes));
    return {};
}

void carryFolderAttributes(const Folder& from, const Folder& to) {
    copySecurity(systemPath(from.path), systemPath(to.path), DACL_SECURITY_INFORMATION);
}

std::expected<void, int> link(const Folder& from, const fs::path& name, const Folder& to) {
    const std::wstring source = pathIn(from, name);
    const std::wstring target = pathIn(to, name);
    if (CreateHardLinkW(target.c_str(), source.c_str(), nullptr))
        return {};
    if (const DWORD error = GetLastError(); error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION)
        return std::unexpected(errnoFromWindowsError(error));
    return checked(CopyFileW(source.c_str(), target.c_str(), TRUE));
}

std::expected<void, int> move(const Folder& folder, const fs::path& from, const fs::path& to, Move how) {
    if (how == Move::Exchanging)
        return std::unexpected(ENOSYS);
    const DWORD replacing = how == Move::Replacing ? MOVEFILE_REPLACE_EXISTING : 0;
    return checked(MoveFileExW(pathIn(folder, from).c_str(), pathIn(folder, to).c_str(),
                               replacing | MOVEFILE_WRITE_THROUGH));
}

void remove(const Folder& folder, const fs::path& name) {
    DeleteFileW(pathIn(folder, name).c_str()); // should a writer still hold it, the next sweep removes it
}

void removeFolderOfFiles(const Folder& parent, const fs::path& name, Folder folder) {
    folder.held.close();
    hidden::removeFolderOfFiles(pathIn(parent, name));
}

std::expected<Held, int> markDisplaced(const Folder& parent, const fs::path& aside, const fs::path& from) {
    auto marker = hidden::markDisplaced(pathIn(parent, aside), from.wstring());
    if (!marker)
        return std::unexpected(marker.error());
    return heldFrom(std::move(*marker));
}

void unmarkDisplaced(const Folder& parent, const fs::path& aside) {
    hidden::unmarkDisplaced(pathIn(parent, aside));
}

bool commitsOneAtATime() {
    return true;
}

} // namespace calls
} // namespace platform
