/*
 * These tests hold on every system. EndsAsExpected drives each TargetCase row from every
 * instantiation of OutputTargetTest: it builds the target in a fresh TemporaryDirectory, writes
 * "new content" with writeFileAtomically, compares any refusal's kind and system error with the
 * row's, runs the row's check and then asks that no hidden temporary is left. The FilesTest cases
 * use the fixture's folder for round trips of whole files, errors on reading, replacements dropped
 * or overtaken before commit, and the sweeping of leftover temporaries by later writes.
 */
#include "platform/file_reader.h"
#include "platform/file_replacement.h"
#include "platform/files.h"

#include "file_access.h"
#include "file_test_support.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FileError;

TEST_P(OutputTargetTest, EndsAsExpected) {
    const TargetCase& c = GetParam();
    // Everything happens inside the lambda, with its own folder, so a row run more than once
    // starts each time from a newly made target.
    const auto run = [&c] {
        TemporaryDirectory folder;
        const fs::path target = c.make(folder);
        // GTEST_SKIP returns from the lambda only, so for an empty path neither the write nor the
        // row's check runs.
        if (target.empty())
            GTEST_SKIP() << "this system does not let the test make the target";
        const auto written = platform::writeFileAtomically(target, "new content");
        // Kind and system error must both match: the Folder row expects NotAFile with EISDIR,
        // while a refusal that no system call caused carries 0.
        if (c.refused) {
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().kind, c.refused->kind);
            EXPECT_EQ(written.error().systemError, c.refused->systemError);
        } else {
            // The streamed message is only evaluated when the assertion fails, so error() is read
            // only when there is an error to read.
            ASSERT_TRUE(written) << static_cast<int>(written.error().kind) << " "
                                 << written.error().systemError;
        }
        // The check runs before the search for temporaries; a row like ReadOnlyFolder gives the
        // folder its permissions back in its check.
        c.check(folder.path(), target);
        EXPECT_FALSE(holdsTemporaries(folder.path()));
    };
    // Rows marked onlyForAUser run once as they are; every other row goes through asUserAndAsRoot.
    if (c.onlyForAUser)
        run();
    else
        asUserAndAsRoot(run);
}

// The cases alike on every system; each system's own are beside it (files_*_test.cpp).
INSTANTIATE_TEST_SUITE_P(
    EverySystem, OutputTargetTest,
    testing::Values(
        TargetCase{"Regular", [](const auto& d) { return d.write("a.bmp", "old"); }, std::nullopt,
                   [](const fs::path& folder, const fs::path& target) {
                       expectContent(target, "new content");
                       // Exactly one entry: nothing beside the replaced file, neither a temporary
                       // nor a copy of the old content.
                       EXPECT_EQ(entriesUnder(folder), std::vector<std::string>{"a.bmp"});
                   }},
        TargetCase{"Folder",
                   [](const auto& d) {
                       // A folder under the target's name is refused as NotAFile with EISDIR and
                       // stays a folder.
                       fs::create_directory(d.path() / "a.bmp");
                       return d.path() / "a.bmp";
                   },
                   FileError{FileError::Kind::NotAFile, EISDIR},
                   [](const fs::path&, const fs::path& target) { EXPECT_TRUE(fs::is_directory(target)); }},
        // 250 bytes, or characters: a temporary must still fit beside it.
        TargetCase{"NameOf250Bytes",
                   [](const auto& d) { return d.write(std::string(246, 'n') + ".bmp", "old"); }, std::nullopt,
                   [](const fs::path&, const fs::path& target) { expectContent(target, "new content"); }},
        TargetCase{
            "MissingFolder", [](const auto& d) { return d.path() / "no/such/a.bmp"; },
            FileError{FileError::Kind::CannotCreate, ENOENT},
            [](const fs::path& folder, const fs::path&) { EXPECT_TRUE(entriesUnder(folder).empty()); }}),
    targetCaseName);

