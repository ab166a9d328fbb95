// Replacing a folder's files as one set, the same on every system: the steps, their order and their undo,
// over the system's calls (replacement_calls.h). The new set is written into a hidden folder beside the
// target. Its commit carries over what the old folder keeps, flushes, and exchanges the two folders' names
// in one step; where the file system cannot, the old folder steps aside (marked, so that a sweep can put
// it back) and the new one takes its name. A flush that fails after that is undone.
#include "platform/folder_replacement.h"

#include "platform/folder_target.h"
#include "platform/hidden_names.h"
#include "platform/hidden_temporary.h"
#include "platform/replacement_calls.h"
#include "platform/unfinished_writes.h"
#include "platform/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Kind = FolderError::Kind;
using calls::Move;

// A commit takes its step again, on what is there now, when another save made, moved or replaced the
// target meanwhile; this many times at the most.
constexpr int kAttempts = 8;

// Where the file system has no exchange of two names, the old folder steps aside instead; any other error
// is a real one.
bool cannotExchange(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// A name that another save took meanwhile.
bool taken(int error) {
    return error == EEXIST || error == ENOTEMPTY;
}

// The marker of an old folder standing aside (hidden_temporaries_*.h), removed when this goes: unless
// kept, for when the folder it marks is the only copy of the old set and nothing has its name.
class DisplacedMarker {
public:
    DisplacedMarker(const calls::Folder& parent, fs::path aside, calls::Held lock)
        : m_parent(&parent), m_aside(std::move(aside)), m_lock(std::move(lock)) {}
    DisplacedMarker(DisplacedMarker&&) noexcept = default;
    DisplacedMarker& operator=(DisplacedMarker&&) noexcept = default;
    ~DisplacedMarker() {
        if (m_lock.valid())
            calls::unmarkDisplaced(*m_parent, m_aside);
    }
    void keep() { m_lock.close(); }

private:
    const calls::Folder* m_parent;
    fs::path m_aside;
    calls::Held m_lock;
};

// An old set out of the target's place, under a hidden name: held, so that no sweep takes it while it may
// still have to come back, until the commit removes it.
struct Superseded {
    fs::path name;
    calls::Folder folder;
    std::optional<DisplacedMarker> marker; // where it stepped aside rather than exchanged
};

// One round of a commit: the new set in place (`done`), or a step to take again on what is there now; and
// the old set it moved out of the place, if any.
struct Round {
    bool done = false;
    std::optional<Superseded> superseded;
};

} // namespace

struct FolderReplacement::State {
    fs::path shown; // the folder as the caller named it, for the errors
    fs::path target;
    fs::path targetName;
    calls::Folder parent;
    HiddenTemporary hidden;           // the new set; declared after `parent`, so it goes first
    std::vector<fs::path> names;      // files of the new set
    std::vector<calls::File> written; // ... as kept until they are flushed
    std::vector<fs::path> carried;    // entries of the old folder linked into the new one

    std::unexpected<FolderError> fail(Kind kind, int error) { return folderFailure(kind, shown, error); }

    void dropCarried() {
        for (const fs::path& name : carried)
            calls::remove(hidden.folder(), name);
        carried.clear();
    }

    std::expected<void, FolderError> flushWritten();
    std::expected<std::optional<calls::Folder>, FolderError> openOld();
    std::expected<void, FolderError> carryFrom(const calls::Folder& old);
    std::expected<void, FolderError> carryFileAttributes(const calls::Folder& old, const fs::path& name);
    std::expected<Round, FolderError> placeRound(bool lastAttempt);
    std::expected<Round, FolderError> displace(calls::Folder old, bool lastAttempt);
    bool undo(Round& last);
    void remove(Superseded superseded);
};

std::expected<void, FolderError> FolderReplacement::State::flushWritten() {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (auto flushed = runStep(ReplacementStep::FlushFile,
                                   [&] { return calls::flushFile(hidden.folder(), names[i], written[i]); });
            !flushed)
            return folderFailure(Kind::CannotWrite, shown / names[i], flushed.error());
    written.clear();
    return {};
}

