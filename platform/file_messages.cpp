/*
 * Turns system error numbers and FileError kinds into complete Chinese sentences that name the
 * file. systemReason maps an errno to a reason, withReason wraps it in full-width brackets with a
 * full stop, and fileErrorText and runDirectoryErrorText build each message from shownPath and
 * withReason.
 */
#include "platform/file_messages.h"

#include "platform/utf8_path.h"
#include "text/one_line.h"

#include <cerrno>

namespace platform {

// Several numbers share one reason, such as EACCES and EPERM. Zero gives an empty reason, so
// withReason adds only the full stop.
std::string systemReason(int error) {
    switch (error) {
    case 0:
        return {};
    case ENOENT:
        return "文件或文件夹不存在";
    case EACCES:
    case EPERM:
        return "没有访问权限";
    case EROFS:
        return "所在位置是只读的";
    case ENOSPC:
#ifdef EDQUOT // Windows' C library has none: a full quota comes as ENOSPC there
    case EDQUOT:
#endif
        return "磁盘空间不足";
    case EFBIG:
        return "文件超过了系统允许的大小";
    case EISDIR:
        return "这是一个文件夹";
    case ENOTDIR:
        return "路径中有一段不是文件夹";
    case EEXIST:
        return "已有同名的文件或文件夹";
    case ENAMETOOLONG:
        return "文件名太长";
    case ELOOP:
        return "符号链接层数太多";
    case EBUSY:
    case ETXTBSY:
        return "文件正被占用";
    case EMFILE:
    case ENFILE:
        return "同时打开的文件太多";
    case ENOMEM:
        return "内存不足";
    case EIO:
        return "磁盘读写出错";
    case EXDEV:
        return "不能跨磁盘移动文件";
    default:
        // An unlisted number, say 123, still appears as its digits, so the message keeps it.
        return "系统错误，错误号 " + std::to_string(error);
    }
}

std::string withReason(const std::string& text, int error) {
    const std::string reason = systemReason(error);
    // With ENOENT the result is the text, then the bracketed reason, then 。; with error 0 it is
    // the text and 。 alone.
    return reason.empty() ? text + "。" : text + "（" + reason + "）。";
}

std::string shownPath(const std::filesystem::path& path) {
    return text::oneLine(utf8Path(path));
}

std::string notAFileText(const std::string& shown, int systemError) {
    // EISDIR chooses the folder sentence; any other number, 0 included, gives the device-or-pipe
    // one.
    if (systemError == EISDIR)
        return "“" + shown + "”是一个文件夹，不是文件，没有读写它。";
    return "“" + shown + "”不是普通文件（而是设备、管道之类），没有读写它。";
}

std::string fileErrorText(const FileError& error, const std::filesystem::path& file) {
    switch (error.kind) {
    case FileError::Kind::CannotOpen:
        return withReason("无法打开文件“" + shownPath(file) + "”", error.systemError);
    case FileError::Kind::CannotRead:
        return withReason("读取文件“" + shownPath(file) + "”时出错", error.systemError);
    case FileError::Kind::CannotCreate:
        return withReason("无法创建文件“" + shownPath(file) + "”", error.systemError);
    case FileError::Kind::CannotWrite:
        return withReason("写入文件“" + shownPath(file) + "”时出错", error.systemError);
    case FileError::Kind::CannotReplace:
        return withReason("无法替换文件“" + shownPath(file) + "”", error.systemError);
    case FileError::Kind::NotAFile:
        return notAFileText(shownPath(file), error.systemError);
    case FileError::Kind::ReadOnly:
        return "文件“" + shownPath(file) + "”是只读的，没有替换它。";
    case FileError::Kind::Stopped:
        return "程序正在退出，文件“" + shownPath(file) + "”保持原样。";
    }
    // Reached only for a kind outside the listed cases, such as one cast from a stray number.
    return withReason("文件“" + shownPath(file) + "”出错", error.systemError);
}

std::string runDirectoryErrorText(const RunDirectoryError& error) {
    return withReason("无法创建输出文件夹“" + shownPath(error.folder) + "”", error.systemError);
}

} // namespace platform
