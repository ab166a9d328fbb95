/*
 * Pins the exact Chinese texts that importErrorText and exportErrorText build from a failure kind,
 * an errno value and a file name or path. A nonzero errno becomes a cause in parentheses, and a
 * creation failure names the containing folder rather than the file.
 */
#include "tools/links/link_messages.h"

#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A path from UTF-8 text: a plain string would be read in the system's narrow encoding, which on Windows
// cannot hold these names.
std::filesystem::path pathOf(std::string_view utf8) {
    return platform::pathFromUtf8(utf8);
}

TEST(LinkMessages, ImportAndExportFailures) {
    EXPECT_EQ(links::importErrorText({links::ImportFailure::CannotOpen, ENOENT}, "ids.txt"),
              "无法打开文件“ids.txt”（文件或文件夹不存在）。");
    EXPECT_EQ(links::importErrorText({links::ImportFailure::CannotRead, EISDIR}, "ids"),
              "读取文件“ids”时出错（这是一个文件夹）。");
    EXPECT_EQ(links::importErrorText({links::ImportFailure::Cancelled, 0}, "ids.txt"), "");
    // With CannotCreate the path "out/商品链接.xlsx" is reported by its folder "out", because the file
    // itself never came to exist.
    EXPECT_EQ(
        links::exportErrorText({links::ExportFailure::CannotCreate, EACCES, 0}, pathOf("out/商品链接.xlsx")),
        "导出失败：无法在文件夹“out”中创建文件（没有访问权限）。");
    // A systemError of 0 adds no cause in parentheses, so the sentence ends right after the
    // workbook's name.
    EXPECT_EQ(links::exportErrorText({links::ExportFailure::WriteFailed, 0, 0}, pathOf("商品链接.xlsx")),
              "导出失败：写入工作簿“商品链接.xlsx”时出错。");
    EXPECT_EQ(
        links::exportErrorText({links::ExportFailure::CannotReplace, EACCES, 0}, pathOf("out/商品链接.xlsx")),
        "导出失败：无法替换文件“out/商品链接.xlsx”（没有访问权限）。");
    EXPECT_EQ(
        links::exportErrorText({links::ExportFailure::ReadOnly, EACCES, 0}, pathOf("out/商品链接.xlsx")),
        "导出失败：文件“out/商品链接.xlsx”是只读的，没有替换它。");
    EXPECT_EQ(links::exportErrorText({links::ExportFailure::Cancelled, 0, 0}, pathOf("商品链接.xlsx")), "");
}

} // namespace
