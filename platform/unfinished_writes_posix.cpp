#include "platform/unfinished_writes_posix.h"
#include "platform/unfinished_writes.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// A fixed table, read by a signal handler: no allocation, no lock, only lock-free atomics. A slot's name
// is read only while the reader owns the slot (Removing), so it never sees one half written. A Busy slot
// is in a step of its writer's (beginStep): what its name holds is changing.
enum SlotState : int { Free, Filling, Active, Busy, Removing, Removed };

struct Slot {
    std::atomic<int> state{Free};
    std::atomic<pid_t> stepThread{0}; // the thread whose step makes the slot Busy
    int folder = -1;
    int removeFlags = 0; // AT_REMOVEDIR for a folder
    char name[48] = {};
};

constexpr std::size_t kSlots = 64;
std::array<Slot, kSlots> g_slots;
std::atomic<bool> g_abandoned{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free);

// How long abandoning waits for a writer's step (a rename, a file made) on another thread. Longer only
// on a stalled disk; then the temporary stays for the next sweep of its folder.
constexpr long kStepWaitNanoseconds = 2'000'000'000;

long nanosecondsNow() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000L + now.tv_nsec;
}

// Empties a temporary folder with nothing but system calls (no allocation): a writer's file may be caught
// between being made and being unlinked.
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

void removeTemporary(const Slot& slot) noexcept {
    if (slot.removeFlags != AT_REMOVEDIR) {
        ::unlinkat(slot.folder, slot.name, 0);
        return;
    }
    // A file that another program's writer (a library writing scratch files) made while the folder was
    // emptied keeps it from going: empty it again.
    for (int round = 0; round < 8; ++round) {
        emptyFolder(slot.folder, slot.name);
        if (::unlinkat(slot.folder, slot.name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY)
            return;
    }
}

// Removes a slot's temporary once it is Active; waits while another thread's step has it Busy. A step of
// this very thread cannot end before we return (a signal interrupted it, and the program ends with the
// signal), so its temporary goes as it is: the name holds either what the step began with or what it
// made, and neither is wanted any more.
void removeSlot(Slot& slot) noexcept {
    const long deadline = nanosecondsNow() + kStepWaitNanoseconds;
    for (;;) {
        int state = slot.state.load();
        if (state == Busy && slot.stepThread.load() != ::gettid()) {
            if (nanosecondsNow() > deadline)
                return;
            const timespec pause{0, 100'000};
            ::nanosleep(&pause, nullptr);
            continue;
        }
        if (state != Active && state != Busy)
            return;
        if (!slot.state.compare_exchange_strong(state, Removing))
            continue;
        removeTemporary(slot);
        slot.state.store(Removed);
        return;
    }
}

void removeTracked() noexcept {
    for (Slot& slot : g_slots)
        removeSlot(slot);
}

extern "C" void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    abandonUnfinishedWrites();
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
    slot.stepThread.store(::gettid());
    int expected = Active;
    if (!slot.state.compare_exchange_strong(expected, Busy))
        return false; // abandoned: removed, or being removed
    // Abandoning sets its flag before it looks at any slot: having seen no flag, it finds this one Busy
    // and waits; having seen it, the step is not taken and abandoning (or our own end) removes the name.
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
    // Fails only where a signal on this thread took the slot: the program is ending.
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
