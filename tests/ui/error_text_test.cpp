/*
 * Tests the Chinese sentences shown for failures. ui::systemReason turns an errno into a short
 * reason, and the text functions for files, import, export and picture saving put that reason, or
 * a fixed sentence, around the user's file or folder name. Most tests are tables of inputs with
 * the exact string expected, so any change of wording must be matched here. Names go through
 * pathOf so that non-ASCII paths reach the functions as UTF-8. A cancelled or stopped operation
 * gives an empty string.
 */
#include "ui/error_text.h"

#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace {

using channel_qr::SaveError;
using platform::FileError;

// A path from UTF-8 text: a plain string would be read in the system's narrow encoding, which on Windows
// cannot hold these names.
std::filesystem::path pathOf(std::string_view utf8) {
    return platform::pathFromUtf8(utf8);
}

// Bytes of multi-byte UTF-8 characters are all 0x80 or above, so Chinese text never counts as a
// letter here; only A-Z and a-z do.
bool hasAsciiLetter(const std::string& text) {
    return std::ranges::any_of(text, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

TEST(ErrorText, SystemErrorsBecomeChineseReasons) {
    struct Case {
        int error;
        std::string reason;
    };
    // Zero gives an empty reason. EPERM shares EACCES's wording, and EDQUOT, where the platform
    // defines it, shares ENOSPC's. EPROTO stands for any number without wording of its own, and
    // the fallback puts that number in the text.
    const Case cases[] = {
        {0, ""},
        {EACCES, "没有访问权限"},
        {EPERM, "没有访问权限"},
        {ENOSPC, "磁盘空间不足"},
#ifdef EDQUOT
        {EDQUOT, "磁盘空间不足"},
#endif
        {EROFS, "所在位置是只读的"},
        {ENOTDIR, "路径中有一段不是文件夹"},
        {EISDIR, "这是一个文件夹"},
        {ENOENT, "文件或文件夹不存在"},
        {ENAMETOOLONG, "文件名太长"},
        {EIO, "磁盘读写出错"},
        {EPROTO, "系统错误，错误号 " + std::to_string(EPROTO)}, // no reason of its own: still says which
    };
    // The sweep over 1 to 139 also covers numbers with no listed reason, so the fallback passes
    // only because it holds nothing but Chinese text and digits.
    for (const Case& row : cases)
        EXPECT_EQ(ui::systemReason(row.error), row.reason) << row.error;
    // Whatever the number, the system's English never reaches a user.
    for (int error = 1; error < 140; ++error)
        EXPECT_FALSE(hasAsciiLetter(ui::systemReason(error))) << error << ": " << ui::systemReason(error);
}

TEST(ErrorText, FileErrorsNameTheUsersFile) {
    struct Case {
        FileError error;
        const char* text;
    };
    // Each kind puts the same path into its own sentence. ReadOnly leaves out the bracketed reason
    // even though an errno is given.
    const Case cases[] = {
        {{FileError::Kind::CannotOpen, ENOENT}, "无法打开文件“out/码.bmp”（文件或文件夹不存在）。"},
        {{FileError::Kind::CannotRead, EIO}, "读取文件“out/码.bmp”时出错（磁盘读写出错）。"},
        {{FileError::Kind::CannotCreate, EROFS}, "无法创建文件“out/码.bmp”（所在位置是只读的）。"},
        {{FileError::Kind::CannotWrite, ENOSPC}, "写入文件“out/码.bmp”时出错（磁盘空间不足）。"},
        {{FileError::Kind::CannotReplace, EISDIR}, "无法替换文件“out/码.bmp”（这是一个文件夹）。"},
        {{FileError::Kind::ReadOnly, EACCES}, "文件“out/码.bmp”是只读的，没有替换它。"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(ui::fileErrorText(row.error, pathOf("out/码.bmp")), row.text);
}

// A name is the user's: whatever it holds, the sentence that names it stays one line.
TEST(ErrorText, NamesStayOnOneLine) {
    // A newline and a carriage return in the name come out as the two-character escapes \n and \r.
    EXPECT_EQ(ui::fileErrorText({FileError::Kind::CannotOpen, ENOENT}, pathOf("out/a\nb\r.bmp")),
              "无法打开文件“out/a\\nb\\r.bmp”（文件或文件夹不存在）。");
    // Other control bytes, here ESC, are written as \x followed by two uppercase hex digits, and
    // the printable characters after them stay as they are.
    EXPECT_EQ(ui::shownPath(pathOf("ids\x1B[2J.txt")), "ids\\x1B[2J.txt");
}

// Import takes the name as plain text and export takes a path. Both give an empty string for
// Cancelled.
TEST(ErrorText, ImportAndExportFailures) {
    EXPECT_EQ(ui::importErrorText({links::ImportFailure::CannotOpen, ENOENT}, "ids.txt"),
              "无法打开文件“ids.txt”（文件或文件夹不存在）。");
    EXPECT_EQ(ui::importErrorText({links::ImportFailure::CannotRead, EISDIR}, "ids"),
              "读取文件“ids”时出错（这是一个文件夹）。");
    EXPECT_EQ(ui::importErrorText({links::ImportFailure::Cancelled, 0}, "ids.txt"), "");
    // CannotCreate names the folder the file would go in, "out", not the file itself.
    EXPECT_EQ(
        ui::exportErrorText({links::ExportFailure::CannotCreate, EACCES, 0}, pathOf("out/商品链接.xlsx")),
        "导出失败：无法在文件夹“out”中创建文件（没有访问权限）。");
    // With errno 0 the sentence has no bracketed reason at all.
    EXPECT_EQ(ui::exportErrorText({links::ExportFailure::WriteFailed, 0, 0}, pathOf("商品链接.xlsx")),
              "导出失败：写入工作簿“商品链接.xlsx”时出错。");
    EXPECT_EQ(
        ui::exportErrorText({links::ExportFailure::CannotReplace, EACCES, 0}, pathOf("out/商品链接.xlsx")),
        "导出失败：无法替换文件“out/商品链接.xlsx”（没有访问权限）。");
    EXPECT_EQ(ui::exportErrorText({links::ExportFailure::ReadOnly, EACCES, 0}, pathOf("out/商品链接.xlsx")),
              "导出失败：文件“out/商品链接.xlsx”是只读的，没有替换它。");
    EXPECT_EQ(ui::exportErrorText({links::ExportFailure::Cancelled, 0, 0}, pathOf("商品链接.xlsx")), "");
}

TEST(ErrorText, PictureSaveFailures) {
    struct Case {
        SaveError error;
        const char* text;
    };
    // Only CannotCreateFolder, CannotWrite and CannotReplace add a bracketed reason. ReadOnly
    // carries EACCES yet does not, and the kinds built without an errno explain themselves in the
    // sentence.
    const Case cases[] = {
        {{SaveError::Kind::MissingPicture, pathOf("码/微详情.jpg")},
         "还没有生成“码/微详情.jpg”的二维码，什么也没有保存。"},
        {{SaveError::Kind::CannotCreateFolder, pathOf("码"), EACCES}, "无法创建文件夹“码”（没有访问权限）。"},
        {{SaveError::Kind::NotAFolder, pathOf("码")},
         "无法写入文件夹“码”：同名的文件已经存在，它不是文件夹。"},
        {{SaveError::Kind::NotAFile, pathOf("码/问大家.jpg")},
         "无法写入“码/问大家.jpg”：同名的文件夹或其他非普通文件已经存在。"},
        {{SaveError::Kind::HoldsAFolder, pathOf("码/旧图")},
         "无法整组替换图片：输出文件夹里有子文件夹“码/旧图”，请先把它移到别处。"},
        {{SaveError::Kind::ReadOnly, pathOf("码/问大家.jpg"), EACCES},
         "无法整组替换图片：“码/问大家.jpg”是只读的，原来的图片都保持原样。"},
        {{SaveError::Kind::CannotWrite, pathOf("码/问大家.jpg"), ENOSPC},
         "无法写入“码/问大家.jpg”（磁盘空间不足）。"},
        {{SaveError::Kind::CannotReplace, pathOf("码/问大家.jpg"), EROFS},
         "无法替换“码/问大家.jpg”（所在位置是只读的）。"},
        {{SaveError::Kind::HoldsWorkingDirectory, pathOf(".")},
         "无法替换文件夹“.”：当前所在的文件夹就是它或在它里面，请换一个输出目录。"},
        {{SaveError::Kind::Stopped, pathOf("码")}, ""},
    };
    for (const Case& row : cases)
        EXPECT_EQ(ui::pictureSaveErrorText(row.error), row.text);
}

} // namespace
