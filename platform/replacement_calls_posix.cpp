// The system calls of a replacement on POSIX systems: names are reached through the folder's descriptor,
// and a running write claims its hidden temporaries with a lock.
#include "platform/replacement_calls.h"

#include "platform/file_descriptor.h"
#include "platform/file_target.h"
#include "platform/folder_entries_posix.h"
#include "platform/hidden_temporaries_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using calls::Folder;

constexpr int kMaxLinkHops = 40; // as the system's own limit for a path

int fd(const calls::Held& held) {
    return static_cast<int>(held.get());
}

int fd(const Folder& folder) {
    return fd(folder.held);
}

// The result of a call that gives -1 and errno on failure.
std::expected<void, int> checked(int result) {
    if (result != 0)
        return std::unexpected(errno);
    return {};
}

std::expected<calls::Held, int> opened(int descriptor) {
    if (descriptor < 0)
        return std::unexpected(errno);
    return calls::Held(descriptor);
}

calls::Type typeOf(mode_t mode) {
    return S_ISREG(mode)   ? calls::Type::File
           : S_ISDIR(mode) ? calls::Type::Folder
           : S_ISLNK(mode) ? calls::Type::Link
                           : calls::Type::Other;
}

// renameat2 exchanging the two names, or refusing to replace the second; ENOSYS where the system has none.
std::expected<void, int> renameWith(const Folder& folder, const fs::path& from, const fs::path& to,
                                    calls::Move how) {
#if defined(RENAME_EXCHANGE) && defined(RENAME_NOREPLACE)
    const unsigned flags = how == calls::Move::Exchanging ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    return checked(::renameat2(fd(folder), from.c_str(), fd(folder), to.c_str(), flags));
#else
    (void)folder, (void)from, (void)to, (void)how;
    return std::unexpected(ENOSYS);
#endif
}

bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

} // namespace

std::expected<fs::path, FileError> followLinks(const fs::path& given) {
    fs::path path = given;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return path;
            return std::unexpected(FileError{FileError::Kind::CannotCreate, errno});
        }
        if (!S_ISLNK(status.st_mode))
            return path;
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return std::unexpected(FileError{FileError::Kind::CannotCreate, error.value()});
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return std::unexpected(FileError{FileError::Kind::CannotCreate, ELOOP});
}

namespace calls {

void Held::close() {
    if (valid())
        ::close(fd(*this));
    m_handle = kNone;
}

std::expected<Folder, int> openFolder(const fs::path& path) {
    auto held = opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held)
        return std::unexpected(held.error());
    return Folder{path, std::move(*held)};
}

