// What writes and reads do with what only Windows has: attributes and access lists kept, devices under
// file names, files held open by other programs, and names in UTF-16. Runs under Wine.
#include "platform/file_reader.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/unfinished_writes.h"
#include "platform/utf8_path.h"

#include "environment_guard.h"
#include "file_test_support.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FileError;

namespace {

DWORD attributesOf(const fs::path& path) {
    return GetFileAttributesW(path.c_str());
}

// The access list of a file in the system's text form.
std::wstring accessListOf(const fs::path& path) {
    DWORD needed = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<unsigned char> descriptor(needed);
    if (needed == 0 ||
        !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        return {};
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    std::wstring result = text;
    LocalFree(text);
    return result;
}

bool setAccessList(const fs::path& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const bool set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}

} // namespace

// A regular file replaced keeps its attributes and its access list; a folder or a device under the
// target's name is left as it is; a file its owner made read-only is kept. The cases alike on every system
// are in files_test.cpp.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputTargetTest,
    testing::Values(
        TargetCase{"Missing", [](const auto& d) { return d.path() / "a.bmp"; }, std::nullopt,
                   [](const fs::path&, const fs::path& target) { expectContent(target, "new content"); }},
        TargetCase{"ChineseNamesInAFolderWithABlank",
                   [](const auto& d) {
                       fs::create_directory(d.path() / fs::path(u8"测试 目录"));
                       return d.write("测试 目录/商品链接.xlsx", "old");
                   },
                   std::nullopt,
                   [](const fs::path& folder, const fs::path& target) {
                       expectContent(target, "new content");
                       EXPECT_EQ(entriesUnder(folder),
                                 (std::vector<std::string>{"测试 目录", "测试 目录/商品链接.xlsx"}));
                   }},
        TargetCase{"HiddenFileStaysHidden",
                   [](const auto& d) {
                       const fs::path file = d.write("a.bmp", "old");
                       SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
                       return file;
                   },
                   std::nullopt,
                   [](const fs::path&, const fs::path& target) {
                       expectContent(target, "new content");
                       EXPECT_TRUE(attributesOf(target) & FILE_ATTRIBUTE_HIDDEN);
                   }},
        TargetCase{"AccessListIsKept",
                   [](const auto& d) {
                       // Everyone, and nothing inherited from the folder.
                       const fs::path file = d.write("a.bmp", "old");
                       if (!setAccessList(file, L"D:P(A;;FA;;;WD)") ||
                           accessListOf(file) == accessListOf(d.write("plain.bmp", "")))
                           return fs::path(); // no access lists here: nothing to show
                       fs::remove(d.path() / "plain.bmp");
                       return file;
                   },
                   std::nullopt,
                   [](const fs::path& folder, const fs::path& target) {
                       expectContent(target, "new content");
                       const fs::path reference = folder / "reference.bmp";
                       std::ofstream(reference).put('x');
                       ASSERT_TRUE(setAccessList(reference, L"D:P(A;;FA;;;WD)"));
                       EXPECT_EQ(accessListOf(target), accessListOf(reference));
                       fs::remove(reference);
                   }},
        TargetCase{"ReadOnlyFileIsKept",
                   [](const auto& d) {
                       const fs::path file = d.write("a.bmp", "old");
                       SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
                       return file;
                   },
                   FileError{FileError::Kind::ReadOnly, EACCES},
                   [](const fs::path&, const fs::path& target) {
                       expectContent(target, "old");
                       EXPECT_TRUE(attributesOf(target) & FILE_ATTRIBUTE_READONLY);
                       SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL); // so it can be cleaned up
                   }},
        TargetCase{
            "NullDevice", [](const auto& d) { return d.path() / "NUL"; },
            FileError{FileError::Kind::NotAFile, 0},
            [](const fs::path& folder, const fs::path&) { EXPECT_TRUE(entriesUnder(folder).empty()); }}),
    targetCaseName);

