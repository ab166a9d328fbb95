/*
 * Turns the failures reported by platform file handling, the links import and export, channel
 * picture saving, background jobs and the QR module into Chinese sentences. systemReason maps a
 * system error number to a short reason, and withReason appends that reason in full-width brackets
 * with a closing full stop; most builders go through it. Paths are passed through shownPath before
 * they appear. The exception is importErrorText, whose path arrives as a string and is used as it
 * is. Cancelled or stopped kinds give an empty string.
 */
#include "ui/error_text.h"

#include "platform/utf8_path.h"
#include "qr/capacity.h"
#include "text/ascii.h"
#include "text/one_line.h"
#include "tools/links/link_messages.h"

#include <cerrno>

namespace ui {

// 0 gives an empty reason, so withReason leaves out the brackets. Several numbers share one
// reason, as EACCES and EPERM do.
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
        // A number without its own case still reaches the user: 123 becomes "系统错误，错误号 123".
        return "系统错误，错误号 " + std::to_string(error);
    }
}

// With error 0 the text just gets "。". With ENOENT, "无法打开文件“a”" becomes "无法打开文件“a”（文件或文件夹不存在）。".
std::string withReason(const std::string& text, int error) {
    const std::string reason = systemReason(error);
    return reason.empty() ? text + "。" : text + "（" + reason + "）。";
}

std::string shownPath(const std::filesystem::path& path) {
    return text::oneLine(platform::utf8Path(path));
}

namespace {

// A bare name such as "out.xlsx" has an empty parent path. It is shown as "." rather than as an
// empty pair of quotes.
std::string folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? "." : shownPath(file.parent_path());
}

// A name that belongs to a folder, a device or a pipe: such a thing is neither read nor replaced.
std::string notAFileText(const std::string& shown, int systemError) {
    // Only EISDIR picks the folder sentence. Any other number, 0 included, gets the device-or-pipe
    // sentence.
    if (systemError == EISDIR)
        return "“" + shown + "”是一个文件夹，不是文件，没有读写它。";
    return "“" + shown + "”不是普通文件（而是设备、管道之类），没有读写它。";
}

} // namespace

// ReadOnly and Stopped carry no reason. NotAFile uses systemError only to choose its wording.
std::string fileErrorText(const platform::FileError& error, const std::filesystem::path& file) {
    switch (error.kind) {
    case platform::FileError::Kind::CannotOpen:
        return withReason("无法打开文件“" + shownPath(file) + "”", error.systemError);
    case platform::FileError::Kind::CannotRead:
        return withReason("读取文件“" + shownPath(file) + "”时出错", error.systemError);
    case platform::FileError::Kind::CannotCreate:
        return withReason("无法创建文件“" + shownPath(file) + "”", error.systemError);
    case platform::FileError::Kind::CannotWrite:
        return withReason("写入文件“" + shownPath(file) + "”时出错", error.systemError);
    case platform::FileError::Kind::CannotReplace:
        return withReason("无法替换文件“" + shownPath(file) + "”", error.systemError);
    case platform::FileError::Kind::NotAFile:
        return notAFileText(shownPath(file), error.systemError);
    case platform::FileError::Kind::ReadOnly:
        return "文件“" + shownPath(file) + "”是只读的，没有替换它。";
    case platform::FileError::Kind::Stopped:
        return "程序正在退出，文件“" + shownPath(file) + "”保持原样。";
    }
    // Every listed kind returns inside the switch, so only a value outside those enumerators gets
    // this general sentence.
    return withReason("文件“" + shownPath(file) + "”出错", error.systemError);
}

std::string runDirectoryErrorText(const platform::RunDirectoryError& error) {
    return withReason("无法创建输出文件夹“" + shownPath(error.folder) + "”", error.systemError);
}

// The caller has already formatted `path`. It is not passed through shownPath here.
std::string importErrorText(const links::ImportError& error, const std::string& path) {
    switch (error.failure) {
    case links::ImportFailure::CannotOpen:
        return withReason("无法打开文件“" + path + "”", error.systemError);
    case links::ImportFailure::CannotRead:
        return withReason("读取文件“" + path + "”时出错", error.systemError);
    case links::ImportFailure::NotAFile:
        return "无法导入：" + notAFileText(path, error.systemError);
    case links::ImportFailure::LineTooLong:
        // error.row is the line number of the offending line in the imported file.
        return "文件“" + path + "”的第" + std::to_string(error.row) + "行超过了" +
               std::to_string(links::kMaxIdCharacters) + "个字符，一个单元格放不下，不像商品ID列表。";
    case links::ImportFailure::OutOfMemory:
        return "内存不足，无法导入文件“" + path + "”。";
    case links::ImportFailure::NotText:
        return links::notTextFileText(path, error.row);
    case links::ImportFailure::TooLarge:
        // Shifting right by 20 divides by 1048576 and rounds down, so 16777216 bytes shows as 16.
        return "文件“" + path + "”太大，不像商品ID列表：最多可导入" + std::to_string(links::kMaxIdRows) +
               "行、" + std::to_string(links::kMaxIdTextBytes >> 20) + "MB文本。";
    case links::ImportFailure::Cancelled:
        // A cancelled import falls through to the empty string: there is nothing to tell.
        break;
    }
    return {};
}

