#include "platform/system_path_win.h"
#include "platform/tracked_temporary.h"
#include "platform/unfinished_writes.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <cwchar>

namespace platform {
namespace {

constexpr std::size_t kPathCapacity = 1024; // a longer path goes untracked

// Where each slot's temporary is: written before the slot is Active, read only while its remover owns it.
struct Place {
    bool folder = false;
    wchar_t path[kPathCapacity] = {};
};

std::array<Place, kTemporarySlots> g_places;

static_assert(sizeof(DWORD) <= sizeof(std::uint32_t));

// Removes the files of a scratch folder, then the folder.
void removeFolder(const wchar_t* folder) noexcept {
    wchar_t pattern[kPathCapacity + 2];
    if (std::swprintf(pattern, std::size(pattern), L"%ls\\*", folder) < 0)
        return;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            wchar_t file[kPathCapacity + MAX_PATH];
            if (std::swprintf(file, std::size(file), L"%ls\\%ls", folder, found.cFileName) >= 0)
                DeleteFileW(file);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder);
}

BOOL WINAPI onConsoleEnding(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // As a termination signal does on POSIX: a write that would begin while the program ends fails.
        abandonUnfinishedWrites();
        break;
    default:
        break;
    }
    return FALSE; // the system's own handler then ends the program as usual
}

} // namespace

std::uint32_t currentThreadNumber() noexcept {
    return GetCurrentThreadId();
}

std::int64_t steadyMilliseconds() noexcept {
    return static_cast<std::int64_t>(GetTickCount64());
}

void pauseForStep() noexcept {
    Sleep(1);
}

void removeTemporaryAt(std::size_t slot) noexcept {
    const Place& place = g_places[slot];
    // A file still open in a write (shared for deletion) goes once that write lets go of it.
    if (place.folder)
        removeFolder(place.path);
    else
        DeleteFileW(place.path);
}

TrackedTemporary::TrackedTemporary(const calls::Folder& folder, const std::filesystem::path& name,
                                   Kind kind) {
    const std::wstring path = systemPath(folder.path / name);
    if (path.size() >= kPathCapacity)
        return;
    const int slot = claimSlot();
    if (slot < 0)
        return;
    Place& place = g_places[static_cast<std::size_t>(slot)];
    place.folder = kind == Kind::Folder;
    std::wmemcpy(place.path, path.data(), path.size());
    place.path[path.size()] = L'\0';
    activateSlot(slot);
}

void removeTemporariesOnTerminationSignals() {
    SetConsoleCtrlHandler(&onConsoleEnding, TRUE);
}

} // namespace platform