TEST_F(FilesTest, ReadingRefusesWhatIsNoFileAndReadsUtf16Names) {
    const auto fromDevice = platform::readWholeFile(m_dir / "NUL");
    ASSERT_FALSE(fromDevice);
    EXPECT_EQ(fromDevice.error().kind, FileError::Kind::NotAFile);

    // A name outside any ANSI code page (Chinese and Korean side by side) is read as it is.
    const fs::path file = m_directory.write("商品 상품.txt", "1001\r\n");
    EXPECT_EQ(platform::readWholeFile(file).value_or("unread"), "1001\r\n");
}

// A file another program holds open without letting it be replaced (a workbook open in a spreadsheet
// program, say) keeps its content, and the write says why.
TEST_F(FilesTest, AFileHeldOpenByAnotherProgramIsKept) {
    const fs::path file = m_directory.write("商品链接.xlsx", "old");
    HANDLE held =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto written = platform::writeFileAtomically(file, "new content");
    CloseHandle(held);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, FileError::Kind::CannotReplace);
    EXPECT_TRUE(written.error().systemError == EACCES || written.error().systemError == EBUSY)
        << written.error().systemError;
    expectContent(file, "old");
    EXPECT_FALSE(holdsTemporaries(m_dir));
    ASSERT_TRUE(platform::writeFileAtomically(file, "new content")) << "once it is let go of";
    expectContent(file, "new content");
}

// A writer that opens the temporary by its name (as the workbook library does) writes it while the
// replacement holds it.
TEST_F(FilesTest, AWriterOpensTheTemporaryByItsName) {
    auto replacement = platform::FileReplacement::begin(m_dir / fs::path(u8"测试 目录.xlsx"));
    ASSERT_TRUE(replacement);
    FILE* stream = _wfopen(replacement->temporaryPath().c_str(), L"wb");
    ASSERT_NE(stream, nullptr);
    EXPECT_GE(std::fputs("written by name", stream), 0);
    EXPECT_EQ(std::fclose(stream), 0);
    ASSERT_TRUE(replacement->commit());
    expectContent(m_dir / fs::path(u8"测试 目录.xlsx"), "written by name");
}

// The end of the program (quitting the windows, Ctrl+C in a console) removes the temporaries of the writes
// still running and fails what follows. A temporary that a writer still holds goes as the writer lets go
// of it, at the latest as the program ends: watched in a child, which ends without letting go.
TEST_F(FilesTest, AbandonedWritesLeaveNoTemporaryAndTheirTargetsAsTheyWere) {
    const fs::path file = m_directory.write("a.bmp", "old");
    // A death test's child runs the test again from its start, with a temporary folder of its own: it
    // keeps the parent's, which it finds in the environment.
    std::optional<EnvironmentGuard> parentFolder;
    if (!_wgetenv(L"VARROW_TEST_FOLDER"))
        parentFolder.emplace("VARROW_TEST_FOLDER", platform::utf8Path(m_dir));
    EXPECT_EXIT(
        {
            const fs::path folder = _wgetenv(L"VARROW_TEST_FOLDER");
            auto running = platform::FileReplacement::begin(folder / "a.bmp");
            bool ok = running && running->write("new").has_value() && holdsTemporaries(folder);
            auto second = platform::FileReplacement::begin(folder / "b.bmp");
            ok = ok && second && second->write("b").has_value();
            platform::abandonUnfinishedWrites();
            const auto committed = second->commit();
            ok = ok && !committed && committed.error().kind == FileError::Kind::Stopped;
            const auto later = platform::writeFileAtomically(folder / "later.bmp", "x");
            ok = ok && !later && later.error().kind == FileError::Kind::Stopped;
            std::error_code ignored;
            fs::remove_all(m_dir, ignored); // the child's own folder, as its end skips all clean-up
            TerminateProcess(GetCurrentProcess(), ok ? 0 : 1); // `running` is never let go of
        },
        testing::ExitedWithCode(0), "");
    expectContent(file, "old");
    EXPECT_EQ(entriesUnder(m_dir), std::vector<std::string>{"a.bmp"});
}
