#include "platform/tracked_temporary.h"
#include "platform/unfinished_writes.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {
namespace {

// Where each slot's temporary is: written before the slot is Active, read only while its remover owns it.
struct Place {
    int folder = -1;
    int removeFlags = 0; // AT_REMOVEDIR for a folder
    char name[48] = {};
};

std::array<Place, kTemporarySlots> g_places;

static_assert(sizeof(pid_t) <= sizeof(std::uint32_t));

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

extern "C" void onTerminationSignal(int signal) {
    const int savedErrno = errno;
    abandonUnfinishedWrites();
    errno = savedErrno;
    // The handler was reset to the default on entry: the signal, blocked until we return, then ends the
    // program the usual way.
    ::raise(signal);
}

} // namespace

std::uint32_t currentThreadNumber() noexcept {
    return static_cast<std::uint32_t>(::gettid());
}

std::int64_t steadyMilliseconds() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

void pauseForStep() noexcept {
    const timespec pause{0, 100'000};
    ::nanosleep(&pause, nullptr);
}

void removeTemporaryAt(std::size_t slot) noexcept {
    const Place& place = g_places[slot];
    if (place.removeFlags != AT_REMOVEDIR) {
        ::unlinkat(place.folder, place.name, 0);
        return;
    }
    // A file that another program's writer (a library writing scratch files) made while the folder was
    // emptied keeps it from going: empty it again.
    for (int round = 0; round < 8; ++round) {
        emptyFolder(place.folder, place.name);
        if (::unlinkat(place.folder, place.name, AT_REMOVEDIR) == 0 || errno != ENOTEMPTY)
            return;
    }
}

TrackedTemporary::TrackedTemporary(const calls::Folder& folder, const std::filesystem::path& path,
                                   Kind kind) {
    const std::string_view name = path.native();
    if (name.size() >= sizeof(Place::name))
        return;
    const int slot = claimSlot();
    if (slot < 0)
        return;
    Place& place = g_places[static_cast<std::size_t>(slot)];
    place.folder = static_cast<int>(folder.held.get());
    place.removeFlags = kind == Kind::Folder ? AT_REMOVEDIR : 0;
    std::memcpy(place.name, name.data(), name.size());
    place.name[name.size()] = '\0';
    activateSlot(slot);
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
