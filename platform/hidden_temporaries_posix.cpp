#include "platform/hidden_temporaries_posix.h"

#include "platform/file_descriptor.h"
#include "platform/folder_entries_posix.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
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

} // namespace

std::string freshName() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(generator()));
    return std::string(kPrefix) + digits;
}

bool claim(int folder, const std::string& name, int opened) {
    // Where the file system keeps no locks, nothing can be told apart: the sweep then removes nothing,
    // and the write goes on unmarked.
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    return stillNamed(folder, name, opened);
}

void removeFolderOfFiles(int parent, const std::string& name, int opened) {
    for (const std::string& entry : namesIn(opened, {}))
        ::unlinkat(opened, entry.c_str(), 0); // fails harmlessly on a subfolder
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

void removeAbandoned(int folder) {
    for (const std::string& name : namesIn(folder, kPrefix)) {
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
            removeFolderOfFiles(folder, name, opened.get());
        else
            ::unlinkat(folder, name.c_str(), 0);
    }
}

} // namespace platform::hidden
