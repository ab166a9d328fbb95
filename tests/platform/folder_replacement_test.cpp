/*
 * The tests every system runs, and the fixture's helpers they share. Each test drives a save
 * through `replace` (begin, addFile for each name, commit) and checks the outcome two ways:
 * `contentsOf` reads the target, and `hiddenFolders` lists what is left in the test's folder.
 * Faults come from a hook installed with `setReplacementFaultForTests`; the fixture's TearDown
 * clears it after each test. The step lists come from each system's own test file, so the loops
 * below cover that system's steps.
 */
#include "folder_replacement_fixture.h"

#include "platform/utf8_path.h"

#include "file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using platform::FolderReplacement;
using platform::ReplacementStep;
using Kind = platform::FolderError::Kind;

void failAt(ReplacementStep failing, bool noExchange) {
    platform::setReplacementFaultForTests(
        [failing, noExchange, failed = false](ReplacementStep step) mutable {
            // This is checked before `failing`, so with `noExchange` every Exchange gets EINVAL,
            // even when Exchange is also the failing step.
            if (noExchange && step == ReplacementStep::Exchange)
                return EINVAL;
            if (step != failing || failed)
                return 0;
            failed = true;
            // The tests expect EIO as the error's systemError.
            return EIO;
        });
}

std::expected<fs::path, platform::FolderError> FolderReplacementTest::replace(const fs::path& target,
                                                                              const Files& files) {
    // The first error ends the save. Files added before it are not committed.
    auto replacement = FolderReplacement::begin(target);
    if (!replacement)
        return std::unexpected(replacement.error());
    // A std::map is iterated in name order, so "a.jpg" is always added before "b.jpg".
    for (const auto& [name, bytes] : files)
        if (auto added = replacement->addFile(platform::pathFromUtf8(name), bytes); !added)
            return std::unexpected(added.error());
    return replacement->commit();
}

Files FolderReplacementTest::contentsOf(const fs::path& folder) {
    Files found;
    // A target that does not exist reads as an empty set rather than an error.
    if (!fs::exists(folder))
        return found;
    for (const auto& entry : fs::directory_iterator(folder))
        found[platform::utf8Path(entry.path().filename())] =
            entry.is_directory()      ? "<folder>"
            : entry.is_regular_file() ? platform::readWholeFile(entry.path()).value_or("<unreadable>")
                                      : "<other>";
    return found;
}

std::vector<std::string> FolderReplacementTest::hiddenFolders() const {
    std::vector<std::string> names;
    // Any name in the test's folder that starts with "." counts. The order is the iterator's, so
    // callers check only emptiness or size.
    for (const auto& entry : fs::directory_iterator(m_dir))
        if (entry.path().filename().string().starts_with("."))
            names.push_back(entry.path().filename().string());
    return names;
}

namespace {

// The folder and its files writable again, so that they can be removed (Windows removes no read-only file).
void unlock(const fs::path& folder) {
    // Errors are ignored so that a folder that is missing or already writable is no failure. Only
    // the folder and its direct files are unlocked, which is as deep as the refusals go.
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.is_regular_file(ignored))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
}

} // namespace

void FolderReplacementTest::expectRefusedUntouched(const Refusal& refusal) {
    SCOPED_TRACE(refusal.name);
    // What cannot be replaced whole is refused whoever runs the program.
    asUserAndAsRoot([&] {
        // A previous pass may have left a read-only folder or file, which would make remove_all
        // fail.
        unlock(m_target);
        fs::remove_all(m_target);
        makeOldSet();
        refusal.prepare(m_target);
        const Files before = contentsOf(m_target);
        const auto refused = replace(m_target, kNewSet);
        // This unlock comes before the assertions, so an ASSERT that returns early still leaves
        // something removable.
        unlock(m_target);
        ASSERT_FALSE(refused);
        // An empty expectedPath means the error must name the target itself. Joining an empty path
        // would add a trailing separator.
        const fs::path target = m_target;
        EXPECT_EQ(refused.error().path,
                  refusal.expectedPath.empty() ? target : target / refusal.expectedPath);
        EXPECT_EQ(refused.error().kind, refusal.expectedKind);
        EXPECT_EQ(refused.error().systemError, refusal.expectedError);
        EXPECT_EQ(contentsOf(m_target), before);
        EXPECT_TRUE(hiddenFolders().empty());
    });
}

void FolderReplacementTest::makeOldSet(const Files& extra) {
    ASSERT_TRUE(replace(m_target, kOldSet));
    for (const auto& [name, bytes] : extra)
        ASSERT_TRUE(platform::writeFileAtomically(m_target / platform::pathFromUtf8(name), bytes));
}

TEST_F(FolderReplacementTest, TheFirstSetAndEachLaterOneTakeThePlaceWhole) {
    const auto first = replace(m_target, kOldSet);
    ASSERT_TRUE(first) << first.error().path << ": " << first.error().systemError;
    EXPECT_EQ(*first, fs::canonical(m_target));
    EXPECT_EQ(contentsOf(m_target), kOldSet);
    ASSERT_TRUE(replace(m_target, kNewSet));
    EXPECT_EQ(contentsOf(m_target), kNewSet);
    EXPECT_TRUE(hiddenFolders().empty());
}

