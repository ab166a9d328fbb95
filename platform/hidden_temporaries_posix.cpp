#include "platform/hidden_temporaries_posix.h"

#include "platform/file_descriptor.h"
#include "platform/folder_entries_posix.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::hidden {
namespace {

// Whether `name` in `folder` still is the file open as `opened` (nobody removed or replaced it).
bool stillNamed(int folder, const std::string& name, int opened) {
    struct stat byName {};
    struct stat byDescriptor {};
    return ::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(opened, &byDescriptor) == 0 && byName.st_dev == byDescriptor.st_dev &&
           byName.st_ino == byDescriptor.st_ino;
}

// The names in `folder` that start with `prefix` (all of them for an empty one); none when it cannot be
// read.
std::vector<std::string> namesIn(int folder, std::string_view prefix) {
    std::vector<std::string> names;
    if (auto entries = entriesOf(folder))
        for (FolderEntry& entry : *entries)
            if (entry.name.starts_with(prefix))
                names.push_back(std::move(entry.name));
    return names;
}

std::string markerOf(const std::string& aside) {
    return aside + std::string(kDisplacedSuffix);
}

// The name a marker holds, when it is one that a folder can have.
std::optional<std::string> displacedFrom(int marker) {
    char buffer[NAME_MAX + 1];
    const ssize_t got = ::pread(marker, buffer, sizeof buffer, 0);
    if (got <= 0 || got > NAME_MAX)
        return std::nullopt;
    const std::string_view name(buffer, static_cast<std::size_t>(got));
    if (name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return std::nullopt;
    return std::string(name);
}

// Writes `text` into the new file `file` and flushes it and its folder to disk.
std::expected<void, int> writeToDisk(int file, int folder, std::string_view text) {
    const ssize_t put = ::write(file, text.data(), text.size());
    if (put < 0)
        return std::unexpected(errno);
    if (static_cast<std::size_t>(put) != text.size())
        return std::unexpected(EIO);
    if (::fsync(file) != 0 || ::fsync(folder) != 0)
        return std::unexpected(errno);
    return {};
}

// A marker whose folder is gone: a killed run left it after its folder went, or before one stepped aside.
void removeStaleMarker(int folder, const std::string& marker) {
    const std::string aside = marker.substr(0, marker.size() - kDisplacedSuffix.size());
    struct stat status {};
    if (::fstatat(folder, aside.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return; // the folder's own turn decides
    FileDescriptor opened(::openat(folder, marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (opened.get() < 0 || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::flock(opened.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(folder, marker, opened.get()))
        return;
    ::unlinkat(folder, marker.c_str(), 0);
}

// A leftover hidden folder, locked by us. One that stepped aside goes back to its own name while nothing
// has that name (a run was killed before the new folder took it): it is the only copy of the old set.
void removeLeftoverFolder(int folder, const std::string& name, int opened) {
    const std::string marker = markerOf(name);
    const FileDescriptor mark(
        ::openat(folder, marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (mark.get() < 0) {
        removeFolderOfFiles(folder, name, opened);
        return;
    }
    if (::flock(mark.get(), LOCK_EX | LOCK_NB) != 0)
        return; // its run still holds it
    const std::optional<std::string> from = displacedFrom(mark.get());
    if (!from)
        return; // not a marker this program wrote: the folder may be someone's only copy, so it stays
    struct stat status {};
    if (::fstatat(folder, from->c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        if (::renameat(folder, name.c_str(), folder, from->c_str()) != 0)
            return;
    } else {
        removeFolderOfFiles(folder, name, opened);
    }
    ::unlinkat(folder, marker.c_str(), 0);
}

} // namespace

std::expected<void, int> claim(int folder, const std::string& name, int opened) {
    // Where the file system keeps no locks, nothing can be told apart: the sweep then removes nothing,
    // and the write goes on unmarked.
    if ((::flock(opened, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        !stillNamed(folder, name, opened))
        return std::unexpected(EAGAIN);
    return {};
}

void removeFolderOfFiles(int parent, const std::string& name, int opened) {
    for (const std::string& entry : namesIn(opened, {}))
        ::unlinkat(opened, entry.c_str(), 0); // fails harmlessly on a subfolder
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

std::expected<FileDescriptor, int> markDisplaced(int parent, const std::string& aside,
                                                 const std::string& from) {
    const std::string marker = markerOf(aside);
    for (int attempt = 0; attempt < 8; ++attempt) {
        FileDescriptor made(
            ::openat(parent, marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (made.get() < 0)
            return std::unexpected(errno);
        if (!claim(parent, marker, made.get()))
            continue; // a sweep took it for a stale one: make it again
        // On disk before the folder steps aside, so no crash can leave the folder unmarked.
        if (auto written = writeToDisk(made.get(), parent, from); !written) {
            ::unlinkat(parent, marker.c_str(), 0);
            return std::unexpected(written.error());
        }
        return made;
    }
    return std::unexpected(EEXIST);
}

void unmarkDisplaced(int parent, const std::string& aside) {
    ::unlinkat(parent, markerOf(aside).c_str(), 0);
}

void removeAbandoned(int folder) {
    for (const std::string& name : namesIn(folder, kPrefix)) {
        if (name.ends_with(kDisplacedSuffix)) {
            removeStaleMarker(folder, name);
            continue;
        }
        // Never blocks (a pipe under such a name is not ours) and never follows a link out of the folder.
        constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        FileDescriptor opened(::openat(folder, name.c_str(), O_RDONLY | kFlags));
        if (opened.get() < 0)
            opened = FileDescriptor(::openat(folder, name.c_str(), O_WRONLY | kFlags));
        struct stat status {};
        if (opened.get() < 0 || ::fstat(opened.get(), &status) != 0 ||
            !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)))
            continue;
        // A running write holds its lock; once we hold it, the file or folder can only be a leftover, and
        // it is removed unless its name has gone to another one meanwhile.
        if (::flock(opened.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(folder, name, opened.get()))
            continue;
        if (S_ISDIR(status.st_mode))
            removeLeftoverFolder(folder, name, opened.get());
        else
            ::unlinkat(folder, name.c_str(), 0);
    }
}

} // namespace platform::hidden
