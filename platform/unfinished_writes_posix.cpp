#include "platform/unfinished_writes_posix.h"
#include "platform/unfinished_writes.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// A fixed table, read by a signal handler: no allocation, no lock, only lock-free atomics. A slot's name
// is read only while the reader owns the slot (Removing), so it never sees one half written.
enum SlotState : int { Free, Filling, Active, Removing, Removed };

struct Slot {
    std::atomic<int> state{Free};
    int folder = -1;
    int removeFlags = 0; // AT_REMOVEDIR for a folder
    char name[48] = {};
};

constexpr std::size_t kSlots = 64;
std::array<Slot, kSlots> g_slots;
std::atomic<bool> g_abandoned{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Empties a scratch folder with nothing but system calls (no allocation): a writer's scratch file may be
// caught between being made and being unlinked.
void emptyFolder(int parent, const char* name) noexcept {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(folder, entry->d_name, 0);
            at += entry->d_reclen;
        }
    }
    ::close(folder);
}

void removeTracked() noexcept {
    for (Slot& slot : g_slots) {
        int expected = Active;
        if (!slot.state.compare_exchange_strong(expected, Removing))
            continue;
        if (slot.removeFlags == AT_REMOVEDIR)
            emptyFolder(slot.folder, slot.name);
        ::unlinkat(slot.folder, slot.name, slot.removeFlags);
        slot.state.store(Removed);
    }
}

extern "C" void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    removeTracked();
    errno = savedErrno;
    // The handler was reset to the default on entry: the signal, blocked until we return, then ends the
    // program the usual way.
    ::raise(signal);
}

} // namespace

TrackedTemporary::TrackedTemporary(int folder, std::string_view name, Kind kind) noexcept {
    if (name.size() >= sizeof(Slot::name))
        return;
    for (std::size_t index = 0; index < kSlots; ++index) {
        Slot& slot = g_slots[index];
        int expected = Free;
        if (!slot.state.compare_exchange_strong(expected, Filling))
            continue;
        slot.folder = folder;
        slot.removeFlags = kind == Kind::Folder ? AT_REMOVEDIR : 0;
        std::memcpy(slot.name, name.data(), name.size());
        slot.name[name.size()] = '\0';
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
        int expected = Active;
        if (slot.state.compare_exchange_strong(expected, Free))
            return;
        if (expected == Removed) {
            slot.state.store(Free);
            return;
        }
        std::this_thread::yield(); // another thread is removing it right now
    }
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
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue; // started with the signal ignored (nohup, a background job): it stays so
        struct sigaction handler {};
        handler.sa_handler = onTerminationSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESETHAND | SA_RESTART;
        ::sigaction(signal, &handler, nullptr);
    }
}

} // namespace platform