// The old folder, held; none when the target is missing (the first set).
std::expected<std::optional<calls::Folder>, FolderError> FolderReplacement::State::openOld() {
    auto old = calls::openFolderIn(parent, targetName);
    if (!old) {
        if (old.error() == ENOENT)
            return std::nullopt;
        if (old.error() == ENOTDIR || old.error() == ELOOP)
            return fail(Kind::NotAFolder, 0);
        return fail(Kind::CannotReplace, old.error());
    }
    // A folder its owner made read-only is kept as it is, whoever runs the program; so is one we may not
    // write.
    const auto status = calls::statusOf(parent, targetName);
    if (!status)
        return fail(Kind::CannotWrite, status.error());
    if (status->readOnly)
        return fail(Kind::CannotWrite, EACCES);
    if (status->writeError != 0)
        return fail(Kind::CannotWrite, status->writeError);
    return std::optional<calls::Folder>(std::move(*old));
}

// Links the old folder's own entries into the new one, gives each file of the new set the attributes of
// the one it replaces, and gives the new folder the old one's.
std::expected<void, FolderError> FolderReplacement::State::carryFrom(const calls::Folder& old) {
    const auto entries = calls::entriesOf(old);
    if (!entries)
        return fail(Kind::CannotReplace, entries.error());
    for (const calls::Entry& entry : *entries) {
        const fs::path path = shown / entry.name;
        const bool named = std::find(names.begin(), names.end(), entry.name) != names.end();
        const bool isFolder = entry.type == calls::Type::Folder;
        const auto goesAlong = carriesOver(
            path, named, entry.type == calls::Type::File || entry.type == calls::Type::Link, isFolder);
        if (!goesAlong)
            return std::unexpected(goesAlong.error());
        if (!*goesAlong) { // a file the new set replaces
            if (auto kept = carryFileAttributes(old, entry.name); !kept)
                return kept;
            continue;
        }
        if (auto linked = runStep(ReplacementStep::CarryEntry,
                                  [&] { return calls::link(old, entry.name, hidden.folder()); });
            !linked)
            return folderFailure(Kind::CannotReplace, path, linked.error());
        carried.push_back(entry.name);
    }
    calls::carryFolderAttributes(old, hidden.folder());
    return {};
}

// A file of the new set takes the attributes of the file it replaces, as a single file's replacement does;
// one its owner made read-only is not replaced, whoever runs the program, and with it the whole set.
std::expected<void, FolderError> FolderReplacement::State::carryFileAttributes(const calls::Folder& old,
                                                                               const fs::path& name) {
    const fs::path path = shown / name;
    const auto status = calls::statusOf(old, name);
    if (!status)
        return folderFailure(Kind::CannotWrite, path, status.error());
    if (status->type != calls::Type::File)
        return {}; // a link goes, and the new file is made as any new file
    if (status->readOnly)
        return folderFailure(Kind::ReadOnly, path, EACCES);
    if (auto carried = calls::carryAttributes(old, name, hidden.folder(), name); !carried)
        return folderFailure(Kind::CannotWrite, path, carried.error());
    return {};
}

std::expected<Round, FolderError> FolderReplacement::State::placeRound(bool lastAttempt) {
    dropCarried();
    auto old = openOld();
    std::expected<void, FolderError> carried;
    if (old && *old)
        carried = carryFrom(**old);
    if (!old || !carried) {
        const FolderError error = old ? carried.error() : old.error();
        if (error.systemError == ENOENT && !lastAttempt)
            return Round{}; // moved away meanwhile
        return std::unexpected(error);
    }
    if (auto flushed =
            runStep(ReplacementStep::FlushFolder, [&] { return calls::flushFolder(hidden.folder()); });
        !flushed)
        return fail(Kind::CannotWrite, flushed.error());

    // The names change from here on. Once the end of the program has removed the new set they must not;
    // while they change, it waits.
    const TemporaryStep placing(hidden.tracked());
    if (!placing.taken())
        return fail(Kind::Stopped, 0);
    if (!*old) {
        // The first set: the new folder takes the free name, unless a folder appeared there meanwhile.
        auto placed = runStep(ReplacementStep::PutInPlace, [&] {
            return calls::move(parent, hidden.name(), targetName, Move::NotReplacing);
        });
        if (!placed && !(taken(placed.error()) && !lastAttempt))
            return fail(Kind::CannotReplace, placed.error());
        return Round{placed.has_value(), std::nullopt};
    }
    auto exchanged = runStep(ReplacementStep::Exchange, [&] {
        return calls::move(parent, hidden.name(), targetName, Move::Exchanging);
    });
    if (exchanged) // the hidden name now holds the old set, which the end of the program may remove as well
        return Round{true, Superseded{hidden.name(), std::move(**old), std::nullopt}};
    if (exchanged.error() == ENOENT && !lastAttempt)
        return Round{};
    if (!cannotExchange(exchanged.error()))
        return fail(Kind::CannotReplace, exchanged.error());
    return displace(std::move(**old), lastAttempt);
}

