#include "platform/file_descriptor.h"
#include "platform/folder_entries_posix.h"
#include "platform/folder_replacement.h"
#include "platform/folder_target.h"
#include "platform/hidden_temporaries_posix.h"
#include "platform/unfinished_writes_posix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Runs one step's system call, unless a test makes that step fail: -1 with errno set on failure.
template <class Call> int runStep(ReplacementStep step, Call call) {
    if (const int error = injectedReplacementFault(step); error != 0) {
        errno = error;
        return -1;
    }
    return call();
}

using Kind = FolderError::Kind;

// Where the file system has no exchange of two names (or no refusal to replace), the plain renames are
// the way. Any other error is a real one.
bool unsupportedFlags(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// renameat2 exchanging the two names, or refusing to replace the second; a system without it gives ENOSYS.
enum class RenameFlag { Exchange, NoReplace };
int renameWith(int folder, const std::string& from, const std::string& to, RenameFlag flag) {
#if defined(RENAME_EXCHANGE) && defined(RENAME_NOREPLACE)
    return ::renameat2(folder, from.c_str(), folder, to.c_str(),
                       flag == RenameFlag::Exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

int renameIn(int folder, const std::string& from, const std::string& to) {
    return ::renameat(folder, from.c_str(), folder, to.c_str());
}

// The marker of the old folder while it stands aside (hidden::markDisplaced), removed when this goes:
// unless kept, for when the folder it marks is the only copy of the old set and nothing has its name.
class DisplacedMarker {
public:
    DisplacedMarker() = default;
    DisplacedMarker(const DisplacedMarker&) = delete;
    DisplacedMarker& operator=(const DisplacedMarker&) = delete;
    ~DisplacedMarker() { remove(); }

    bool mark(int parent, const std::string& aside, const std::string& from) {
        remove();
        m_lock = hidden::markDisplaced(parent, aside, from);
        m_parent = parent;
        m_aside = aside;
        return m_lock.get() >= 0;
    }
    void remove() {
        if (m_lock.get() >= 0)
            hidden::unmarkDisplaced(m_parent, m_aside);
        m_lock = FileDescriptor();
    }
    void keep() { m_lock = FileDescriptor(); }

private:
    int m_parent = -1;
    std::string m_aside;
    FileDescriptor m_lock;
};

} // namespace

struct FolderReplacement::State {
    fs::path shown; // the folder as the caller named it, for the errors
    fs::path target;
    std::string targetName;
    FileDescriptor parent;
    std::string hiddenName;           // the new folder's name until it takes the target's
    FileDescriptor folder;            // the new folder, locked while the replacement runs
    bool hiddenHoldsNew = true;       // the hidden name still names the new folder
    std::vector<std::string> names;   // files of the new set
    std::vector<FileDescriptor> open; // ... written, flushed in commit
    std::vector<std::string> carried; // entries of the old folder linked into the new one
    // The hidden name, known to the end of the program from just before the folder is made until the
    // replacement ends: it holds the new set, and after an exchange the old one. Declared after `parent`,
    // so it goes first.
    std::optional<TrackedTemporary> tracked;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (hiddenHoldsNew && folder.get() >= 0)
            hidden::removeFolderOfFiles(parent.get(), hiddenName, folder.get());
    }

    void dropCarried() {
        for (const std::string& name : carried)
            ::unlinkat(folder.get(), name.c_str(), 0);
        carried.clear();
    }

    // A file of the new set takes the permission bits (and owner where allowed) of the file it replaces,
    // as a single file's replacement does; one its owner made read-only is not replaced, whoever runs the
    // program, and with it the whole set.
    std::expected<void, FolderError> keepModeOf(int old, const std::string& name) {
        struct stat replaced {};
        if (::fstatat(old, name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(replaced.st_mode))
            return {};
        if (!(replaced.st_mode & S_IWUSR))
            return folderFailure(Kind::ReadOnly, shown / name, EACCES);
        if (::fchownat(folder.get(), name.c_str(), replaced.st_uid, replaced.st_gid, AT_SYMLINK_NOFOLLOW) !=
            0) {
            // Another owner's file: the new one stays ours, with the same permission bits.
        }
        if (::fchmodat(folder.get(), name.c_str(), replaced.st_mode & 0777, 0) != 0)
            return folderFailure(Kind::CannotWrite, shown / name, errno);
        return {};
    }

    // Links the old folder's own entries into the new one and gives the new folder the old one's
    // permissions (and owner where allowed).
    std::expected<void, FolderError> carryFrom(int old) {
        const auto entries = entriesOf(old);
        if (!entries)
            return folderFailure(Kind::CannotReplace, shown, entries.error());
        for (const FolderEntry& entry : *entries) {
            const fs::path path = shown / entry.name;
            const bool named = std::find(names.begin(), names.end(), entry.name) != names.end();
            const auto goesAlong = carriesOver(path, named, entry.isFileOrLink, entry.isFolder);
            if (!goesAlong)
                return std::unexpected(goesAlong.error());
            if (named)
                if (auto kept = keepModeOf(old, entry.name); !kept)
                    return kept;
            if (!*goesAlong)
                continue;
            if (runStep(ReplacementStep::CarryEntry, [&] {
                    return ::linkat(old, entry.name.c_str(), folder.get(), entry.name.c_str(), 0);
                }) != 0)
                return folderFailure(Kind::CannotReplace, path, errno);
            carried.push_back(entry.name);
        }
        struct stat status {};
        if (::fstat(old, &status) == 0) {
            // A folder keeps its set-group-ID and sticky bits too: they rule the files made in it later.
            ::fchmod(folder.get(), status.st_mode & 07777);
            if (::fchown(folder.get(), status.st_uid, status.st_gid) != 0) {
                // Another owner's folder: the new one stays ours, with the same permission bits.
            }
        }
        return {};
    }
};

FolderReplacement::FolderReplacement(std::unique_ptr<State> state) : m_state(std::move(state)) {}
FolderReplacement::FolderReplacement(FolderReplacement&&) noexcept = default;
FolderReplacement& FolderReplacement::operator=(FolderReplacement&&) noexcept = default;
FolderReplacement::~FolderReplacement() = default;

std::expected<FolderReplacement, FolderError> FolderReplacement::begin(const fs::path& given) {
    auto target = replaceableFolder(given);
    if (!target)
        return std::unexpected(std::move(target.error()));

    auto state = std::make_unique<State>();
    state->shown = given;
    state->target = *target;
    state->targetName = target->filename().string();
    state->parent = FileDescriptor(::open(target->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (state->parent.get() < 0)
        return folderFailure(Kind::CannotCreate, given, errno);
    struct stat existing {};
    if (::fstatat(state->parent.get(), state->targetName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(existing.st_mode))
        return folderFailure(Kind::NotAFolder, given, 0);

    const int parent = state->parent.get();
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = hidden::freshName();
        state->tracked.reset();
        state->tracked.emplace(parent, name, TrackedTemporary::Kind::Folder);
        const TemporaryStep making(*state->tracked);
        if (!making.taken())
            return folderFailure(Kind::Stopped, given, 0);
        if (runStep(ReplacementStep::MakeFolder, [&] { return ::mkdirat(parent, name.c_str(), 0777); }) !=
            0) {
            if (errno == EEXIST)
                continue;
            return folderFailure(Kind::CannotCreate, given, errno);
        }
        FileDescriptor folder(
            ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) {
            const int error = errno;
            ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
            return folderFailure(Kind::CannotCreate, given, error);
        }
        // A sweep that locked the new folder first is removing it: start again under another name.
        if (!hidden::claim(parent, name, folder.get()))
            continue;
        state->hiddenName = name;
        state->folder = std::move(folder);
        return FolderReplacement(std::move(state));
    }
    return folderFailure(Kind::CannotCreate, given, EEXIST);
}

const fs::path& FolderReplacement::target() const {
    return m_state->target;
}

std::expected<void, FolderError> FolderReplacement::addFile(const fs::path& name, std::string_view bytes) {
    State& state = *m_state;
    const fs::path path = state.shown / name;
    if (!isPlainFileName(name))
        return folderFailure(Kind::CannotWrite, path, EINVAL);
    const std::string plain = name.string();
    FileDescriptor file;
    {
        // Once the end of the program has emptied the hidden folder, nothing more goes into it.
        const TemporaryStep making(*state.tracked);
        if (!making.taken())
            return folderFailure(Kind::Stopped, state.shown, 0);
        file = FileDescriptor(runStep(ReplacementStep::WriteFile, [&] {
            return ::openat(state.folder.get(), plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        }));
    }
    if (file.get() < 0)
        return folderFailure(Kind::CannotWrite, path, errno);
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t put = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            const int error = errno;
            ::unlinkat(state.folder.get(), plain.c_str(), 0);
            return folderFailure(Kind::CannotWrite, path, error);
        }
        written += static_cast<std::size_t>(put);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // The disk starts on the file now, while the others are written; commit then waits for it.
    ::sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    state.names.push_back(plain);
    state.open.push_back(std::move(file));
    return {};
}

std::expected<fs::path, FolderError> FolderReplacement::commit() {
    State& state = *m_state;
    if (writesAbandoned())
        return folderFailure(Kind::Stopped, state.shown, 0);
    const int parent = state.parent.get();
    const int folder = state.folder.get();
    for (std::size_t i = 0; i < state.open.size(); ++i)
        if (runStep(ReplacementStep::FlushFile, [&] { return ::fsync(state.open[i].get()); }) != 0)
            return folderFailure(Kind::CannotWrite, state.shown / state.names[i], errno);
    state.open.clear();

    // Another save of the same folder may make or remove the target meanwhile: then the step is taken again
    // on what is there now.
    std::string oldName; // where the old folder is once the new one has its place
    bool exchanged = false;
    FileDescriptor old; // open (and, when it steps aside, locked) until the replacement ends
    DisplacedMarker marker;
    for (int attempt = 0;; ++attempt) {
        const bool lastAttempt = attempt == 3;
        state.dropCarried();
        const int opened =
            ::openat(parent, state.targetName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        old = FileDescriptor(opened);
        if (opened < 0 && openError != ENOENT)
            return openError == ELOOP || openError == ENOTDIR
                       ? folderFailure(Kind::NotAFolder, state.shown, 0)
                       : folderFailure(Kind::CannotReplace, state.shown, openError);
        if (old.get() >= 0) {
            // A folder its owner made read-only is kept as it is, whoever runs the program; so is one we
            // may not write.
            struct stat status {};
            if (::fstat(old.get(), &status) != 0)
                return folderFailure(Kind::CannotReplace, state.shown, errno);
            if (!(status.st_mode & S_IWUSR))
                return folderFailure(Kind::CannotWrite, state.shown, EACCES);
            if (::faccessat(parent, state.targetName.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
                return folderFailure(Kind::CannotWrite, state.shown, errno);
            if (auto carried = state.carryFrom(old.get()); !carried) {
                state.dropCarried();
                return std::unexpected(std::move(carried.error()));
            }
        }
        if (runStep(ReplacementStep::FlushFolder, [&] { return ::fsync(folder); }) != 0) {
            const int error = errno;
            state.dropCarried();
            return folderFailure(Kind::CannotWrite, state.shown, error);
        }

        // The names change from here on. Once the end of the program has removed the new set they must
        // not; while they change, it waits.
        const TemporaryStep placing(*state.tracked);
        if (!placing.taken()) {
            state.dropCarried();
            return folderFailure(Kind::Stopped, state.shown, 0);
        }

        if (old.get() < 0) {
            // The first set: the new folder takes the free name, unless a folder appeared there meanwhile.
            int placed = runStep(ReplacementStep::PutInPlace, [&] {
                return renameWith(parent, state.hiddenName, state.targetName, RenameFlag::NoReplace);
            });
            if (placed != 0 && unsupportedFlags(errno))
                placed = renameIn(parent, state.hiddenName, state.targetName);
            if (placed == 0)
                break;
            if ((errno == EEXIST || errno == ENOTEMPTY) && !lastAttempt)
                continue;
            return folderFailure(Kind::CannotReplace, state.shown, errno);
        }

        if (runStep(ReplacementStep::Exchange, [&] {
                return renameWith(parent, state.hiddenName, state.targetName, RenameFlag::Exchange);
            }) == 0) {
            // The hidden name now holds the old set, which the end of the program may remove as well.
            exchanged = true;
            oldName = state.hiddenName;
            break;
        }
        if (errno == ENOENT && !lastAttempt)
            continue;
        if (!unsupportedFlags(errno))
            return folderFailure(Kind::CannotReplace, state.shown, errno);

        // No exchange on this file system: the old folder steps aside under a hidden name of its own, locked
        // so that no sweep takes it while it may still have to come back, and the new one takes its name.
        // Its marker names the target: should the run be killed before the new folder has the name, the
        // next sweep puts the old one back.
        ::flock(old.get(), LOCK_EX | LOCK_NB);
        const std::string aside = hidden::freshName();
        if (!marker.mark(parent, aside, state.targetName)) {
            const int error = errno;
            state.dropCarried();
            return folderFailure(Kind::CannotReplace, state.shown, error);
        }
        if (runStep(ReplacementStep::Displace, [&] { return renameIn(parent, state.targetName, aside); }) !=
            0) {
            marker.remove();
            if (errno == ENOENT && !lastAttempt)
                continue;
            return folderFailure(Kind::CannotReplace, state.shown, errno);
        }
        if (runStep(ReplacementStep::PutInPlace,
                    [&] { return renameIn(parent, state.hiddenName, state.targetName); }) != 0) {
            const int error = errno;
            if (renameIn(parent, aside, state.targetName) != 0)
                marker.keep();
            state.dropCarried();
            return folderFailure(Kind::CannotReplace, state.shown, error);
        }
        oldName = aside;
        break;
    }
    state.hiddenHoldsNew = false;

    if (runStep(ReplacementStep::FlushParent, [&] { return ::fsync(parent); }) != 0) {
        // Not on disk for sure: the old set goes back to its place, so a failure leaves what was there;
        // unless the end of the program has removed the old set meanwhile, and the new one stays.
        const int error = errno;
        if (const TemporaryStep undoing(*state.tracked); undoing.taken()) {
            if (exchanged) {
                state.hiddenHoldsNew =
                    renameWith(parent, state.hiddenName, state.targetName, RenameFlag::Exchange) == 0;
            } else if (renameIn(parent, state.targetName, state.hiddenName) == 0) {
                state.hiddenHoldsNew = true;
                if (!oldName.empty() && renameIn(parent, oldName, state.targetName) != 0) {
                    state.hiddenHoldsNew = renameIn(parent, state.hiddenName, state.targetName) != 0;
                    if (state.hiddenHoldsNew)
                        marker.keep(); // nothing has the name: the old set is to come back by a sweep
                }
            }
        }
        if (!state.hiddenHoldsNew && !oldName.empty()) {
            // The new set stayed in place after all; the old one is what is left over, and its marker
            // goes with it.
            if (FileDescriptor oldFolder(
                    ::openat(parent, oldName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                oldFolder.get() >= 0)
                hidden::removeFolderOfFiles(parent, oldName, oldFolder.get());
        }
        state.dropCarried();
        return folderFailure(Kind::CannotWrite, state.shown, error);
    }

    // The new set is in place and on disk. Removing the old folder is tidying up: if it fails, the folder
    // stays under its hidden name, unlocked, and the next sweep of this parent removes it. One that stepped
    // aside is known to the end of the program from now on, as the hidden name is after an exchange.
    std::optional<TrackedTemporary> asideTracked;
    if (!exchanged && !oldName.empty())
        asideTracked.emplace(parent, oldName, TrackedTemporary::Kind::Folder);
    if (!oldName.empty()) {
        FileDescriptor oldFolder(
            ::openat(parent, oldName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (oldFolder.get() >= 0 && runStep(ReplacementStep::RemoveOld, [] { return 0; }) == 0)
            hidden::removeFolderOfFiles(parent, oldName, oldFolder.get());
    }
    state.carried.clear();
    return state.target;
}

void removeAbandonedReplacements(const fs::path& parent) {
    // The same sweep as a file replacement's: hidden folders and files alike, running ones left alone.
    if (const FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        folder.get() >= 0)
        hidden::removeAbandoned(folder.get());
}

} // namespace platform
