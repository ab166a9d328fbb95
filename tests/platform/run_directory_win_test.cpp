// Where a Windows program's outputs go: the override read in UTF-16, else the folder of the .exe when the
// user may write there. Runs under Wine.
#include "environment_guard.h"
#include "platform/documents_directory.h"
#include "platform/run_directory.h"
#include "platform/utf8_path.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path programDirectory() {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return fs::path(program).parent_path();
}

TEST(RunDirectoryWin, TheOverrideMayNameAnyFolder) {
    TemporaryDirectory base;
    const fs::path chosen = base.path() / fs::path(u8"测试 目录") / fs::path(u8"출력");
    EnvironmentGuard runDirectory("VARROW_RUN_DIR", platform::utf8Path(chosen));
    EXPECT_EQ(platform::runDirectoryLocation(), chosen);
    const auto made = platform::runDirectory();
    ASSERT_TRUE(made) << made.error().systemError;
    EXPECT_EQ(*made, chosen);
    EXPECT_TRUE(fs::is_directory(chosen));
}

TEST(RunDirectoryWin, WithoutItTheFolderOfTheProgramIfWritable) {
    EnvironmentGuard runDirectory("VARROW_RUN_DIR", std::nullopt);
    wchar_t program[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    // The test program lives in the build tree, which its user may write: a portable copy.
    EXPECT_EQ(platform::runDirectoryLocation(), fs::path(program).parent_path());
    for (const auto& entry : fs::directory_iterator(fs::path(program).parent_path()))
        EXPECT_FALSE(entry.path().filename().u8string().starts_with(u8".varrow-replace-"))
            << "the probe of the folder is gone";
}

TEST(RunDirectoryWin, AnInstalledCopyKeepsItsOutputsInTheDocumentsFolder) {
    EnvironmentGuard runDirectory("VARROW_RUN_DIR", std::nullopt);
    // The marker the installer leaves beside the program, here beside the test program for a while.
    const fs::path marker = programDirectory() / VARROW_INSTALL_MARKER;
    ASSERT_FALSE(fs::exists(marker));
    std::ofstream(marker) << "installed\n";
    const fs::path chosen = platform::runDirectoryLocation();
    fs::remove(marker);
    EXPECT_EQ(chosen, platform::documentsDirectory() / fs::path(u8"Varrow电商综合工具箱"));
    EXPECT_EQ(platform::runDirectoryLocation(), programDirectory()) << "without the marker: portable again";
}

} // namespace
