#pragma once

// The hidden temporaries this program makes beside what it replaces (hidden_names.h): how a running write
// marks its own, and how what a killed run left behind is told apart and removed. POSIX only; the
// writers of platform/ use it.

#include "platform/file_descriptor.h"
#include "platform/hidden_names.h"

#include <expected>
#include <string>
#include <string_view>

namespace platform::hidden {

/// Marks `opened` (a file or a folder), just made as `name` in `folder`, as a running write's own: a lock
/// that lasts while it stays open, also across processes. EAGAIN when a sweep got to it first (it is being
/// removed): then make another.
std::expected<void, int> claim(int folder, const std::string& name, int opened);

/// Removes the files in the hidden folder open as `opened`, then the folder itself, by its `name` in
/// `parent`. Nothing below a subfolder is touched (no write makes one), and a folder holding one stays.
void removeFolderOfFiles(int parent, const std::string& name, int opened);

/// The marker of a folder that stepped aside from `from`: the folder's hidden name and this, a file in
/// the same parent that holds the name `from`.
inline constexpr std::string_view kDisplacedSuffix = "-from";

/// Marks the hidden name `aside` in `parent`, before a folder steps aside there from `from` (where the
/// file system cannot exchange two names): a sweep that finds the folder while nothing has the name
/// `from` puts it back there instead of removing it. The marker is flushed to disk and locked while the
/// returned descriptor stays open.
std::expected<FileDescriptor, int> markDisplaced(int parent, const std::string& aside,
                                                 const std::string& from);

/// Removes the marker of the hidden name `aside`; for when the folder is back or gone.
void unmarkDisplaced(int parent, const std::string& aside);

/// Removes from `folder` the hidden files and folders that no running write holds: those of runs that
/// were killed or lost their power. A running write's, in this process or another, are left alone. A
/// folder that stepped aside goes back to its own name where nothing has that name any more.
void removeAbandoned(int folder);

} // namespace platform::hidden
