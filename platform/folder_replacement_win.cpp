// Replacing a folder's files as one set on Windows, which cannot exchange two names in one step: the old
// folder steps aside under a hidden name and the new one takes its name, each move written through to
// disk; the old folder is removed afterwards.
#include "platform/folder_replacement.h"

#include "platform/file_protection_win.h"
#include "platform/folder_target.h"
#include "platform/handle_win.h"
#include "platform/hidden_names.h"
#include "platform/hidden_temporaries_win.h"
#include "platform/system_error_win.h"
#include "platform/system_path_win.h"
#include "platform/unfinished_writes_win.h"
#include "platform/utf8_path.h"
#include "platform/wide_text_win.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Kind = FolderError::Kind;

// Runs one step's system call, unless a test makes that step fail: 0, or the step's error number.
template <class Call> int runStep(ReplacementStep step, Call call) {
    if (const int error = injectedReplacementFault(step); error != 0)
        return error;
    return call() ? 0 : lastErrorAsErrno();
}

bool moveWrittenThrough(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
}

// The old folders a commit moved aside: sets that another one has taken the place of. They are held open
// while the commit runs, so no sweep takes one that may still have to come back, and removed as it ends.
// Removing them is tidying up: one that cannot be removed stays under its hidden name and goes with the
// next sweep of its parent.
class SupersededFolders {
public:
    SupersededFolders() = default;
    SupersededFolders(const SupersededFolders&) = delete;
    SupersededFolders& operator=(const SupersededFolders&) = delete;
    ~SupersededFolders() {
        m_claims.clear();
        for (const std::wstring& folder : m_folders)
            if (runStep(ReplacementStep::RemoveOld, [] { return true; }) == 0)
                hidden::removeFolderOfFiles(folder);
    }

    void add(std::wstring folder, Handle claim) {
        m_folders.push_back(std::move(folder));
        m_claims.push_back(std::move(claim));
    }

private:
    std::vector<std::wstring> m_folders;
    std::vector<Handle> m_claims;
};

// The marker of the old folder while it stands aside (hidden::markDisplaced), removed when this goes:
// unless kept, for when the folder it marks is the only copy of the old set and nothing has its name.
class DisplacedMarker {
public:
    DisplacedMarker() = default;
    DisplacedMarker(const DisplacedMarker&) = delete;
    DisplacedMarker& operator=(const DisplacedMarker&) = delete;
    ~DisplacedMarker() { remove(); }

    bool mark(const std::wstring& aside, const std::wstring& from) {
        remove();
        m_lock = hidden::markDisplaced(aside, from);
        m_aside = aside;
        return m_lock.valid();
    }
    void remove() {
        if (m_lock.valid())
            hidden::unmarkDisplaced(m_aside);
        m_lock.close();
    }
    void keep() { m_lock.close(); }

private:
    std::wstring m_aside;
    Handle m_lock;
};

} // namespace

