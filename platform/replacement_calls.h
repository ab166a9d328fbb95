#pragma once

// The system calls a replacement makes. The steps of replacing a file or a folder's set of files, their
// order and their undo are written once (file_replacement.cpp, folder_replacement.cpp, hidden_temporary.cpp)
// above these; each system supplies only the calls (replacement_calls_posix.cpp, replacement_calls_win.cpp).
// A failed call gives the errno value that says why (Windows' errors as their errno counterparts).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::calls {

/// A file or folder held open: the system's own handle (a descriptor, a HANDLE), closed when this goes.
class Held {
public:
    Held() = default;
    explicit Held(std::intptr_t handle) : m_handle(handle) {}
    Held(Held&& other) noexcept : m_handle(std::exchange(other.m_handle, kNone)) {}
    Held& operator=(Held&& other) noexcept {
        if (this != &other) {
            close();
            m_handle = std::exchange(other.m_handle, kNone);
        }
        return *this;
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { close(); }

    bool valid() const { return m_handle != kNone; }
    std::intptr_t get() const { return m_handle; }
    void close(); // each system's

private:
    static constexpr std::intptr_t kNone = -1; // no descriptor, and INVALID_HANDLE_VALUE
    std::intptr_t m_handle = kNone;
};

/// A file open for writing.
using File = Held;

/// A folder a replacement works in: where it is, and the folder held open, through which the names in
/// it are reached where the system allows that, and by which a running write claims a hidden one.
struct Folder {
    std::filesystem::path path;
    Held held;
};

/// What stands under a name. A listing on POSIX (entriesOf) tells a link from a file only by statusOf.
enum class Type { File, Folder, Link, Other };

struct Status {
    Type type = Type::Other;
    bool readOnly = false; ///< its owner may not write it (on Windows a file's read-only attribute)
    int writeError = 0;    ///< why this process may not write it (or a folder's files), 0 when it may
};

struct Entry {
    std::filesystem::path name;
    Type type = Type::Other;
};

/// The folder at `path`; ENOTDIR when it is no folder.
std::expected<Folder, int> openFolder(const std::filesystem::path& path);

/// The folder `name` in `parent`, held so that no sweep takes it; ENOTDIR or ELOOP when it is something
/// else, a link included.
std::expected<Folder, int> openFolderIn(const Folder& parent, const std::filesystem::path& name);

/// What `name` in `folder` is, links not followed; ENOENT when nothing has the name.
std::expected<Status, int> statusOf(const Folder& folder, const std::filesystem::path& name);

/// The entries of `folder`, "." and ".." left out.
std::expected<std::vector<Entry>, int> entriesOf(const Folder& folder);

/// Removes from `folder` what replacements that were killed part-way left (hidden_temporaries_*.h).
void sweep(const Folder& folder);

/// Makes the hidden file `name` in `folder` and claims it as a running write's own. EEXIST when the name
/// is taken, EAGAIN when a sweep took the file before the claim: then make another.
std::expected<File, int> makeHiddenFile(const Folder& folder, const std::filesystem::path& name);

/// Makes the hidden folder `name` in `parent` (for this process's user alone when `onlyOurs`) and claims
/// it; EEXIST and EAGAIN as makeHiddenFile.
std::expected<Folder, int> makeHiddenFolder(const Folder& parent, const std::filesystem::path& name,
                                            bool onlyOurs);

/// Makes the file `name` of a new set in the hidden folder `folder`.
std::expected<File, int> makeFile(const Folder& folder, const std::filesystem::path& name);

/// Appends `bytes` to `file`.
std::expected<void, int> write(const File& file, std::string_view bytes);

/// A file of a new set, written whole, as kept until it is flushed: still open where the disk can start
/// on it meanwhile; let go of where an open file could not be removed by the end of the program.
File written(File file);

/// Flushes the file `name` in `folder` to disk: `file` where it is still open, else by its name.
std::expected<void, int> flushFile(const Folder& folder, const std::filesystem::path& name, const File& file);

/// Flushes `folder`'s names to disk, where moving a name does not write it through already.
std::expected<void, int> flushFolder(const Folder& folder);

/// Gives `toName` in `to` the permissions of `fromName` in `from` (its owner where the system allows)
/// and the attributes a user sets.
std::expected<void, int> carryAttributes(const Folder& from, const std::filesystem::path& fromName,
                                         const Folder& to, const std::filesystem::path& toName);

/// Gives the folder `to` the permissions of the folder `from`, where the system allows.
void carryFolderAttributes(const Folder& from, const Folder& to);

/// Makes `name` in `to` the same file as `name` in `from` (a copy where the file system has no links).
std::expected<void, int> link(const Folder& from, const std::filesystem::path& name, const Folder& to);

enum class Move {
    Replacing,    ///< what has the new name goes
    NotReplacing, ///< EEXIST (or ENOTEMPTY) when something has the new name
    Exchanging,   ///< the two names swap in one step; EINVAL, ENOSYS or EOPNOTSUPP where they cannot
};

/// Gives `from` in `folder` the name `to`, written through to disk where the system can.
std::expected<void, int> move(const Folder& folder, const std::filesystem::path& from,
                              const std::filesystem::path& to, Move how);

/// Removes the file `name` from `folder`.
void remove(const Folder& folder, const std::filesystem::path& name);

/// Removes the hidden folder `name` in `parent`, held as `folder`, with the files in it.
void removeFolderOfFiles(const Folder& parent, const std::filesystem::path& name, Folder folder);

/// Marks the hidden name `aside` in `parent` as where a folder steps aside from `from`, on disk before
/// the folder moves; the marker is held while the result stays open (hidden_temporaries_*.h).
std::expected<Held, int> markDisplaced(const Folder& parent, const std::filesystem::path& aside,
                                       const std::filesystem::path& from);

/// Removes the marker of the hidden name `aside`.
void unmarkDisplaced(const Folder& parent, const std::filesystem::path& aside);

/// Whether the commits of folder replacements in this program must go one at a time: where the system
/// cannot exchange two names, two saves of one folder would step into each other's gap.
bool commitsOneAtATime();

} // namespace platform::calls
