#include "platform/file_replacement.h"

#include "platform/file_descriptor.h"
#include "platform/file_error_posix.h"
#include "platform/file_target.h"
#include "platform/hidden_temporaries_posix.h"
#include "platform/unfinished_writes_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkHops = 40; // as the system's own limit for a path

} // namespace

std::expected<fs::path, FileError> followLinks(const fs::path& given) {
    fs::path path = given;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0)
            return errno == ENOENT ? std::expected<fs::path, FileError>(path)
                                   : fileFailure(FileError::Kind::CannotCreate);
        if (!S_ISLNK(status.st_mode))
            return path;
        std::error_code error;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return fileFailure(FileError::Kind::CannotCreate, error.value());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return fileFailure(FileError::Kind::CannotCreate, ELOOP);
}

struct FileReplacement::State {
    fs::path target;
    fs::path folderPath;
    std::string targetName;
    FileDescriptor folder;
    std::optional<struct stat> old; // the file replaced, when there is one
    std::string temporaryName;
    FileDescriptor file;
    std::optional<TrackedTemporary> tracked; // declared after `folder`, so it goes first
    bool temporaryExists = false;
    std::string scratchName; // the scratch folder, once made
    FileDescriptor scratch;
    std::optional<TrackedTemporary> scratchTracked;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        removeTemporary();
        if (scratch.get() >= 0)
            hidden::removeFolderOfFiles(folder.get(), scratchName, scratch.get());
    }

    void removeTemporary() {
        if (temporaryExists)
            ::unlinkat(folder.get(), temporaryName.c_str(), 0);
        temporaryExists = false;
    }

    // Removes the temporary and reports `kind` with the error number of the call that just failed.
    std::unexpected<FileError> fail(FileError::Kind kind, int error = errno) {
        removeTemporary();
        return fileFailure(kind, error);
    }

    std::expected<void, FileError> makeTemporary() {
        for (int attempt = 0; attempt < 8; ++attempt) {
            tracked.reset();
            temporaryName = hidden::freshName();
            // Known before it exists, so that no moment is left in which the end of the program could
            // miss it.
            tracked.emplace(folder.get(), temporaryName);
            const TemporaryStep making(*tracked);
            if (!making.taken())
                return fileFailure(FileError::Kind::Stopped, 0);
            FileDescriptor made(::openat(folder.get(), temporaryName.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (made.get() < 0) {
                if (errno == EEXIST)
                    continue;
                return fileFailure(FileError::Kind::CannotCreate);
            }
            if (!hidden::claim(folder.get(), temporaryName, made.get()))
                continue; // a sweep took it before our lock: it removes it
            file = std::move(made);
            temporaryExists = true;
            return {};
        }
        return fileFailure(FileError::Kind::CannotCreate, EEXIST);
    }
};

FileReplacement::FileReplacement(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FileReplacement::FileReplacement(FileReplacement&&) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&&) noexcept = default;
FileReplacement::~FileReplacement() = default;

std::expected<FileReplacement, FileError> FileReplacement::begin(const fs::path& given) {
    auto replaced = replaceableFile(given);
    if (!replaced)
        return std::unexpected(replaced.error());
    auto state = std::make_unique<State>();
    state->target = std::move(replaced->file);
    state->targetName = replaced->name.string();
    state->folderPath = std::move(replaced->folder);
    state->folder = FileDescriptor(::open(state->folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (state->folder.get() < 0)
        return fileFailure(FileError::Kind::CannotCreate);

    struct stat existing {};
    if (::fstatat(state->folder.get(), state->targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(existing.st_mode))
            return notAFile(existing);
        // A file its owner made read-only stays as it is, whoever runs the program: root could write past
        // the permission, but the owner said not to.
        if (!(existing.st_mode & S_IWUSR))
            return fileFailure(FileError::Kind::ReadOnly, EACCES);
        // One we may not write stays as it is, as writing it in place would.
        if (::faccessat(state->folder.get(), state->targetName.c_str(), W_OK, AT_EACCESS) != 0)
            return fileFailure(FileError::Kind::CannotReplace);
        state->old = existing;
    } else if (errno != ENOENT) {
        return fileFailure(FileError::Kind::CannotCreate);
    }

    hidden::removeAbandoned(state->folder.get());
    if (auto made = state->makeTemporary(); !made)
        return std::unexpected(made.error());
    return FileReplacement(std::move(state));
}

const fs::path& FileReplacement::target() const {
    return m_state->target;
}

fs::path FileReplacement::temporaryPath() const {
    return m_state->folderPath / m_state->temporaryName;
}

std::expected<fs::path, FileError> FileReplacement::scratchFolder() {
    State& state = *m_state;
    for (int attempt = 0; state.scratch.get() < 0; ++attempt) {
        if (attempt == 8)
            return fileFailure(FileError::Kind::CannotCreate, EEXIST);
        const std::string name = hidden::freshName();
        state.scratchTracked.emplace(state.folder.get(), name, TrackedTemporary::Kind::Folder);
        const TemporaryStep making(*state.scratchTracked);
        if (!making.taken())
            return fileFailure(FileError::Kind::Stopped, 0);
        if (::mkdirat(state.folder.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return fileFailure(FileError::Kind::CannotCreate);
        }
        FileDescriptor made(
            ::openat(state.folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (made.get() < 0) {
            const int error = errno;
            ::unlinkat(state.folder.get(), name.c_str(), AT_REMOVEDIR);
            return fileFailure(FileError::Kind::CannotCreate, error);
        }
        if (!hidden::claim(state.folder.get(), name, made.get()))
            continue; // a sweep took it before our lock: it removes it
        state.scratchName = name;
        state.scratch = std::move(made);
    }
    return state.folderPath / state.scratchName;
}

std::expected<void, FileError> FileReplacement::write(std::string_view bytes) {
    State& state = *m_state;
    if (!state.temporaryExists)
        return fileFailure(FileError::Kind::CannotWrite, EBADF);
    while (!bytes.empty()) {
        const ssize_t put = ::write(state.file.get(), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return state.fail(FileError::Kind::CannotWrite);
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
}

std::expected<void, FileError> FileReplacement::commit() {
    State& state = *m_state;
    if (!state.temporaryExists)
        return fileFailure(FileError::Kind::CannotWrite, EBADF);
    if (writesAbandoned())
        return state.fail(FileError::Kind::Stopped, 0);
    if (::fsync(state.file.get()) != 0)
        return state.fail(FileError::Kind::CannotWrite);
    if (state.old) {
        // The owner first: changing it may clear permission bits that are set again below.
        if (::fchown(state.file.get(), state.old->st_uid, state.old->st_gid) != 0) {
            // Another owner's file: the new one stays ours, with the same permission bits.
        }
        // Only the read, write and run bits: new content never inherits set-user-ID or set-group-ID, as
        // the kernel clears them on any write to the old file too.
        if (::fchmod(state.file.get(), state.old->st_mode & 0777) != 0)
            return state.fail(FileError::Kind::CannotWrite);
    }
    // Something else may have taken the name meanwhile; it is not overwritten either.
    struct stat existing {};
    if (::fstatat(state.folder.get(), state.targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(existing.st_mode)) {
        state.removeTemporary();
        return notAFile(existing);
    }
    {
        // Once the end of the program has removed the temporary, it must not take the name after all.
        const TemporaryStep placing(*state.tracked);
        if (!placing.taken())
            return state.fail(FileError::Kind::Stopped, 0);
        if (::renameat(state.folder.get(), state.temporaryName.c_str(), state.folder.get(),
                       state.targetName.c_str()) != 0)
            return state.fail(FileError::Kind::CannotReplace);
        state.temporaryExists = false;
    }
    state.tracked.reset();
    // The new name must survive a power loss as well as the content does.
    if (::fsync(state.folder.get()) != 0)
        return fileFailure(FileError::Kind::CannotWrite);
    return {};
}

} // namespace platform