// A failure at any step before the new set is safely in place leaves the old set as it was, and nothing
// beside it; with or without a file system that can exchange two names.
TEST_F(FolderReplacementTest, AFailureAtEveryStepLeavesTheOldSetWholeAndNoLeftovers) {
    const Files old = with(kOldSet, {{"notes.txt", "mine"}});
    for (const StepFailure& c : stepFailures()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_target);
        // Each case starts from a fresh old set, since the previous case's recovery save left the
        // new one.
        makeOldSet({{"notes.txt", "mine"}});
        failAt(c.step, c.noExchange);
        const auto failed = replace(m_target, kNewSet);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, c.expected);
        EXPECT_EQ(failed.error().systemError, EIO);
        EXPECT_EQ(contentsOf(m_target), old);
        EXPECT_TRUE(hiddenFolders().empty());

        // With the fault gone, or only the exchange missing, the next save works.
        platform::setReplacementFaultForTests([noExchange = c.noExchange](ReplacementStep step) {
            return noExchange && step == ReplacementStep::Exchange ? EINVAL : 0;
        });
        ASSERT_TRUE(replace(m_target, kNewSet));
        EXPECT_EQ(contentsOf(m_target), with(kNewSet, {{"notes.txt", "mine"}}));
        EXPECT_TRUE(hiddenFolders().empty());
        // The hook is cleared here because the next iteration's makeOldSet must run without a
        // fault.
        platform::setReplacementFaultForTests({});
    }
}

TEST_F(FolderReplacementTest, AFailureBeforeTheFirstSetIsInPlaceLeavesNothing) {
    for (const ReplacementStep step : stepsBeforeTheFirstSetIsInPlace()) {
        // The step is traced as a number, since the enum has no printer.
        SCOPED_TRACE(static_cast<int>(step));
        failAt(step);
        // The target is never made in this test, so every iteration saves a first set.
        EXPECT_FALSE(replace(m_target, kNewSet));
        EXPECT_FALSE(fs::exists(m_target));
        EXPECT_TRUE(hiddenFolders().empty());
    }
}

TEST_F(FolderReplacementTest, AnOldFolderThatCouldNotBeRemovedGoesWithTheNextSweep) {
    makeOldSet();
    // A failure to remove the old folder does not fail the save: the new set is already in place.
    // The folder is left for the sweep instead.
    failAt(ReplacementStep::RemoveOld);
    ASSERT_TRUE(replace(m_target, kNewSet)) << "the new set is in place and on disk";
    EXPECT_EQ(contentsOf(m_target), kNewSet);
    ASSERT_EQ(hiddenFolders().size(), 1u);
    platform::removeAbandonedReplacements(m_dir);
    EXPECT_TRUE(hiddenFolders().empty());
    EXPECT_EQ(contentsOf(m_target), kNewSet);
}

TEST_F(FolderReplacementTest, WhatCannotBeReplacedWholeIsRefusedUntouched) {
    const Refusal refusals[] = {
        {"a subfolder", [](const fs::path& t) { fs::create_directory(t / "kept"); }, "kept",
         Kind::HoldsAFolder, 0},
        {"a folder under a picture's name",
         [](const fs::path& t) {
             fs::remove(t / "b.jpg");
             fs::create_directory(t / "b.jpg");
         },
         "b.jpg", Kind::NotAFile, 0},
        {"a read-only picture",
         [](const fs::path& t) {
             // Removing every write bit lets the refusal happen as root as well. The expected
             // error is EACCES with Kind::ReadOnly.
             fs::permissions(t / "b.jpg",
                             fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         "b.jpg", Kind::ReadOnly, EACCES},
    };
    for (const Refusal& refusal : refusals)
        expectRefusedUntouched(refusal);
}

TEST_F(FolderReplacementTest, ATargetThatIsNoFolderOrHoldsTheWorkingDirectoryIsRefused) {
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "file", "x"));
    const auto file = FolderReplacement::begin(m_dir / "file");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().kind, Kind::NotAFolder);

    const fs::path working = fs::current_path();
    makeOldSet();
    fs::create_directory(m_target / "inner");
    fs::current_path(m_target / "inner");
    const auto holdsIt = FolderReplacement::begin(m_target);
    // "." is checked as well, since the working directory itself also counts as held.
    const auto isIt = FolderReplacement::begin(".");
    // The working directory is restored before any ASSERT can return early. Otherwise the process
    // would stay inside the target.
    fs::current_path(working);
    ASSERT_FALSE(holdsIt);
    EXPECT_EQ(holdsIt.error().kind, Kind::HoldsWorkingDirectory);
    EXPECT_EQ(holdsIt.error().path, m_target);
    ASSERT_FALSE(isIt);
    EXPECT_EQ(isIt.error().kind, Kind::HoldsWorkingDirectory);
    EXPECT_TRUE(hiddenFolders().empty());
}

// Several saves of one folder at once (the same ID twice in a batch): each succeeds and one whole set
// stays.
TEST_F(FolderReplacementTest, SavesOfOneFolderAtOnceAllSucceed) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    // Each thread counts only its own slot, so no count is written by two threads. That is 4
    // threads times 10 rounds, 40 saves in all, each expected to succeed.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                if (!replace(m_target, kNewSet))
                    ++failures[t];
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(contentsOf(m_target), kNewSet);
    EXPECT_TRUE(hiddenFolders().empty());
}
