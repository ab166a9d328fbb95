#pragma once

// The hidden temporaries this program makes beside what it replaces (hidden_names.h), on Windows: a
// running write marks its own by keeping it open, shared for reading, writing and deletion (so the write
// can still rename it), which no one can open exclusively meanwhile; what a killed run left behind is
// what a sweep can open exclusively, since the system closed everything the run had open. The writers of
// platform/ use it.

#include "platform/handle_win.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform::hidden {

/// An entry of a folder.
struct FolderEntry {
    std::wstring name;
    DWORD attributes = 0;
};

/// The entries of the folder at `path`, read through a handle that lets others list, move or remove the
/// folder meanwhile (the system's own search would keep it from being moved); the error number of the
/// failing call otherwise.
std::expected<std::vector<FolderEntry>, int> folderEntries(const std::wstring& path);

/// The entries of the folder open as `folder` (wherever it has moved meanwhile).
std::vector<FolderEntry> folderEntries(HANDLE folder);

/// Opens the temporary folder at `path` as a running write's own; the error number when it cannot (ENOENT
/// when it is gone: a sweep got to it first, then make another).
std::expected<Handle, int> claimFolder(const std::wstring& path);

/// Removes the files in the hidden folder at `path`, then the folder. Nothing below a subfolder is touched
/// (no write makes one), and a folder holding one stays.
void removeFolderOfFiles(const std::wstring& path);

/// The marker of a folder that stepped aside from a name: the folder's hidden path and this, a file in the
/// same parent that holds the name.
inline constexpr std::wstring_view kDisplacedSuffix = L"-from";

/// Marks the hidden path `aside` before a folder steps aside there from the name `from` in the same
/// parent: a sweep that finds the folder while nothing has the name `from` puts it back there instead of
/// removing it. The marker is written through to disk and held (no sweep takes it) while the returned
/// handle stays open.
std::expected<Handle, int> markDisplaced(const std::wstring& aside, const std::wstring& from);

/// Removes the marker of the hidden path `aside`; for when the folder is back or gone.
void unmarkDisplaced(const std::wstring& aside);

/// Removes from the folder at `folder` the hidden files and folders that no running write holds: those
/// of runs that were killed or lost their power. A running write's, in this process or another, are left
/// alone. A folder that stepped aside goes back to its own name where nothing has that name any more.
void removeAbandoned(const std::wstring& folder);

} // namespace platform::hidden
