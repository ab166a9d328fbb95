/*
 * Decides which folder a folder replacement acts on, and whether each old entry goes into the new
 * folder, reporting every refusal as a FolderError. The target is made absolute and its symbolic
 * links at the last step are followed. Its parent is made and canonicalized. replaceableFolder
 * then refuses a folder that holds the working directory. Tests can make any step fail through a
 * hook that runStep asks before each system call.
 */
#include "platform/folder_target.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>
#include <utility>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Kind = FolderError::Kind;

// A function-local static, so the hook exists before its first use; an empty one lets every step
// go on.
std::function<int(ReplacementStep)>& faultForTests() {
    static std::function<int(ReplacementStep)> fault;
    return fault;
}

} // namespace

std::unexpected<FolderError> folderFailure(Kind kind, const fs::path& path, int error) {
    return std::unexpected(FolderError{kind, path, error});
}

std::expected<fs::path, FolderError> resolvedFolderTarget(const fs::path& given) {
    std::error_code error;
    const auto normal = [](fs::path path) {
        path = path.lexically_normal();
        // Drops a trailing separator: "a/b/" normalizes with an empty filename, so "a/b" is kept.
        return path.has_filename() ? path : path.parent_path();
    };
    fs::path path = normal(fs::absolute(given, error));
    if (error)
        return folderFailure(Kind::CannotCreate, given, error.value());
    // Only the last component is followed, at most 40 times. A relative link target is joined to
    // the link's own folder.
    for (int hops = 0; fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        if (hops == 40)
            return folderFailure(Kind::NotAFolder, given, ELOOP);
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            return folderFailure(Kind::NotAFolder, given, error.value());
        path = normal(next.is_absolute() ? next : path.parent_path() / next);
    }
    if (!path.has_filename() || path == path.root_path())
        return folderFailure(Kind::HoldsWorkingDirectory, given, 0);
    fs::create_directories(path.parent_path(), error);
    if (error)
        return folderFailure(Kind::CannotCreate, given, error.value());
    // Only the parent is canonicalized, after it is made, so the folder itself may still be
    // missing.
    const fs::path parent = fs::canonical(path.parent_path(), error);
    if (error)
        return folderFailure(Kind::CannotCreate, given, error.value());
    return parent / path.filename();
}

bool holdsWorkingDirectory(const fs::path& target) {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    if (error)
        return false;
    // Compares path components. For target "/home/u" against "/home/u/src", the target runs out
    // first, so it holds the working directory.
    const auto [targetEnd, workingEnd] =
        std::mismatch(target.begin(), target.end(), working.begin(), working.end());
    return targetEnd == target.end();
}

std::expected<fs::path, FolderError> replaceableFolder(const fs::path& given) {
    auto target = resolvedFolderTarget(given);
    if (target && holdsWorkingDirectory(*target))
        return folderFailure(Kind::HoldsWorkingDirectory, given, 0);
    return target;
}

bool isPlainFileName(const fs::path& name) {
    const std::u8string plain = name.u8string();
    // "a" passes, while "d/a", "", "." and ".." do not.
    return !name.has_parent_path() && !plain.empty() && plain != u8"." && plain != u8"..";
}

std::expected<bool, FolderError> carriesOver(const fs::path& path, bool named, bool isFileOrLink,
                                             bool isFolder) {
    // A named entry that is not a file or link is refused first. A named file is replaced, not
    // carried over, and an unnamed folder is refused.
    if (named && !isFileOrLink)
        return folderFailure(Kind::NotAFile, path, 0);
    if (named)
        return false;
    if (isFolder)
        return folderFailure(Kind::HoldsAFolder, path, 0);
    return true;
}

std::expected<void, int> injectedReplacementFault(ReplacementStep step) {
    const auto& fault = faultForTests();
    if (const int error = fault ? fault(step) : 0; error != 0)
        return std::unexpected(error);
    return {};
}

void setReplacementFaultForTests(std::function<int(ReplacementStep)> fault) {
    faultForTests() = std::move(fault);
}

} // namespace platform
