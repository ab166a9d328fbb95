#include "platform/file_protection_win.h"

#include "platform/system_error_win.h"

#include <windows.h>

#include <vector>

namespace platform {
namespace {

// What a replaced file keeps of its attributes; the rest are the system's to set.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

} // namespace

std::expected<void, int> keepProtection(const std::wstring& from, const std::wstring& to) {
    constexpr SECURITY_INFORMATION kAccess = DACL_SECURITY_INFORMATION;
    constexpr SECURITY_INFORMATION kOwner = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
    for (const SECURITY_INFORMATION part : {kAccess, kOwner}) {
        DWORD needed = 0;
        GetFileSecurityW(from.c_str(), part, nullptr, 0, &needed);
        std::vector<unsigned char> descriptor(needed);
        const bool read =
            needed > 0 && GetFileSecurityW(from.c_str(), part, descriptor.data(), needed, &needed);
        // A file system without access lists (FAT) has nothing to keep; another owner's file stays ours,
        // with the same access list.
        if (part == kAccess && !read && GetLastError() != ERROR_NOT_SUPPORTED)
            return std::unexpected(lastErrorAsErrno());
        if (read && !SetFileSecurityW(to.c_str(), part, descriptor.data()) && part == kAccess)
            return std::unexpected(lastErrorAsErrno());
    }
    const DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) &&
        !SetFileAttributesW(to.c_str(), attributes & kKeptAttributes))
        return std::unexpected(lastErrorAsErrno());
    return {};
}

} // namespace platform
