// The run-directory rule and the making of the folder; the installed program's own folder is checked on a
// real install (tests/install).
#include "environment_guard.h"
#include "platform/run_directory.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

const fs::path kDocumentsOutputs = fs::path(u8"/home/u/文档") / fs::path(u8"Varrow电商综合工具箱");

TEST(RunDirectoryRule, OverrideThenOwnFolderThenDocuments) {
    struct Row {
        const char* name;
        platform::RunDirectorySources sources;
        fs::path expected;
    };
    const Row rows[] = {
        {"the override wins", {"/chosen", fs::path("/opt/portable"), "/home/u/文档"}, "/chosen"},
        {"a portable copy keeps its outputs",
         {{}, fs::path("/opt/portable"), "/home/u/文档"},
         "/opt/portable"},
        {"else the documents folder", {{}, std::nullopt, "/home/u/文档"}, kDocumentsOutputs},
    };
    for (const Row& row : rows)
        EXPECT_EQ(platform::chooseRunDirectory(row.sources), row.expected) << row.name;
}

class RunDirectoryFolder : public testing::Test {
protected:
    fs::path base() const { return m_base.path(); }

    TemporaryDirectory m_base;
};

TEST_F(RunDirectoryFolder, IsMadeWithItsParentsOnFirstUse) {
    const fs::path location = base() / "Documents" / fs::path(u8"Varrow电商综合工具箱");
    const auto made = platform::prepareRunDirectory(location);
    ASSERT_TRUE(made) << made.error().systemError;
    EXPECT_EQ(*made, location);
    EXPECT_TRUE(fs::is_directory(location));
    m_base.write("Documents/Varrow电商综合工具箱/kept.txt", "an output");
    ASSERT_TRUE(platform::prepareRunDirectory(location)) << "an existing folder is used as it is";
    EXPECT_EQ(TemporaryDirectory::read(location / "kept.txt"), "an output");
}

TEST_F(RunDirectoryFolder, ThatCannotBeMadeIsAnErrorNamingIt) {
    m_base.write("a file", "in the way");
    fs::create_directory(base() / "locked");
    fs::permissions(base() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct Row {
        fs::path location;
        int systemError;
    };
    const Row rows[] = {
        {base() / "a file", ENOTDIR},
        {base() / "a file" / "below", ENOTDIR},
        {base() / "locked" / "outputs", EACCES},
    };
    for (const Row& row : rows) {
        const auto made = platform::prepareRunDirectory(row.location);
        ASSERT_FALSE(made) << row.location;
        EXPECT_EQ(made.error().folder, row.location);
        EXPECT_EQ(made.error().systemError, row.systemError) << row.location;
    }
    EXPECT_FALSE(fs::exists(base() / "locked" / "outputs"));
}

TEST_F(RunDirectoryFolder, OfThisProgramIsTheOverrideElseItsOwnWritableFolder) {
    EnvironmentGuard runDirectory("VARROW_RUN_DIR", (base() / "chosen").string());
    EXPECT_EQ(platform::runDirectoryLocation(), base() / "chosen");
    ASSERT_TRUE(platform::runDirectory());
    EXPECT_TRUE(fs::is_directory(base() / "chosen"));

    // The test program lives in the build tree, which its user may write: a portable copy.
    runDirectory.set(std::nullopt);
    EXPECT_EQ(platform::runDirectoryLocation(), fs::read_symlink("/proc/self/exe").parent_path());
}

} // namespace