std::expected<Folder, int> openFolderIn(const Folder& parent, const fs::path& name) {
    auto held = opened(::openat(fd(parent), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!held)
        return std::unexpected(held.error());
    // Locked, so that no sweep takes it should it step aside under a hidden name; another save may hold
    // the lock already, and the folder is used all the same.
    ::flock(fd(*held), LOCK_EX | LOCK_NB);
    return Folder{parent.path / name, std::move(*held)};
}

std::expected<Status, int> statusOf(const Folder& folder, const fs::path& name) {
    struct stat status {};
    if (::fstatat(fd(folder), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    Status result{typeOf(status.st_mode)};
    result.readOnly =
        (result.type == Type::File || result.type == Type::Folder) && !(status.st_mode & S_IWUSR);
    // A folder's files are made and renamed only by who may also search it.
    const int access = result.type == Type::Folder ? W_OK | X_OK : W_OK;
    if (::faccessat(fd(folder), name.c_str(), access, AT_EACCESS) != 0)
        result.writeError = errno;
    return result;
}

std::expected<std::vector<Entry>, int> entriesOf(const Folder& folder) {
    auto listed = platform::entriesOf(fd(folder));
    if (!listed)
        return std::unexpected(listed.error());
    std::vector<Entry> entries;
    entries.reserve(listed->size());
    for (FolderEntry& entry : *listed)
        entries.push_back({std::move(entry.name), entry.isFolder       ? Type::Folder
                                                  : entry.isFileOrLink ? Type::File
                                                                       : Type::Other});
    return entries;
}

void sweep(const Folder& folder) {
    hidden::removeAbandoned(fd(folder));
}

std::expected<File, int> makeHiddenFile(const Folder& folder, const fs::path& name) {
    auto made = opened(
        ::openat(fd(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!made)
        return made;
    if (auto claimed = hidden::claim(fd(folder), name.native(), fd(*made)); !claimed)
        return std::unexpected(claimed.error()); // a sweep took it before our lock: it removes it
    return made;
}

std::expected<Folder, int> makeHiddenFolder(const Folder& parent, const fs::path& name, bool onlyOurs) {
    if (::mkdirat(fd(parent), name.c_str(), onlyOurs ? 0700 : 0777) != 0)
        return std::unexpected(errno);
    auto held = opened(::openat(fd(parent), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!held) {
        ::unlinkat(fd(parent), name.c_str(), AT_REMOVEDIR);
        return std::unexpected(held.error());
    }
    if (auto claimed = hidden::claim(fd(parent), name.native(), fd(*held)); !claimed)
        return std::unexpected(claimed.error()); // a sweep took it before our lock: it removes it
    return Folder{parent.path / name, std::move(*held)};
}

std::expected<File, int> makeFile(const Folder& folder, const fs::path& name) {
    return opened(::openat(fd(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
}

std::expected<void, int> write(const File& file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd(file), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return std::unexpected(errno);
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

File written(File file) {
#ifdef SYNC_FILE_RANGE_WRITE
    // The disk starts on the file now, while the others are written; the flush then waits for it.
    ::sync_file_range(fd(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return file;
}

std::expected<void, int> flushFile(const Folder&, const fs::path&, const File& file) {
    return checked(::fsync(fd(file)));
}

std::expected<void, int> flushFolder(const Folder& folder) {
    return checked(::fsync(fd(folder)));
}

std::expected<void, int> carryAttributes(const Folder& from, const fs::path& fromName, const Folder& to,
                                         const fs::path& toName) {
    struct stat status {};
    if (::fstatat(fd(from), fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    // The owner first: changing it may clear permission bits that are set again below. Another owner's
    // file leaves the new one ours, with the same permission bits.
    ::fchownat(fd(to), toName.c_str(), status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW);
    // Only the read, write and run bits: new content never inherits set-user-ID or set-group-ID, as the
    // kernel clears them on any write to the old file too.
    return checked(::fchmodat(fd(to), toName.c_str(), status.st_mode & 0777, 0));
}

void carryFolderAttributes(const Folder& from, const Folder& to) {
    struct stat status {};
    if (::fstat(fd(from), &status) != 0)
        return;
    // A folder keeps its set-group-ID and sticky bits too: they rule the files made in it later. Another
    // owner's folder leaves the new one ours, with the same permission bits.
    ::fchmod(fd(to), status.st_mode & 07777);
    ::fchown(fd(to), status.st_uid, status.st_gid);
}

std::expected<void, int> link(const Folder& from, const fs::path& name, const Folder& to) {
    return checked(::linkat(fd(from), name.c_str(), fd(to), name.c_str(), 0));
}

std::expected<void, int> move(const Folder& folder, const fs::path& from, const fs::path& to, Move how) {
    if (how == Move::Exchanging)
        return renameWith(folder, from, to, how);
    if (how == Move::NotReplacing) {
        // Where the file system cannot refuse to replace, the plain rename is the way.
        auto moved = renameWith(folder, from, to, how);
        if (moved || !unsupported(moved.error()))
            return moved;
    }
    return checked(::renameat(fd(folder), from.c_str(), fd(folder), to.c_str()));
}

void remove(const Folder& folder, const fs::path& name) {
    ::unlinkat(fd(folder), name.c_str(), 0);
}

void removeFolderOfFiles(const Folder& parent, const fs::path& name, Folder folder) {
    hidden::removeFolderOfFiles(fd(parent), name.native(), fd(folder));
}

std::expected<Held, int> markDisplaced(const Folder& parent, const fs::path& aside, const fs::path& from) {
    auto marker = hidden::markDisplaced(fd(parent), aside.native(), from.native());
    if (!marker)
        return std::unexpected(marker.error());
    return Held(marker->release());
}

void unmarkDisplaced(const Folder& parent, const fs::path& aside) {
    hidden::unmarkDisplaced(fd(parent), aside.native());
}

bool commitsOneAtATime() {
    return false; // the file system exchanges two names in one step, or a commit checks again each round
}

} // namespace calls
} // namespace platform
