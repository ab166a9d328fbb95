// The folder replacement's steps on Windows, which moves the old folder aside instead of exchanging two
// names, and what only Windows has: hard links counted by the system, files held open in the old folder,
// and processes ended by TerminateProcess. Runs under Wine.
#include "environment_guard.h"
#include "folder_replacement_fixture.h"
#include "platform/unfinished_writes.h"
#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::FolderReplacement;
using platform::ReplacementStep;
using Kind = platform::FolderError::Kind;

const std::vector<StepFailure>& stepFailures() {
    static const std::vector<StepFailure> failures = {
        {"make folder", ReplacementStep::MakeFolder, false, Kind::CannotCreate},
        {"write file", ReplacementStep::WriteFile, false, Kind::CannotWrite},
        {"flush file", ReplacementStep::FlushFile, false, Kind::CannotWrite},
        {"carry entry", ReplacementStep::CarryEntry, false, Kind::CannotReplace},
        {"displace", ReplacementStep::Displace, false, Kind::CannotReplace},
        {"put in place", ReplacementStep::PutInPlace, false, Kind::CannotReplace},
    };
    return failures;
}

const std::vector<ReplacementStep>& stepsBeforeTheFirstSetIsInPlace() {
    static const std::vector<ReplacementStep> steps = {ReplacementStep::WriteFile,
                                                       ReplacementStep::PutInPlace};
    return steps;
}

namespace {

struct FileIdentity {
    std::uint64_t index = 0;
    DWORD links = 0;
};

FileIdentity identityOf(const fs::path& path) {
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!known)
        return {};
    return {(std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
            information.nNumberOfLinks};
}

} // namespace

TEST_F(FolderReplacementTest, WhatTheNewSetDoesNotNameIsKeptAsItWas) {
    makeOldSet({{"notes.txt", "the user's own"}});
    const FileIdentity before = identityOf(m_target / "notes.txt");
    ASSERT_NE(before.index, 0u);

    ASSERT_TRUE(replace(m_target, kNewSet));
    EXPECT_EQ(contentsOf(m_target), with(kNewSet, {{"notes.txt", "the user's own"}}));
    const FileIdentity after = identityOf(m_target / "notes.txt");
    EXPECT_EQ(after.index, before.index) << "the same file, not a copy";
    EXPECT_EQ(after.links, 1u) << "the old folder's name for it is gone";
    EXPECT_TRUE(hiddenFolders().empty());
}