TEST_F(FilesTest, WritesWholeFileAndReadsItBack) {
    // The explicit length keeps the embedded zero byte: 2 + 1 + 1 + 1 + 7 gives 12 bytes, where a
    // plain C string would end after "BM".
    const std::string bytes("BM\0\x01\xff binary", 12);
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "a.jpg", bytes));
    EXPECT_EQ(platform::readWholeFile(m_dir / "a.jpg").value(), bytes);
    // A shorter second write must leave no tail of the longer first content behind.
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "a.jpg", "short"));
    EXPECT_EQ(platform::readWholeFile(m_dir / "a.jpg").value(), "short");
    EXPECT_EQ(entriesUnder(m_dir), std::vector<std::string>{"a.jpg"}) << "no temporary left";
}

// What else each system refuses to read (a pipe, a device) is beside it (files_*_test.cpp).
TEST_F(FilesTest, ReadingRefusesAFolderAndTellsAMissingFile) {
    // Reading a folder fails as NotAFile with EISDIR, while a missing name fails at opening with
    // ENOENT.
    const auto fromFolder = platform::readWholeFile(m_dir);
    ASSERT_FALSE(fromFolder);
    EXPECT_EQ(fromFolder.error().kind, FileError::Kind::NotAFile);
    EXPECT_EQ(fromFolder.error().systemError, EISDIR);
    const auto missing = platform::readWholeFile(m_dir / "missing.txt");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileError::Kind::CannotOpen);
    EXPECT_EQ(missing.error().systemError, ENOENT);
}

TEST_F(FilesTest, DroppedOrFailedReplacementsLeaveTheOldFileAndNoTemporary) {
    const fs::path file = m_directory.write("a.bmp", "old");
    {
        // This replacement leaves the block without commit; its end removes the temporary and
        // leaves the old file untouched.
        auto dropped = platform::FileReplacement::begin(file);
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->write("half of the new"));
        EXPECT_TRUE(holdsTemporaries(m_dir));
    }
    expectContent(file, "old");
    EXPECT_EQ(entriesUnder(m_dir), std::vector<std::string>{"a.bmp"});

    // The name goes to a folder while the new content is written: the folder is not replaced either.
    auto overtaken = platform::FileReplacement::begin(m_dir / "b.bmp");
    ASSERT_TRUE(overtaken);
    // The folder appears between begin and commit, so the commit finds something at the target
    // that is no file.
    fs::create_directory(m_dir / "b.bmp");
    const auto committed = overtaken->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().kind, FileError::Kind::NotAFile);
    EXPECT_TRUE(fs::is_directory(m_dir / "b.bmp"));
    EXPECT_FALSE(holdsTemporaries(m_dir));
}

// What a killed run leaves (a hidden temporary nobody holds) goes with the next write into its folder;
// the temporary of a write still running, in this process or another, stays.
TEST_F(FilesTest, NextWriteRemovesLeftoversOfKilledRunsButNotOfRunningWrites) {
    // The name only has the hidden prefix; the write in the next line is the first in this folder
    // and sweeps it away.
    const fs::path leftover = m_directory.write(std::string(kHiddenPrefix) + "0123456789abcdef", "killed");
    auto running = platform::FileReplacement::begin(m_dir / "running.bmp");
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->write("still being written"));
    EXPECT_FALSE(fs::exists(leftover)) << "its own begin swept the folder already";

    // This leftover is made after the running write began, so only the later writeFileAtomically
    // can remove it.
    const fs::path secondLeftover = m_directory.write(std::string(kHiddenPrefix) + "fedcba9876543210", "x");
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "other.bmp", "other"));
    EXPECT_FALSE(fs::exists(secondLeftover));
    // The sweep tells a temporary still held by a running write from one left behind, and spares
    // the former.
    EXPECT_TRUE(fs::exists(running->temporaryPath())) << "a running write's temporary is not touched";
    // After the sweep the running write still commits, and its content arrives whole.
    ASSERT_TRUE(running->commit());
    expectContent(m_dir / "running.bmp", "still being written");
}
