#include "platform/file_replacement.h"

#include "platform/file_error_win.h"
#include "platform/file_protection_win.h"
#include "platform/file_target.h"
#include "platform/handle_win.h"
#include "platform/hidden_names.h"
#include "platform/hidden_temporaries_win.h"
#include "platform/system_error_win.h"
#include "platform/system_path_win.h"
#include "platform/unfinished_writes_win.h"
#include "platform/wide_text_win.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

// The system follows links when it opens a file, and says where it ended up; a link that leads nowhere is
// refused rather than replaced by a file of its own name.
std::expected<fs::path, FileError> followLinks(const fs::path& path) {
    const std::wstring name = systemPath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const Handle opened(
        CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.valid())
        return fileFailure(FileError::Kind::CannotCreate);
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            opened.get(), final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return fileFailure(FileError::Kind::CannotCreate);
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length);
    }
    // "\\?\C:\..." and "\\?\UNC\server\..." as a user writes them.
    if (final.starts_with(LR"(\\?\UNC\)"))
        final = LR"(\\)" + final.substr(8);
    else if (final.starts_with(LR"(\\?\)"))
        final = final.substr(4);
    return fs::path(final);
}

struct FileReplacement::State {
    fs::path target;
    fs::path folderPath;
    std::wstring folder;     // the target's folder, as the system's calls take it
    std::wstring targetName; // ... and the target
    std::string temporaryName;
    std::wstring temporary;
    // The temporary, open while the replacement runs: shared for reading, writing and deletion, so a
    // writer can open it by name and the replacement can rename it, and never openable exclusively, which
    // tells a sweep that it is no leftover. It is opened without the right to delete it, which a writer's
    // own opening would have to share (the C library's does not).
    Handle file;
    std::optional<TrackedTemporary> tracked;
    bool temporaryExists = false;
    std::string scratchName; // the scratch folder, once made
    std::wstring scratch;
    Handle scratchClaim;
    std::optional<TrackedTemporary> scratchTracked;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        removeTemporary();
        if (scratchClaim.valid()) {
            scratchClaim.close();
            hidden::removeFolderOfFiles(scratch);
        }
    }

    std::wstring targetPath() const { return folder + L"\\" + targetName; }

    void removeTemporary() {
        file.close();
        if (temporaryExists)
            DeleteFileW(temporary.c_str()); // should a writer still hold it, the next sweep removes it
        temporaryExists = false;
    }

    // Removes the temporary and reports `kind` with the error number of the call that just failed.
    std::unexpected<FileError> fail(FileError::Kind kind, int error = lastErrorAsErrno()) {
        removeTemporary();
        return fileFailure(kind, error);
    }

    std::expected<void, FileError> makeTemporary() {
        for (int attempt = 0; attempt < 8; ++attempt) {
            tracked.reset();
            temporaryName = hidden::freshName();
            temporary = folder + L"\\" + widen(temporaryName);
            // Known before it exists, so that no moment is left in which the end of the program could
            // miss it.
            tracked.emplace(temporary);
            const TemporaryStep making(*tracked);
            if (!making.taken())
                return fileFailure(FileError::Kind::Stopped, 0);
            Handle made(CreateFileW(temporary.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!made.valid()) {
                if (GetLastError() == ERROR_FILE_EXISTS)
                    continue;
                return fileFailure(FileError::Kind::CannotCreate);
            }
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
    state->folderPath = std::move(replaced->folder);
    state->folder = systemPath(state->folderPath);
    state->targetName = replaced->name.wstring();
    const DWORD folderAttributes = GetFileAttributesW(state->folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES)
        return fileFailure(FileError::Kind::CannotCreate);
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return fileFailure(FileError::Kind::CannotCreate, ENOTDIR);

    const std::wstring target = state->targetPath();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return fileFailure(FileError::Kind::NotAFile, EISDIR);
        // A device (NUL, CON, a serial port) answers to a file's name too: it is never replaced.
        const Handle opened(
            CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
        if (opened.valid() && GetFileType(opened.get()) != FILE_TYPE_DISK)
            return fileFailure(FileError::Kind::NotAFile, 0);
        // A file its owner made read-only stays as it is, as writing it in place would.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return fileFailure(FileError::Kind::ReadOnly, EACCES);
    } else if (const DWORD error = GetLastError(); !isMissing(error)) {
        return fileFailure(FileError::Kind::CannotCreate, errnoFromWindowsError(error));
    }

    hidden::removeAbandoned(state->folder);
    if (auto made = state->makeTemporary(); !made)
        return std::unexpected(made.error());
    return FileReplacement(std::move(state));
}

const fs::path& FileReplacement::target() const {
    return m_state->target;
}

fs::path FileReplacement::temporaryPath() const {
    return m_state->folderPath / std::u8string(m_state->temporaryName.begin(), m_state->temporaryName.end());
}

std::expected<fs::path, FileError> FileReplacement::scratchFolder() {
    State& state = *m_state;
    for (int attempt = 0; !state.scratchClaim.valid(); ++attempt) {
        if (attempt == 8)
            return fileFailure(FileError::Kind::CannotCreate, EEXIST);
        const std::string name = hidden::freshName();
        const std::wstring path = state.folder + L"\\" + widen(name);
        state.scratchTracked.emplace(path, TrackedTemporary::Kind::Folder);
        const TemporaryStep making(*state.scratchTracked);
        if (!making.taken())
            return fileFailure(FileError::Kind::Stopped, 0);
        if (!CreateDirectoryW(path.c_str(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return fileFailure(FileError::Kind::CannotCreate);
        }
        std::optional<Handle> claim = hidden::claimFolder(path);
        if (!claim)
            continue; // a sweep took it before our claim: it removes it
        state.scratchName = name;
        state.scratch = path;
        state.scratchClaim = std::move(*claim);
    }
    return state.folderPath / std::u8string(state.scratchName.begin(), state.scratchName.end());
}

std::expected<void, FileError> FileReplacement::write(std::string_view bytes) {
    State& state = *m_state;
    if (!state.temporaryExists)
        return fileFailure(FileError::Kind::CannotWrite, EBADF);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
        DWORD put = 0;
        if (!WriteFile(state.file.get(), bytes.data(), chunk, &put, nullptr))
            return state.fail(FileError::Kind::CannotWrite);
        bytes.remove_prefix(put);
    }
    return {};
}

std::expected<void, FileError> FileReplacement::commit() {
    State& state = *m_state;
    if (!state.temporaryExists)
        return fileFailure(FileError::Kind::CannotWrite, EBADF);
    if (writesAbandoned())
        return state.fail(FileError::Kind::Stopped, 0);
    if (!FlushFileBuffers(state.file.get()))
        return state.fail(FileError::Kind::CannotWrite);
    // Something else may have taken the name meanwhile; it is not overwritten either.
    const std::wstring target = state.targetPath();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return state.fail(FileError::Kind::NotAFile, EISDIR);
        // The replaced file's permissions and attributes go to the new content.
        if (auto kept = keepProtection(target, state.temporary); !kept)
            return state.fail(FileError::Kind::CannotWrite, kept.error());
    }
    {
        // Once the end of the program has removed the temporary, it must not take the name after all.
        const TemporaryStep placing(*state.tracked);
        if (!placing.taken())
            return state.fail(FileError::Kind::Stopped, 0);
        // Write-through: the new name is on disk, as the content is, when the call returns.
        if (!MoveFileExW(state.temporary.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return state.fail(FileError::Kind::CannotReplace);
        state.temporaryExists = false;
    }
    state.tracked.reset();
    state.file.close();
    return {};
}

} // namespace platform
