/*
 * Lists a folder that is open as a descriptor. It opens a separate descriptor of the folder with
 * openat("."), so that fdopendir and closedir consume that copy and not `folder`. It reads every
 * entry and classifies each one, falling back to fstatat when readdir reports no type.
 */
#include "platform/folder_entries_posix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

std::expected<std::vector<FolderEntry>, int> entriesOf(int folder) {
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return std::unexpected(errno);
    DIR* directory = ::fdopendir(copy);
    if (!directory) {
        const int error = errno;
        ::close(copy);
        return std::unexpected(error);
    }
    std::vector<FolderEntry> entries;
    // readdir returns null both at the end and on error, so errno is cleared before every call and
    // a nonzero value afterwards means a failure.
    errno = 0;
    while (const dirent* found = ::readdir(directory)) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry{std::string(name)};
        unsigned char type = found->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            // AT_SYMLINK_NOFOLLOW classifies a link as a link, not by its target; if fstatat
            // fails, the type stays DT_UNKNOWN and both flags stay false.
            if (::fstatat(folder, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(status.st_mode)   ? DT_DIR
                       : S_ISREG(status.st_mode) ? DT_REG
                       : S_ISLNK(status.st_mode) ? DT_LNK
                                                 : DT_UNKNOWN;
        }
        entry.isFolder = type == DT_DIR;
        entry.isFileOrLink = type == DT_REG || type == DT_LNK;
        entries.push_back(std::move(entry));
        errno = 0;
    }
    // Saved before closedir, which may itself set errno.
    const int error = errno;
    ::closedir(directory);
    if (error != 0)
        return std::unexpected(error);
    return entries;
}

} // namespace platform
