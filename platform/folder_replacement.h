#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace platform {

/// Why a folder replacement failed: what went wrong, about which path as the caller named it (the folder,
/// or the entry in it concerned; never a hidden folder), and the system's error number where a call failed.
struct FolderError {
    enum class Kind {
        CannotCreate,  ///< the folder's parents, or the hidden folder beside it, cannot be made
        NotAFolder,    ///< the folder's name is taken by a file or the like
        NotAFile,      ///< a name of the new set is taken in the old folder by a folder or the like
        ReadOnly,      ///< a file of the old set that the new one replaces is read-only for its owner
        HoldsAFolder,  ///< the old folder holds a folder, which cannot be carried over
        CannotWrite,   ///< a file or folder cannot be written or flushed (a read-only folder, a full disk)
        CannotReplace, ///< the new folder cannot take the old one's place
        HoldsWorkingDirectory, ///< the folder is the working directory or holds it (or is the root)
        Stopped, ///< the program is ending: the replacement was abandoned and the folder left as it was
    };
    Kind kind = Kind::CannotWrite;
    std::filesystem::path path;
    int systemError = 0; ///< errno of the failing call, 0 when none applies
};

/// Replaces the files of a folder as one set. The new files are written into a fresh hidden folder beside
/// the target; commit() puts that folder in the target's place in one step (the old folder's other
/// entries are carried over unchanged) and removes the old one. Until then the target is not touched, and
/// a replacement dropped before its commit removes what it wrote (so does the end of the program, see
/// unfinished_writes.h, after which it fails as Stopped). What a killed process leaves behind is removed
/// by removeAbandonedReplacements.
class FolderReplacement {
public:
    /// Starts replacing `target`, which commit creates when it is missing (missing parents are created
    /// now). A symbolic link is followed: the folder it leads to is the one replaced. A target that is not
    /// a folder, or that is the working directory or holds it, is refused.
    static std::expected<FolderReplacement, FolderError> begin(const std::filesystem::path& target);

    FolderReplacement(FolderReplacement&&) noexcept;
    FolderReplacement& operator=(FolderReplacement&&) noexcept;
    ~FolderReplacement();

    /// The folder being replaced, with symbolic links followed.
    const std::filesystem::path& target() const;

    /// Writes one file of the new set; `name` is a plain file name.
    std::expected<void, FolderError> addFile(const std::filesystem::path& name, std::string_view bytes);

    /// Puts the new set in the target's place, durably (the files and both folders are flushed to disk),
    /// and returns the folder replaced. The old folder's entries that the new set does not name are kept
    /// (the same files, linked into the new folder); a subfolder in it, or something other than a file
    /// under a name of the new set, is refused, as the old folder could not be removed whole. So is a file
    /// under such a name, or the folder itself, that its owner made read-only, whoever runs the program; a
    /// file the new set replaces keeps the old one's permissions, as a single file's replacement does. On
    /// failure the old folder is left as it was.
    std::expected<std::filesystem::path, FolderError> commit();

private:
    struct State;
    explicit FolderReplacement(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

/// Removes from `parent` the hidden folders (and files, see FileReplacement) of replacements that were
/// killed part-way. Those of replacements still running, in this process or another, are left alone.
void removeAbandonedReplacements(const std::filesystem::path& parent);

/// The steps of a replacement at which the system can fail.
enum class ReplacementStep {
    MakeFolder,  // the hidden folder beside the target
    WriteFile,   // a file of the new set
    FlushFile,   // a file of the new set to disk
    CarryEntry,  // an entry of the old folder linked into the new one
    FlushFolder, // the new folder to disk
    Exchange,    // the two folders exchange their names in one step
    Displace,    // where the file system cannot exchange: the old folder moved aside ...
    PutInPlace,  // ... and the new one (or the first one ever) given the target's name
    FlushParent, // the parent folder to disk
    RemoveOld,   // the old folder removed
};

/// For tests: asked before each step; a non-zero answer is taken as that step's system error number.
/// Set it only while no replacement runs; an empty function ends the faults.
void setReplacementFaultForTests(std::function<int(ReplacementStep)> fault);

} // namespace platform