// Each file the new set replaces keeps the attributes a user sets on the old one, as a single file's
// replacement does.
TEST_F(FolderReplacementTest, EachReplacedFileKeepsItsAttributes) {
    makeOldSet();
    ASSERT_TRUE(SetFileAttributesW((m_target / "a.jpg").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(replace(m_target, kNewSet));
    EXPECT_EQ(contentsOf(m_target), kNewSet);
    EXPECT_TRUE(GetFileAttributesW((m_target / "a.jpg").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_FALSE(GetFileAttributesW((m_target / "b.jpg").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(hiddenFolders().empty());
}

TEST_F(FolderReplacementTest, NamesInUtf16AreKept) {
    const fs::path target = m_dir / fs::path(u8"生成的渠道码");
    const Files pictures{{"淘宝首页.jpg", "a"}, {"天猫 详情.jpg", "b"}};
    ASSERT_TRUE(replace(target, pictures));
    ASSERT_TRUE(replace(target, pictures));
    EXPECT_EQ(contentsOf(target), pictures);
    EXPECT_TRUE(hiddenFolders().empty());
}

// A picture of the old set open in a viewer: Windows may refuse to move a folder with a file open in
// it. Either way the folder holds one whole set, and nothing is left beside it.
TEST_F(FolderReplacementTest, AFileOpenInTheOldFolderNeverLeavesAMix) {
    makeOldSet();
    HANDLE viewer = CreateFileW((m_target / "a.jpg").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    const auto replaced = replace(m_target, kNewSet);
    CloseHandle(viewer);
    EXPECT_EQ(contentsOf(m_target), replaced ? kNewSet : kOldSet);
    if (!replaced) {
        EXPECT_EQ(replaced.error().kind, Kind::CannotReplace);
    }
    platform::removeAbandonedReplacements(m_dir);
    EXPECT_TRUE(hiddenFolders().empty());
}

// A replacement killed part-way (TerminateProcess: nothing of the program runs on) leaves its hidden
// folder; the next sweep removes it. One still running keeps its folder and completes.
TEST_F(FolderReplacementTest, SweepsRemoveWhatKilledRunsLeftAndSpareRunningOnes) {
    makeOldSet();
    auto running = FolderReplacement::begin(m_target);
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->addFile("a.jpg", "running a"));
    ASSERT_EQ(hiddenFolders().size(), 1u);
    platform::removeAbandonedReplacements(m_dir);
    EXPECT_EQ(hiddenFolders().size(), 1u) << "the running replacement keeps its folder";
    ASSERT_TRUE(replace(m_target, kNewSet)) << "another save of the folder meanwhile";
    ASSERT_TRUE(running->addFile("b.jpg", "running b"));
    ASSERT_TRUE(running->commit());
    EXPECT_EQ(contentsOf(m_target), (Files{{"a.jpg", "running a"}, {"b.jpg", "running b"}}));
    EXPECT_TRUE(hiddenFolders().empty());

    // A death test's child runs the test again from its start, with a temporary folder of its own: it
    // keeps the parent's, which it finds in the environment.
    std::optional<EnvironmentGuard> parentFolder;
    if (!_wgetenv(L"VARROW_TEST_FOLDER"))
        parentFolder.emplace("VARROW_TEST_FOLDER", platform::utf8Path(m_target));
    EXPECT_EXIT(
        {
            auto killed = FolderReplacement::begin(_wgetenv(L"VARROW_TEST_FOLDER"));
            std::error_code ignored;
            fs::remove_all(m_dir, ignored); // the child's own folder, as its end skips all clean-up
            if (killed && killed->addFile("a.jpg", "killed a"))
                TerminateProcess(GetCurrentProcess(), 9);
            std::exit(1);
        },
        testing::ExitedWithCode(9), "");
    ASSERT_EQ(hiddenFolders().size(), 1u) << "a killed run leaves its hidden folder";
    platform::removeAbandonedReplacements(m_dir);
    EXPECT_TRUE(hiddenFolders().empty());
    EXPECT_EQ(contentsOf(m_target), (Files{{"a.jpg", "running a"}, {"b.jpg", "running b"}}));
}

// The old folder steps aside before the new one takes its place. A run killed at any step of that leaves
// what the next sweep turns into one whole set: the old one put back while no folder has the name, the
// new one once it has.
TEST_F(FolderReplacementTest, ASweepPutsBackTheOldSetOfARunKilledWhileItStoodAside) {
    struct Case {
        const char* name;
        ReplacementStep killedAt;
        bool newSetStays;
    };
    const Case cases[] = {
        {"before the old folder steps aside", ReplacementStep::Displace, false},
        {"while no folder has the name", ReplacementStep::PutInPlace, false},
        {"before the old folder is removed", ReplacementStep::RemoveOld, true},
    };
    const Files old = with(kOldSet, {{"notes.txt", "mine"}});
    // The death test's child works on the parent's folder, which it finds in the environment.
    std::optional<EnvironmentGuard> parentFolder;
    if (!_wgetenv(L"VARROW_TEST_FOLDER"))
        parentFolder.emplace("VARROW_TEST_FOLDER", platform::utf8Path(m_target));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_target);
        makeOldSet({{"notes.txt", "mine"}});
        EXPECT_EXIT(
            {
                const fs::path target = _wgetenv(L"VARROW_TEST_FOLDER");
                std::error_code ignored;
                fs::remove_all(m_dir, ignored); // the child's own folder, as its end skips all clean-up
                platform::setReplacementFaultForTests([killedAt = c.killedAt](ReplacementStep step) {
                    if (step == killedAt)
                        TerminateProcess(GetCurrentProcess(), 9); // nothing of the program runs on
                    return 0;
                });
                (void)replace(target, kNewSet);
                std::exit(1);
            },
            testing::ExitedWithCode(9), "");
        platform::removeAbandonedReplacements(m_dir);
        EXPECT_EQ(contentsOf(m_target), c.newSetStays ? with(kNewSet, {{"notes.txt", "mine"}}) : old);
        EXPECT_TRUE(hiddenFolders().empty());
        ASSERT_TRUE(replace(m_target, kNewSet)) << "and the next save works";
        EXPECT_EQ(contentsOf(m_target), with(kNewSet, {{"notes.txt", "mine"}}));
    }
}

// The end of the program (quitting, or the console's Ctrl+C or close) removes the hidden folder of a
// replacement still running, and what the replacement would do next fails: its folder keeps the old set.
// Windows removes a folder that is still open once the last handle to it is closed, at the latest as the
// program ends; it happens once per process, so it is watched in a child that works on this folder.
TEST_F(FolderReplacementTest, AbandonedReplacementsLeaveNoHiddenFolderAndTheOldSet) {
    makeOldSet();
    std::optional<EnvironmentGuard> parentFolder;
    if (!_wgetenv(L"VARROW_TEST_FOLDER"))
        parentFolder.emplace("VARROW_TEST_FOLDER", platform::utf8Path(m_target));
    EXPECT_EXIT(
        {
            const fs::path target = _wgetenv(L"VARROW_TEST_FOLDER");
            std::error_code ignored;
            fs::remove_all(m_dir, ignored); // the child's own folder, as its end skips all clean-up
            auto running = FolderReplacement::begin(target);
            bool ok = running && running->addFile("a.jpg", "new a");
            platform::abandonUnfinishedWrites();
            const auto added = running->addFile("b.jpg", "new b");
            ok = ok && !added && added.error().kind == Kind::Stopped;
            const auto committed = running->commit();
            ok = ok && !committed && committed.error().kind == Kind::Stopped;
            const auto later = FolderReplacement::begin(target.parent_path() / "later");
            ok = ok && !later && later.error().kind == Kind::Stopped;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(contentsOf(m_target), kOldSet);
    EXPECT_TRUE(hiddenFolders().empty());
}
