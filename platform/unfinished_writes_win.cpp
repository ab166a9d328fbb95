#include "platform/unfinished_writes_win.h"
#include "platform/unfinished_writes.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <thread>

namespace platform {
namespace {

// A fixed table, read by the console's control handler on a thread of its own: no allocation, no lock,
// only lock-free atomics. A slot's path is read only while the reader owns the slot (Removing). A Busy
// slot is in a step of its writer's (beginStep): what its path holds is changing.
enum SlotState : int { Free, Filling, Active, Busy, Removing, Removed };

constexpr std::size_t kPathCapacity = 1024; // a longer path goes untracked

struct Slot {
    std::atomic<int> state{Free};
    std::atomic<DWORD> stepThread{0}; // the thread whose step makes the slot Busy
    bool folder = false;
    wchar_t path[kPathCapacity] = {};
};

constexpr std::size_t kSlots = 64;
std::array<Slot, kSlots> g_slots;
std::atomic<bool> g_abandoned{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<DWORD>::is_always_lock_free);

// How long abandoning waits for a writer's step (a move, a file made) on another thread. Longer only on a
// stalled disk; then the temporary stays for the next sweep of its folder.
constexpr ULONGLONG kStepWaitMilliseconds = 2000;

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

// Removes a slot's temporary once it is Active; waits while another thread's step has it Busy. A step of
// this very thread (abandoning from inside a write) cannot end before we return, so its temporary goes
// as it is.
void removeSlot(Slot& slot) noexcept {
    const ULONGLONG deadline = GetTickCount64() + kStepWaitMilliseconds;
    for (;;) {
        int state = slot.state.load();
        if (state == Busy && slot.stepThread.load() != GetCurrentThreadId()) {
            if (GetTickCount64() > deadline)
                return;
            Sleep(1);
            continue;
        }
        if (state != Active && state != Busy)
            return;
        if (!slot.state.compare_exchange_strong(state, Removing))
            continue;
        // A file still open in a write (shared for deletion) goes once that write lets go of it.
        if (slot.folder)
            removeFolder(slot.path);
        else
            DeleteFileW(slot.path);
        slot.state.store(Removed);
        return;
    }
}

void removeTracked() noexcept {
    for (Slot& slot : g_slots)
        removeSlot(slot);
}

BOOL WINAPI onConsoleEnding(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        removeTracked();
        break;
    default:
        break;
    }
    return FALSE; // the system's own handler then ends the program as usual
}

} // namespace

TrackedTemporary::TrackedTemporary(std::wstring_view path, Kind kind) noexcept {
    if (path.size() >= kPathCapacity)
        return;
    for (std::size_t index = 0; index < kSlots; ++index) {
        Slot& slot = g_slots[index];
        int expected = Free;
        if (!slot.state.compare_exchange_strong(expected, Filling))
            continue;
        slot.folder = kind == Kind::Folder;
        std::wmemcpy(slot.path, path.data(), path.size());
        slot.path[path.size()] = L'\0';
        slot.state.store(Active);
        m_slot = static_cast<int>(index);
        return;
    }
}

TrackedTemporary::~TrackedTemporary() {
    if (m_slot < 0)
        return;
    Slot& slot = g_slots[static_cast<std::size_t>(m_slot)];
    for (;;) {
        int state = slot.state.load();
        if (state == Removing) {
            std::this_thread::yield(); // another thread is removing it right now
            continue;
        }
        if (slot.state.compare_exchange_strong(state, Free))
            return;
    }
}

bool TrackedTemporary::beginStep() noexcept {
    if (m_slot < 0)
        return !writesAbandoned();
    Slot& slot = g_slots[static_cast<std::size_t>(m_slot)];
    slot.stepThread.store(GetCurrentThreadId());
    int expected = Active;
    if (!slot.state.compare_exchange_strong(expected, Busy))
        return false; // abandoned: removed, or being removed
    // Abandoning sets its flag before it looks at any slot: having seen no flag, it finds this one Busy
    // and waits; having seen it, the step is not taken and abandoning (or our own end) removes the path.
    if (writesAbandoned()) {
        endStep();
        return false;
    }
    return true;
}

void TrackedTemporary::endStep() noexcept {
    if (m_slot < 0)
        return;
    int expected = Busy;
    g_slots[static_cast<std::size_t>(m_slot)].state.compare_exchange_strong(expected, Active);
}

bool writesAbandoned() noexcept {
    return g_abandoned.load();
}

void abandonUnfinishedWrites() noexcept {
    // The flag first: a write that registers after the removal below sees it before it goes on.
    g_abandoned.store(true);
    removeTracked();
}

void removeTemporariesOnTerminationSignals() {
    SetConsoleCtrlHandler(&onConsoleEnding, TRUE);
}

} // namespace platform