// No exchange on this file system: the old folder steps aside under a hidden name of its own, held so that
// no sweep takes it while it may still have to come back, and the new one takes its name. Its marker names
// the target: should the run be killed before the new folder has the name, the next sweep puts the old one
// back.
std::expected<Round, FolderError> FolderReplacement::State::displace(calls::Folder old, bool lastAttempt) {
    const fs::path aside = pathFromUtf8(hidden::freshName());
    auto lock = calls::markDisplaced(parent, aside, targetName);
    if (!lock)
        return fail(Kind::CannotReplace, lock.error());
    Superseded superseded{aside, std::move(old), DisplacedMarker(parent, aside, std::move(*lock))};
    if (auto moved = runStep(ReplacementStep::Displace,
                             [&] { return calls::move(parent, targetName, aside, Move::NotReplacing); });
        !moved) {
        if (moved.error() == ENOENT && !lastAttempt)
            return Round{};
        return fail(Kind::CannotReplace, moved.error());
    }
    auto placed = runStep(ReplacementStep::PutInPlace,
                          [&] { return calls::move(parent, hidden.name(), targetName, Move::NotReplacing); });
    if (placed)
        return Round{true, std::move(superseded)};
    // Another save put its set in the gap: ours takes its place on the next round.
    if (taken(placed.error()) && !lastAttempt)
        return Round{false, std::move(superseded)};
    if (!calls::move(parent, aside, targetName, Move::NotReplacing))
        superseded.marker->keep(); // nothing has the name: the old set is to come back by a sweep
    return fail(Kind::CannotReplace, placed.error());
}

// After the new set took the place, its name is not on disk for sure: the old set goes back, so that a
// failure leaves what was there; unless the end of the program has removed the old set meanwhile, and the
// new one stays. Whether the old set is to be kept: back in its place, or standing aside as the only copy.
bool FolderReplacement::State::undo(Round& last) {
    const TemporaryStep undoing(hidden.tracked());
    if (!undoing.taken())
        return false;
    if (last.superseded && !last.superseded->marker) { // exchanged
        hidden.setHoldsOurs(calls::move(parent, hidden.name(), targetName, Move::Exchanging).has_value());
        return hidden.holdsOurs();
    }
    if (!calls::move(parent, targetName, hidden.name(), Move::NotReplacing))
        return false;
    hidden.setHoldsOurs(true);
    if (!last.superseded || calls::move(parent, last.superseded->name, targetName, Move::NotReplacing))
        return true;
    // The old set cannot come back: the new one stays after all, or, failing that, nothing has the name and
    // a sweep puts the old set back.
    hidden.setHoldsOurs(!calls::move(parent, hidden.name(), targetName, Move::NotReplacing));
    if (hidden.holdsOurs())
        last.superseded->marker->keep();
    return hidden.holdsOurs();
}

