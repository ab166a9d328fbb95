#include "ui/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ErrorText, ImportAndExportFailuresInChinese) {
    EXPECT_EQ(ui::importErrorText({links::ImportFailure::CannotOpen, ENOENT}, "ids.txt"),
              "无法打开文件“ids.txt”（文件或文件夹不存在）。");
    EXPECT_EQ(ui::importErrorText({links::ImportFailure::Cancelled, 0}, "ids.txt"), "");
    EXPECT_EQ(ui::exportErrorText({links::ExportFailure::CannotReplace, EACCES, 0, {}}, "out/商品链接.xlsx"),
              "导出失败：无法替换文件“out/商品链接.xlsx”（没有访问权限）。");
}

} // namespace