struct FolderReplacement::State {
    fs::path shown; // the folder as the caller named it, for the errors
    fs::path target;
    std::wstring parent;
    std::wstring targetName;
    std::wstring targetPath;
    std::wstring hiddenPath;                 // the new folder until it takes the target's name
    std::optional<TrackedTemporary> tracked; // ... known to the end of the program meanwhile
    Handle claim;                            // the new folder, held open while the replacement runs
    bool hiddenHoldsNew = true;              // the hidden name still names the new folder
    std::vector<std::string> names;          // files of the new set
    std::vector<std::string> carried;        // entries of the old folder linked into the new one

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (hiddenHoldsNew && claim.valid()) {
            claim.close();
            hidden::removeFolderOfFiles(hiddenPath);
        }
    }

    std::wstring inNew(const std::string& name) const { return hiddenPath + L"\\" + widen(name); }

    void dropCarried() {
        for (const std::string& name : carried)
            DeleteFileW(inNew(name).c_str());
        carried.clear();
    }

    // Links the old folder's own entries into the new one (copies them where the file system has no
    // links) and gives the new folder the old one's access list.
    // `old` is the folder at `oldPath`, held open: should another save move it meanwhile, the links fail
    // with ENOENT and the caller tries again.
    std::expected<void, FolderError> carryFrom(const Handle& old, const std::wstring& oldPath) {
        for (const hidden::FolderEntry& entry : hidden::folderEntries(old)) {
            const std::string name = narrow(entry.name);
            const fs::path path = shown / pathFromUtf8(name);
            const bool link = entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
            const bool folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !link;
            const bool named = std::find(names.begin(), names.end(), name) != names.end();
            const auto goesAlong = carriesOver(path, named, !folder, folder);
            if (!goesAlong)
                return std::unexpected(goesAlong.error());
            const std::wstring from = oldPath + L"\\" + entry.name;
            if (named && !link) {
                // A file of the new set takes the access list and attributes of the file it replaces, as
                // a single file's replacement does; one its owner made read-only is not replaced, and
                // with it the whole set.
                if (entry.attributes & FILE_ATTRIBUTE_READONLY)
                    return folderFailure(Kind::ReadOnly, path, EACCES);
                if (auto kept = keepProtection(from, inNew(name)); !kept)
                    return folderFailure(Kind::CannotWrite, path, kept.error());
            }
            if (!*goesAlong)
                continue;
            const int error = runStep(ReplacementStep::CarryEntry, [&] {
                if (CreateHardLinkW(inNew(name).c_str(), from.c_str(), nullptr))
                    return true;
                const DWORD linkError = GetLastError();
                if (linkError != ERROR_NOT_SUPPORTED && linkError != ERROR_INVALID_FUNCTION)
                    return false;
                return static_cast<bool>(CopyFileW(from.c_str(), inNew(name).c_str(), TRUE));
            });
            if (error != 0)
                return folderFailure(Kind::CannotReplace, path, error);
            carried.push_back(name);
        }
        DWORD needed = 0;
        GetFileSecurityW(oldPath.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
        std::vector<unsigned char> descriptor(needed);
        if (needed > 0 &&
            GetFileSecurityW(oldPath.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
            SetFileSecurityW(hiddenPath.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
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
    state->parent = systemPath(target->parent_path());
    state->targetName = target->filename().wstring();
    state->targetPath = state->parent + L"\\" + state->targetName;
    const DWORD attributes = GetFileAttributesW(state->targetPath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return folderFailure(Kind::NotAFolder, given, 0);

    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::wstring path = state->parent + L"\\" + widen(hidden::freshName());
        state->tracked.reset();
        state->tracked.emplace(path, TrackedTemporary::Kind::Folder);
        const TemporaryStep making(*state->tracked);
        if (!making.taken())
            return folderFailure(Kind::Stopped, given, 0);
        if (const int error =
                runStep(ReplacementStep::MakeFolder,
                        [&] { return static_cast<bool>(CreateDirectoryW(path.c_str(), nullptr)); });
            error != 0) {
            if (error == EEXIST)
                continue;
            return folderFailure(Kind::CannotCreate, given, error);
        }
        std::optional<Handle> claim = hidden::claimFolder(path);
        if (!claim)
            continue; // a sweep took it before our claim: it removes it
        state->hiddenPath = path;
        state->claim = std::move(*claim);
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
    const std::u8string plain = name.u8string();
    const std::string utf8(plain.begin(), plain.end());
    const std::wstring file = state.inNew(utf8);
    Handle opened;
    {
        // Once the end of the program has emptied the hidden folder, nothing more goes into it.
        const TemporaryStep making(*state.tracked);
        if (!making.taken())
            return folderFailure(Kind::Stopped, state.shown, 0);
        if (const int error =
                runStep(ReplacementStep::WriteFile,
                        [&] {
                            opened = Handle(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
                            return opened.valid();
                        });
            error != 0)
            return folderFailure(Kind::CannotWrite, path, error);
    }
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
        DWORD put = 0;
        if (!WriteFile(opened.get(), bytes.data(), chunk, &put, nullptr)) {
            const int error = lastErrorAsErrno();
            opened.close();
            DeleteFileW(file.c_str());
            return folderFailure(Kind::CannotWrite, path, error);
        }
        bytes.remove_prefix(put);
    }
    state.names.push_back(utf8);
    // Closed at once: the end of the program can then remove it and its folder (a file open in a write
    // could not go until the write let go of it); commit flushes each file by its name.
    return {};
}

std::expected<fs::path, FolderError> FolderReplacement::commit() {
    State& state = *m_state;
    if (writesAbandoned())
        return folderFailure(Kind::Stopped, state.shown, 0);
    for (const std::string& name : state.names)
        if (const int error = runStep(ReplacementStep::FlushFile,
                                      [&] {
                                          const Handle file(CreateFileW(
                                              state.inNew(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                                          return file.valid() && FlushFileBuffers(file.get());
                                      });
            error != 0)
            return folderFailure(Kind::CannotWrite, state.shown / pathFromUtf8(name), error);

    // A commit is several moves, not one exchange: commits in this program go one at a time, so that two
    // saves of the same folder never step into each other's gap. A save in another program may still
    // make, move or replace the target meanwhile: then the step is taken again on what is there now.
    // Every old folder moved aside is removed in the end.
    static std::mutex oneAtATime;
    const std::lock_guard commitsInThisProgram(oneAtATime);
    SupersededFolders superseded;
    for (int attempt = 0;; ++attempt) {
        const bool lastAttempt = attempt == 7;
        state.dropCarried();
        Handle old;
        const DWORD attributes = GetFileAttributesW(state.targetPath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (const int error = lastErrorAsErrno(); error != ENOENT)
                return folderFailure(Kind::CannotReplace, state.shown, error);
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return folderFailure(Kind::NotAFolder, state.shown, 0);
        } else {
            std::optional<Handle> claim = hidden::claimFolder(state.targetPath);
            if (!claim) {
                const int error = lastErrorAsErrno();
                if (error == ENOENT && !lastAttempt)
                    continue; // moved away meanwhile
                return folderFailure(Kind::CannotReplace, state.shown, error);
            }
            old = std::move(*claim);
            if (auto carried = state.carryFrom(old, state.targetPath); !carried) {
                state.dropCarried();
                if (carried.error().systemError == ENOENT && !lastAttempt)
                    continue; // moved away meanwhile
                return std::unexpected(std::move(carried.error()));
            }
        }

        // The names change from here on. Once the end of the program has removed the new set they must
        // not; while they change, it waits.
        const TemporaryStep placing(*state.tracked);
        if (!placing.taken()) {
            state.dropCarried();
            return folderFailure(Kind::Stopped, state.shown, 0);
        }

        if (!old.valid()) {
            // The first set: the new folder takes the free name, unless a folder appeared there meanwhile.
            const int error = runStep(ReplacementStep::PutInPlace,
                                      [&] { return moveWrittenThrough(state.hiddenPath, state.targetPath); });
            if (error == 0)
                break;
            if (error == EEXIST && !lastAttempt)
                continue;
            return folderFailure(Kind::CannotReplace, state.shown, error);
        }

        // The old folder steps aside under a hidden name of its own, held open so that no sweep takes it
        // while it may still have to come back. Its marker names the target: should the run be killed
        // before the new folder has the name, the next sweep puts the old one back.
        const std::wstring aside = state.parent + L"\\" + widen(hidden::freshName());
        DisplacedMarker marker;
        if (!marker.mark(aside, state.targetName)) {
            const int error = lastErrorAsErrno();
            state.dropCarried();
            return folderFailure(Kind::CannotReplace, state.shown, error);
        }
        if (const int error = runStep(ReplacementStep::Displace,
                                      [&] { return moveWrittenThrough(state.targetPath, aside); });
            error != 0) {
            marker.remove();
            if (error == ENOENT && !lastAttempt)
                continue;
            state.dropCarried();
            return folderFailure(Kind::CannotReplace, state.shown, error);
        }
        const int error = runStep(ReplacementStep::PutInPlace,
                                  [&] { return moveWrittenThrough(state.hiddenPath, state.targetPath); });
        if (error == 0) {
            superseded.add(aside, std::move(old));
            break;
        }
        if (error == EEXIST && !lastAttempt) {
            // Another save put its set in the gap: ours takes its place on the next round.
            superseded.add(aside, std::move(old));
            continue;
        }
        if (!moveWrittenThrough(aside, state.targetPath))
            marker.keep(); // nothing has the name: the old set is to come back by a sweep
        state.dropCarried();
        return folderFailure(Kind::CannotReplace, state.shown, error);
    }
    state.hiddenHoldsNew = false;
    state.tracked.reset();
    state.claim.close();
    state.carried.clear();
    return state.target;
}

void removeAbandonedReplacements(const fs::path& parent) {
    hidden::removeAbandoned(systemPath(parent));
}

} // namespace platform
