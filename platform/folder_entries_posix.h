#pragma once

// Listing a folder, for the POSIX writers of platform/.

#include <expected>
#include <string>
#include <vector>

namespace platform {

/// One entry of a folder, with what it is when the listing can tell.
struct FolderEntry {
    std::string name;
    bool isFolder = false;
    bool isFileOrLink = false; ///< a regular file or a symbolic link
};

/// The entries of the open folder `folder`, "." and ".." left out, read through a descriptor of its own
/// so that `folder` stays as it is; the system's error number when it cannot be read.
std::expected<std::vector<FolderEntry>, int> entriesOf(int folder);

} // namespace platform