std::string exportErrorText(const links::ExportError& error, const std::filesystem::path& target) {
    // The target is formatted once here and used by every case below that names it.
    const std::string file = shownPath(target);
    switch (error.failure) {
    // Here error.row holds the list's row count. The workbook limit is stated without its header
    // row.
    case links::ExportFailure::TooManyRows:
        return "导出失败：列表共有" + std::to_string(error.row) + "行，超过了工作表的上限" +
               std::to_string(links::kMaxWorkbookRows) + "行（另有一行标题）。";
    case links::ExportFailure::NotAFile:
        return "导出失败：" + notAFileText(file, error.systemError);
    case links::ExportFailure::CannotCreate:
        // Creation failed inside the folder, so the sentence names the folder rather than the
        // file.
        return withReason("导出失败：无法在文件夹“" + folderOf(target) + "”中创建文件", error.systemError);
    case links::ExportFailure::CellTooLong:
        return "导出失败：第" + std::to_string(error.row) + "行的内容超过了单元格的上限" +
               std::to_string(links::kMaxIdCharacters) + "个字符。";
    case links::ExportFailure::WriteFailed:
        return withReason("导出失败：写入工作簿“" + file + "”时出错", error.systemError);
    case links::ExportFailure::CannotReplace:
        return withReason("导出失败：无法替换文件“" + file + "”", error.systemError);
    case links::ExportFailure::ReadOnly:
        return "导出失败：文件“" + file + "”是只读的，没有替换它。";
    case links::ExportFailure::Cancelled:
        break;
    }
    return {};
}

std::string pictureSaveErrorText(const channel_qr::SaveError& error) {
    // Depending on the kind, this path is a picture file or a folder.
    const std::string path = shownPath(error.path);
    using Kind = channel_qr::SaveError::Kind;
    switch (error.kind) {
    case Kind::MissingPicture:
        return "还没有生成“" + path + "”的二维码，什么也没有保存。";
    case Kind::CannotCreateFolder:
        return withReason("无法创建文件夹“" + path + "”", error.systemError);
    case Kind::NotAFolder:
        return "无法写入文件夹“" + path + "”：同名的文件已经存在，它不是文件夹。";
    case Kind::NotAFile:
        return "无法写入“" + path + "”：同名的文件夹或其他非普通文件已经存在。";
    case Kind::ReadOnly:
        return "无法整组替换图片：“" + path + "”是只读的，原来的图片都保持原样。";
    case Kind::HoldsAFolder:
        return "无法整组替换图片：输出文件夹里有子文件夹“" + path + "”，请先把它移到别处。";
    case Kind::CannotWrite:
        return withReason("无法写入“" + path + "”", error.systemError);
    case Kind::CannotReplace:
        return withReason("无法替换“" + path + "”", error.systemError);
    case Kind::HoldsWorkingDirectory:
        return "无法替换文件夹“" + path + "”：当前所在的文件夹就是它或在它里面，请换一个输出目录。";
    case Kind::Stopped:
        break;
    }
    return {};
}

// Only OutOfMemory gets its own advice. Unexpected, and any other value, ends at the
// internal-error sentence below.
std::string jobFailureText(const JobFailure& failure, const std::string& task) {
    switch (failure.kind) {
    case JobFailure::Kind::OutOfMemory:
        return task + "没有完成：内存不足。请关闭其他程序后再试。";
    case JobFailure::Kind::Unexpected:
        break;
    }
    return task + "没有完成：程序内部出错。";
}

std::string qrTooLongExplanation(const qr::ErrorReport& report, const std::string& what,
                                 std::string_view text, std::string_view level) {
    // Any report other than text-too-long gives an empty string.
    if (!qr::reportsTextTooLong(report))
        return {};
    // The figures are those of the mode the text is packed in: digits go in tighter than bytes.
    const qr::TextMode mode = qr::textMode(text);
    // The level is shown upper-cased, so "m" appears as "M".
    const std::string most = "原因：" + what + "太长，一个二维码装不下。容错等级为" +
                             text::asciiUpper(level) + "时，一个二维码最多放" +
                             std::to_string(qr::capacity(mode, level));
    // text.size() counts bytes. In the numeric and alphanumeric modes each character is one byte,
    // so it is also the character count. In byte mode, "你好" counts as 6.
    const std::string length = "这段" + what + "有" + std::to_string(text.size());
    switch (mode) {
    case qr::TextMode::Numeric:
        return most + "个数字，" + length + "个数字。";
    case qr::TextMode::Alphanumeric:
        return most + "个字符（只有数字、大写字母、空格和“$%*+-./:”时），" + length + "个字符。";
    case qr::TextMode::Byte:
        // Byte mode, like any value not listed, uses the byte sentence below.
        break;
    }
    return most + "个字节（一个汉字占3个字节），" + length + "个字节。";
}

} // namespace ui
