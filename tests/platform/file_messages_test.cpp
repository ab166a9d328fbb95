#include "platform/file_messages.h"

#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace {

using platform::FileError;

// A path from UTF-8 text: a plain string would be read in the system's narrow encoding, which on Windows
// cannot hold these names.
std::filesystem::path pathOf(std::string_view utf8) {
    return platform::pathFromUtf8(utf8);
}

bool hasAsciiLetter(const std::string& text) {
    return std::ranges::any_of(text, [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

TEST(FileMessages, SystemErrorsBecomeChineseReasons) {
    struct Case {
        int error;
        std::string reason;
    };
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
    for (const Case& row : cases)
        EXPECT_EQ(platform::systemReason(row.error), row.reason) << row.error;
    // Whatever the number, the system's English never reaches a user.
    for (int error = 1; error < 140; ++error)
        EXPECT_FALSE(hasAsciiLetter(platform::systemReason(error)))
            << error << ": " << platform::systemReason(error);
}

TEST(FileMessages, FileErrorsNameTheUsersFile) {
    struct Case {
        FileError error;
        const char* text;
    };
    const Case cases[] = {
        {{FileError::Kind::CannotOpen, ENOENT}, "无法打开文件“out/码.bmp”（文件或文件夹不存在）。"},
        {{FileError::Kind::CannotRead, EIO}, "读取文件“out/码.bmp”时出错（磁盘读写出错）。"},
        {{FileError::Kind::CannotCreate, EROFS}, "无法创建文件“out/码.bmp”（所在位置是只读的）。"},
        {{FileError::Kind::CannotWrite, ENOSPC}, "写入文件“out/码.bmp”时出错（磁盘空间不足）。"},
        {{FileError::Kind::CannotReplace, EISDIR}, "无法替换文件“out/码.bmp”（这是一个文件夹）。"},
        {{FileError::Kind::ReadOnly, EACCES}, "文件“out/码.bmp”是只读的，没有替换它。"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(platform::fileErrorText(row.error, pathOf("out/码.bmp")), row.text);
}

// A name is the user's: whatever it holds, the sentence that names it stays one line.
TEST(FileMessages, NamesStayOnOneLine) {
    EXPECT_EQ(platform::fileErrorText({FileError::Kind::CannotOpen, ENOENT}, pathOf("out/a\nb\r.bmp")),
              "无法打开文件“out/a\\nb\\r.bmp”（文件或文件夹不存在）。");
    EXPECT_EQ(platform::shownPath(pathOf("ids\x1B[2J.txt")), "ids\\x1B[2J.txt");
}

} // namespace
