// Replacing one file, the same on every system: the steps, their order and their undo, over the system's
// calls (replacement_calls.h).
#include "platform/file_replacement.h"

#include "platform/file_target.h"
#include "platform/hidden_temporary.h"
#include "platform/replacement_calls.h"
#include "platform/unfinished_writes.h"

#include <cerrno>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Kind = FileError::Kind;

std::unexpected<FileError> fileFailure(Kind kind, int error) {
    return std::unexpected(FileError{kind, error});
}

// A temporary that could not be made: the program is ending, or the folder takes no new file.
std::unexpected<FileError> notMade(int error) {
    return error == ECANCELED ? fileFailure(Kind::Stopped, 0) : fileFailure(Kind::CannotCreate, error);
}

// What stands under the target's name that no replacement takes the place of: anything but a regular file
// (EISDIR for a folder, so the user is told which it is), and a file its owner made read-only, whoever
// runs the program (root could write past the permission, but the owner said not to).
std::expected<void, FileError> replaceable(const calls::Status& status) {
    if (status.type != calls::Type::File)
        return fileFailure(Kind::NotAFile, status.type == calls::Type::Folder ? EISDIR : 0);
    if (status.readOnly)
        return fileFailure(Kind::ReadOnly, EACCES);
    return {};
}

} // namespace

struct FileReplacement::State {
    fs::path target;
    fs::path folderPath;
    fs::path targetName;
    calls::Folder folder;      // the target's, open while the replacement runs
    HiddenTemporary temporary; // declared after `folder`, so it goes first
    HiddenTemporary scratch;

    // Removes the temporary and reports `kind` with the error number `error`.
    std::unexpected<FileError> fail(Kind kind, int error) {
        temporary.remove();
        return fileFailure(kind, error);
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
    state->targetName = std::move(replaced->name);
    state->folderPath = std::move(replaced->folder);
    auto folder = calls::openFolder(state->folderPath);
    if (!folder)
        return fileFailure(Kind::CannotCreate, folder.error());
    state->folder = std::move(*folder);

    if (const auto existing = calls::statusOf(state->folder, state->targetName)) {
        if (auto kept = replaceable(*existing); !kept)
            return std::unexpected(kept.error());
        // One we may not write stays as it is, as writing it in place would.
        if (existing->writeError != 0)
            return fileFailure(Kind::CannotReplace, existing->writeError);
    } else if (existing.error() != ENOENT) {
        return fileFailure(Kind::CannotCreate, existing.error());
    }

    calls::sweep(state->folder);
    if (auto made = state->temporary.make(state->folder, HiddenTemporary::Kind::File); !made)
        return notMade(made.error());
    return FileReplacement(std::move(state));
}

const fs::path& FileReplacement::target() const {
    return m_state->target;
}

fs::path FileReplacement::temporaryPath() const {
    return m_state->folderPath / m_state->temporary.name();
}

std::expected<fs::path, FileError> FileReplacement::scratchFolder() {
    State& state = *m_state;
    if (!state.scratch.holdsOurs())
        if (auto made = state.scratch.make(state.folder, HiddenTemporary::Kind::PrivateFolder); !made)
            return notMade(made.error());
    return state.folderPath / state.scratch.name();
}

std::expected<void, FileError> FileReplacement::write(std::string_view bytes) {
    State& state = *m_state;
    if (!state.temporary.holdsOurs())
        return fileFailure(Kind::CannotWrite, EBADF);
    if (auto written = calls::write(state.temporary.file(), bytes); !written)
        return state.fail(Kind::CannotWrite, written.error());
    return {};
}

std::expected<void, FileError> FileReplacement::commit() {
    State& state = *m_state;
    if (!state.temporary.holdsOurs())
        return fileFailure(Kind::CannotWrite, EBADF);
    if (writesAbandoned())
        return state.fail(Kind::Stopped, 0);
    // What has the name now gives the new content its permissions; something else that took the name
    // meanwhile is not overwritten.
    if (const auto existing = calls::statusOf(state.folder, state.targetName)) {
        if (auto kept = replaceable(*existing); !kept)
            return state.fail(kept.error().kind, kept.error().systemError);
        if (auto carried =
                calls::carryAttributes(state.folder, state.targetName, state.folder, state.temporary.name());
            !carried)
            return state.fail(Kind::CannotWrite, carried.error());
    }
    if (auto flushed = calls::flushFile(state.folder, state.temporary.name(), state.temporary.file());
        !flushed)
        return state.fail(Kind::CannotWrite, flushed.error());
    {
        // Once the end of the program has removed the temporary, it must not take the name after all.
        const TemporaryStep placing(state.temporary.tracked());
        if (!placing.taken())
            return state.fail(Kind::Stopped, 0);
        if (auto placed =
                calls::move(state.folder, state.temporary.name(), state.targetName, calls::Move::Replacing);
            !placed)
            return state.fail(Kind::CannotReplace, placed.error());
        state.temporary.setHoldsOurs(false);
    }
    state.temporary.release();
    // The new name must survive a power loss as well as the content does.
    if (auto flushed = calls::flushFolder(state.folder); !flushed)
        return fileFailure(Kind::CannotWrite, flushed.error());
    return {};
}

} // namespace platform
