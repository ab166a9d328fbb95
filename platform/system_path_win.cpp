#include "platform/system_path_win.h"

#include <windows.h>

#include <system_error>

namespace platform {

std::wstring systemPath(const std::filesystem::path& path) {
    std::wstring native = std::filesystem::path(path).make_preferred().wstring();
    // 248 is what CreateDirectory allows, a little below MAX_PATH; the long form turns off the system's
    // own clean-up of the path, so it gets an absolute, clean one.
    constexpr std::size_t kClassicLimit = 248;
    if (native.size() < kClassicLimit || native.starts_with(LR"(\\?\)"))
        return native;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    if (error)
        return native;
    const std::wstring full = std::filesystem::path(absolute).make_preferred().wstring();
    if (full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + full.substr(2);
    return LR"(\\?\)" + full;
}

} // namespace platform
