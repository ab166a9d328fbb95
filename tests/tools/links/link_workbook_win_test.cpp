// The workbook on Windows, under Wine: written by its UTF-16 name through the library's narrow file calls,
// and kept while a spreadsheet program holds it open. (scripts/windows reads a workbook of the Windows
// program back with openpyxl.)
#include "link_workbook_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST_F(LinkWorkbookTest, AChineseNameInAFolderWithABlankIsWritten) {
    const fs::path folder = m_directory.path() / fs::path(u8"测试 目录");
    fs::create_directory(folder);
    const fs::path workbook = folder / fs::path(u8"商品链接.xlsx");
    ASSERT_TRUE(links::writeLinkWorkbook(workbook, rowsOf({"1001", "测试 3001"})));
    EXPECT_TRUE(TemporaryDirectory::read(workbook).starts_with("PK\x03\x04")) << "a zip package";
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, std::vector<fs::path>{fs::path(u8"商品链接.xlsx")})
        << "no temporary or scratch file left";
}

TEST_F(LinkWorkbookTest, AWorkbookOpenInASpreadsheetProgramIsKept) {
    m_directory.write(std::string(links::kWorkbookFileName), kOldWorkbook);
    HANDLE held = CreateFileW(target().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto result = links::writeLinkWorkbook(target(), rowsOf({"1"}));
    CloseHandle(held);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().failure, links::ExportFailure::CannotReplace);
    EXPECT_EQ(TemporaryDirectory::read(target()), kOldWorkbook);
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{std::string(links::kWorkbookFileName)});
}

} // namespace