// Removing an old set is tidying up: one that cannot be removed stays under its hidden name, unheld, and
// the next sweep of the parent removes it.
void FolderReplacement::State::remove(Superseded superseded) {
    const TrackedTemporary tracking(parent, superseded.name, TrackedTemporary::Kind::Folder);
    if (!runStep(ReplacementStep::RemoveOld, [] { return std::expected<void, int>(); }))
        return;
    // What has the name goes, which is not the folder held when another save exchanged names meanwhile.
    superseded.folder = {};
    if (auto folder = calls::openFolderIn(parent, superseded.name))
        calls::removeFolderOfFiles(parent, superseded.name, std::move(*folder));
}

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
    state->targetName = target->filename();
    auto parent = calls::openFolder(target->parent_path());
    if (!parent)
        return folderFailure(Kind::CannotCreate, given, parent.error());
    state->parent = std::move(*parent);
    if (const auto existing = calls::statusOf(state->parent, state->targetName);
        existing && existing->type != calls::Type::Folder)
        return folderFailure(Kind::NotAFolder, given, 0);
    if (auto made =
            state->hidden.make(state->parent, HiddenTemporary::Kind::Folder, ReplacementStep::MakeFolder);
        !made)
        return made.error() == ECANCELED ? folderFailure(Kind::Stopped, given, 0)
                                         : folderFailure(Kind::CannotCreate, given, made.error());
    return FolderReplacement(std::move(state));
}

const fs::path& FolderReplacement::target() const {
    return m_state->target;
}

std::expected<void, FolderError> FolderReplacement::addFile(const fs::path& name, std::string_view bytes) {
    State& state = *m_state;
    const fs::path path = state.shown / name;
    if (!isPlainFileName(name))
        return folderFailure(Kind::CannotWrite, path, EINVAL);
    std::expected<calls::File, int> file;
    {
        // Once the end of the program has emptied the hidden folder, nothing more goes into it.
        const TemporaryStep making(state.hidden.tracked());
        if (!making.taken())
            return state.fail(Kind::Stopped, 0);
        file =
            runStep(ReplacementStep::WriteFile, [&] { return calls::makeFile(state.hidden.folder(), name); });
    }
    if (!file)
        return folderFailure(Kind::CannotWrite, path, file.error());
    if (auto put = calls::write(*file, bytes); !put) {
        file->close();
        calls::remove(state.hidden.folder(), name);
        return folderFailure(Kind::CannotWrite, path, put.error());
    }
    state.names.push_back(name);
    state.written.push_back(calls::written(std::move(*file)));
    return {};
}

std::expected<fs::path, FolderError> FolderReplacement::commit() {
    State& state = *m_state;
    if (writesAbandoned())
        return state.fail(Kind::Stopped, 0);
    if (auto flushed = state.flushWritten(); !flushed)
        return std::unexpected(flushed.error());

    // Where two names cannot be exchanged in one step, commits in this program go one at a time, so that two
    // saves of one folder never step into each other's gap.
    static std::mutex oneAtATime;
    std::unique_lock commitsInThisProgram(oneAtATime, std::defer_lock);
    if (calls::commitsOneAtATime())
        commitsInThisProgram.lock();
    std::vector<Superseded> superseded; // every old set moved out of the place, the last one last
    Round round;
    for (int attempt = 0; !round.done; ++attempt) {
        auto taken = state.placeRound(attempt + 1 == kAttempts);
        if (!taken) {
            state.dropCarried();
            return std::unexpected(taken.error());
        }
        round = std::move(*taken);
        if (round.superseded && !round.done)
            superseded.push_back(std::move(*round.superseded));
    }
    state.hidden.setHoldsOurs(false);

    if (auto flushed =
            runStep(ReplacementStep::FlushParent, [&] { return calls::flushFolder(state.parent); });
        !flushed) {
        if (!state.undo(round) && round.superseded)
            state.remove(std::move(*round.superseded)); // the new set stayed: the old one is left over
        for (Superseded& other : superseded)
            state.remove(std::move(other));
        state.dropCarried();
        return state.fail(Kind::CannotWrite, flushed.error());
    }
    // The new set is in place and on disk; the old sets go.
    if (round.superseded)
        superseded.push_back(std::move(*round.superseded));
    for (Superseded& old : superseded)
        state.remove(std::move(old));
    state.hidden.release();
    state.carried.clear();
    return state.target;
}

void removeAbandonedReplacements(const fs::path& parent) {
    // The same sweep as a file replacement's: hidden folders and files alike, running ones left alone.
    if (const auto folder = calls::openFolder(parent))
        calls::sweep(*folder);
}

} // namespace platform
