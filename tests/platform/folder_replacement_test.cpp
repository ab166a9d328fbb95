#include "platform/folder_replacement.h"

#include "platform/files.h"
#include "platform/unfinished_writes.h"
#include "platform/unfinished_writes_posix.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::FolderReplacement;
using platform::ReplacementStep;
using Kind = platform::FolderError::Kind;

namespace {

using Files = std::map<std::string, std::string>;

const Files kOldSet{{"a.jpg", "old a"}, {"b.jpg", "old b"}};
const Files kNewSet{{"a.jpg", "new a"}, {"b.jpg", "new b"}};

class FolderReplacementTest : public testing::Test {
protected:
    void TearDown() override { platform::setReplacementFaultForTests({}); }

    static std::expected<fs::path, platform::FolderError> replace(const fs::path& target,
                                                                  const Files& files) {
        auto replacement = FolderReplacement::begin(target);
        if (!replacement)
            return std::unexpected(replacement.error());
        for (const auto& [name, bytes] : files)
            if (auto added = replacement->addFile(name, bytes); !added)
                return std::unexpected(added.error());
        return replacement->commit();
    }

    /// Every entry of a folder with its content ("<folder>" for a subfolder, "<other>" for a pipe or the
    /// like, which is never opened).
    static Files contentsOf(const fs::path& folder) {
        Files found;
        if (!fs::exists(folder))
            return found;
        for (const auto& entry : fs::directory_iterator(folder))
            found[entry.path().filename().string()] =
                entry.is_directory()      ? "<folder>"
                : entry.is_regular_file() ? platform::readWholeFile(entry.path()).value_or("<unreadable>")
                                          : "<other>";
        return found;
    }

    /// The hidden folders of replacements in the test's folder.
    std::vector<std::string> hiddenFolders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().starts_with("."))
                names.push_back(entry.path().filename().string());
        return names;
    }

    void makeOldSet(const Files& extra = {}) {
        ASSERT_TRUE(replace(m_target, kOldSet));
        for (const auto& [name, bytes] : extra)
            ASSERT_TRUE(platform::writeFileAtomically(m_target / name, bytes));
    }

    TemporaryDirectory m_directory;
    const fs::path& m_dir = m_directory.path();
    const fs::path m_target = m_dir / "set";
};

Files with(Files files, const Files& more) {
    files.insert(more.begin(), more.end());
    return files;
}

// Fails the first time `failing` comes up; with `noExchange` the file system also pretends it cannot
// exchange two names.
void failAt(ReplacementStep failing, bool noExchange = false) {
    platform::setReplacementFaultForTests(
        [failing, noExchange, failed = false](ReplacementStep step) mutable {
            if (noExchange && step == ReplacementStep::Exchange)
                return EINVAL;
            if (step != failing || failed)
                return 0;
            failed = true;
            return EIO;
        });
}

} // namespace

TEST_F(FolderReplacementTest, TheFirstSetAndEachLaterOneTakeThePlaceWhole) {
    const auto first = replace(m_target, kOldSet);
    ASSERT_TRUE(first) << first.error().path << ": " << first.error().systemError;
    EXPECT_EQ(*first, fs::canonical(m_target));
    EXPECT_EQ(contentsOf(m_target), kOldSet);
    ASSERT_TRUE(replace(m_target, kNewSet));
    EXPECT_EQ(contentsOf(m_target), kNewSet);
    EXPECT_TRUE(hiddenFolders().empty());
}

TEST_F(FolderReplacementTest, WhatTheNewSetDoesNotNameIsKeptAsItWas) {
    makeOldSet({{"notes.txt", "the user's own"}});
    fs::permissions(m_target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    struct stat before {};
    ASSERT_EQ(::stat((m_target / "notes.txt").c_str(), &before), 0);

    ASSERT_TRUE(replace(m_target, kNewSet));
    EXPECT_EQ(contentsOf(m_target), with(kNewSet, {{"notes.txt", "the user's own"}}));
    struct stat after {};
    ASSERT_EQ(::stat((m_target / "notes.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a copy";
    EXPECT_EQ(after.st_nlink, 1u) << "the old folder's name for it is gone";
    EXPECT_EQ(fs::status(m_target).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_TRUE(hiddenFolders().empty());
}

// A failure at any step before the new set is safely in place leaves the old set as it was, and nothing
// beside it; with or without a file system that can exchange two names.
TEST_F(FolderReplacementTest, AFailureAtEveryStepLeavesTheOldSetWholeAndNoLeftovers) {
    struct Case {
        const char* name;
        ReplacementStep step;
        bool noExchange;
        Kind expected;
    };
    const Case cases[] = {
        {"make folder", ReplacementStep::MakeFolder, false, Kind::CannotCreate},
        {"write file", ReplacementStep::WriteFile, false, Kind::CannotWrite},
        {"flush file", ReplacementStep::FlushFile, false, Kind::CannotWrite},
        {"carry entry", ReplacementStep::CarryEntry, false, Kind::CannotReplace},
        {"flush folder", ReplacementStep::FlushFolder, false, Kind::CannotWrite},
        {"exchange", ReplacementStep::Exchange, false, Kind::CannotReplace},
        {"flush parent after exchange", ReplacementStep::FlushParent, false, Kind::CannotWrite},
        {"displace", ReplacementStep::Displace, true, Kind::CannotReplace},
        {"put in place", ReplacementStep::PutInPlace, true, Kind::CannotReplace},
        {"flush parent after renames", ReplacementStep::FlushParent, true, Kind::CannotWrite},
    };
    const Files old = with(kOldSet, {{"notes.txt", "mine"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_target);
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
        platform::setReplacementFaultForTests({});
    }
}

TEST_F(FolderReplacementTest, AFailureBeforeTheFirstSetIsInPlaceLeavesNothing) {
    for (const ReplacementStep step : {ReplacementStep::WriteFile, ReplacementStep::FlushFolder,
                                       ReplacementStep::PutInPlace, ReplacementStep::FlushParent}) {
        SCOPED_TRACE(static_cast<int>(step));
        failAt(step);
        EXPECT_FALSE(replace(m_target, kNewSet));
        EXPECT_FALSE(fs::exists(m_target));
        EXPECT_TRUE(hiddenFolders().empty());
    }
}

TEST_F(FolderReplacementTest, AnOldFolderThatCouldNotBeRemovedGoesWithTheNextSweep) {
    makeOldSet();
    failAt(ReplacementStep::RemoveOld);
    ASSERT_TRUE(replace(m_target, kNewSet)) << "the new set is in place and on disk";
    EXPECT_EQ(contentsOf(m_target), kNewSet);
    ASSERT_EQ(hiddenFolders().size(), 1u);
    platform::removeAbandonedReplacements(m_dir);
    EXPECT_TRUE(hiddenFolders().empty());
    EXPECT_EQ(contentsOf(m_target), kNewSet);
}

TEST_F(FolderReplacementTest, WhatCannotBeReplacedWholeIsRefusedUntouched) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        fs::path expectedPath; // relative to the target; empty for the target itself
        Kind expectedKind;
        int expectedError;
    };
    const Case cases[] = {
        {"a subfolder", [](const fs::path& t) { fs::create_directory(t / "kept"); }, "kept",
         Kind::HoldsAFolder, 0},
        {"a folder under a picture's name",
         [](const fs::path& t) {
             fs::remove(t / "b.jpg");
             fs::create_directory(t / "b.jpg");
         },
         "b.jpg", Kind::NotAFile, 0},
        {"a pipe under a picture's name",
         [](const fs::path& t) {
             fs::remove(t / "a.jpg");
             ASSERT_EQ(::mkfifo((t / "a.jpg").c_str(), 0600), 0);
         },
         "a.jpg", Kind::NotAFile, 0},
        {"a read-only folder",
         [](const fs::path& t) { fs::permissions(t, fs::perms::owner_read | fs::perms::owner_exec); }, "",
         Kind::CannotWrite, EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::permissions(m_target, fs::perms::owner_all, ignored);
        fs::remove_all(m_target);
        makeOldSet();
        c.prepare(m_target);
        const Files before = contentsOf(m_target);
        const auto refused = replace(m_target, kNewSet);
        ASSERT_FALSE(refused);
        const fs::path target = m_target;
        EXPECT_EQ(refused.error().path, c.expectedPath.empty() ? target : target / c.expectedPath);
        EXPECT_EQ(refused.error().kind, c.expectedKind);
        EXPECT_EQ(refused.error().systemError, c.expectedError);
        EXPECT_EQ(contentsOf(m_target), before);
        EXPECT_TRUE(hiddenFolders().empty());
    }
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
    const auto isIt = FolderReplacement::begin(".");
    fs::current_path(working);
    ASSERT_FALSE(holdsIt);
    EXPECT_EQ(holdsIt.error().kind, Kind::HoldsWorkingDirectory);
    EXPECT_EQ(holdsIt.error().path, m_target);
    ASSERT_FALSE(isIt);
    EXPECT_EQ(isIt.error().kind, Kind::HoldsWorkingDirectory);
    EXPECT_TRUE(hiddenFolders().empty());
}

TEST_F(FolderReplacementTest, ASymbolicLinkLeadsToTheFolderReplaced) {
    const fs::path real = m_dir / "real";
    ASSERT_TRUE(replace(real, kOldSet));
    fs::create_directory_symlink("real", m_target);
    ASSERT_TRUE(replace(m_target, kNewSet));
    EXPECT_TRUE(fs::is_symlink(m_target));
    EXPECT_EQ(contentsOf(real), kNewSet);

    // A link to a folder not made yet: the folder is made where the link points.
    fs::create_directory_symlink("later", m_dir / "early");
    ASSERT_TRUE(replace(m_dir / "early", kNewSet));
    EXPECT_EQ(contentsOf(m_dir / "later"), kNewSet);
    EXPECT_TRUE(hiddenFolders().empty());
}

// A replacement killed part-way leaves its hidden folder; the next sweep removes it. A replacement still
// running in another process keeps its folder and completes.
TEST_F(FolderReplacementTest, SweepsRemoveWhatKilledRunsLeftAndSpareRunningOnes) {
    makeOldSet();
    // The child starts a replacement, says so on `ready`, and commits when `proceed` delivers a byte.
    const auto startChild = [this](int(&ready)[2], int(&proceed)[2]) {
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(proceed), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            auto replacement = FolderReplacement::begin(m_target);
            const bool started = replacement && replacement->addFile("a.jpg", "child a") &&
                                 replacement->addFile("b.jpg", "child b");
            char byte = started ? 1 : 0;
            if (::write(ready[1], &byte, 1) != 1 || ::read(proceed[0], &byte, 1) != 1)
                ::_exit(3);
            ::_exit(replacement->commit() ? 0 : 2);
        }
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        EXPECT_EQ(byte, 1);
        return child;
    };

    int ready[2];
    int proceed[2];
    const pid_t running = startChild(ready, proceed);
    ASSERT_EQ(hiddenFolders().size(), 1u);
    platform::removeAbandonedReplacements(m_dir);
    EXPECT_EQ(hiddenFolders().size(), 1u) << "the running replacement keeps its folder";
    ASSERT_TRUE(replace(m_target, kNewSet)) << "another save of the folder meanwhile";
    const char go = 1;
    ASSERT_EQ(::write(proceed[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contentsOf(m_target), (Files{{"a.jpg", "child a"}, {"b.jpg", "child b"}}));
    EXPECT_TRUE(hiddenFolders().empty());
    for (int fd : {ready[0], ready[1], proceed[0], proceed[1]})
        ::close(fd);

    const pid_t killed = startChild(ready, proceed);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_EQ(hiddenFolders().size(), 1u) << "a kill -9 leaves the hidden folder";
    platform::removeAbandonedReplacements(m_dir);
    EXPECT_TRUE(hiddenFolders().empty());
    EXPECT_EQ(contentsOf(m_target), (Files{{"a.jpg", "child a"}, {"b.jpg", "child b"}}));
    for (int fd : {ready[0], ready[1], proceed[0], proceed[1]})
        ::close(fd);
}

// Several saves of one folder at once (the same ID twice in a batch): each succeeds and one whole set
// stays.
TEST_F(FolderReplacementTest, SavesOfOneFolderAtOnceAllSucceed) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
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

// The end of the program (quitting, or a termination signal) removes the hidden folder of a replacement
// still running, and what the replacement would do next fails: its folder keeps the old set. It happens
// once per process, so it is watched in a child.
TEST_F(FolderReplacementTest, AbandonedReplacementsLeaveNoHiddenFolderAndTheOldSet) {
    makeOldSet();
    EXPECT_EXIT(
        {
            auto running = FolderReplacement::begin(m_target);
            bool ok = running && running->addFile("a.jpg", "new a") && hiddenFolders().size() == 1;
            platform::abandonUnfinishedWrites();
            ok = ok && hiddenFolders().empty();
            const auto added = running->addFile("b.jpg", "new b");
            ok = ok && !added && added.error().kind == Kind::Stopped;
            const auto committed = running->commit();
            ok = ok && !committed && committed.error().kind == Kind::Stopped;
            const auto later = FolderReplacement::begin(m_dir / "later");
            ok = ok && !later && later.error().kind == Kind::Stopped;
            std::exit(ok && hiddenFolders().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(contentsOf(m_target), kOldSet);
    EXPECT_TRUE(hiddenFolders().empty());
}

// Writes abandoned while a save commits (the windows quit while a worker saves): before the new set takes
// the folder's place, the save stops and the old set stays; once it is taking the place, abandoning waits
// for that step, then removes what is left over, so the folder holds one whole set.
TEST_F(FolderReplacementTest, AbandoningDuringACommitLeavesOneWholeSet) {
    makeOldSet();
    EXPECT_EXIT(
        {
            platform::setReplacementFaultForTests([](ReplacementStep step) {
                if (step == ReplacementStep::FlushFolder)
                    platform::abandonUnfinishedWrites();
                return 0;
            });
            const auto committed = replace(m_target, kNewSet);
            std::exit(!committed && committed.error().kind == Kind::Stopped ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(contentsOf(m_target), kOldSet);
    EXPECT_TRUE(hiddenFolders().empty());

    EXPECT_EXIT(
        {
            std::thread quitting;
            platform::setReplacementFaultForTests([&quitting](ReplacementStep step) {
                if (step == ReplacementStep::Exchange) {
                    // The exchange goes ahead only once abandoning has begun on the other thread.
                    quitting = std::thread([] { platform::abandonUnfinishedWrites(); });
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (!platform::writesAbandoned() && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::yield();
                }
                return 0;
            });
            const auto committed = replace(m_target, kNewSet);
            quitting.join();
            std::exit(committed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(contentsOf(m_target), kNewSet);
    EXPECT_TRUE(hiddenFolders().empty());
}

// Where the file system cannot exchange two names, the old folder steps aside before the new one takes its
// place. A run killed at any step of that leaves what the next sweep turns into one whole set: the old one
// put back while no folder has the name, the new one once it has.
TEST_F(FolderReplacementTest, ASweepPutsBackTheOldSetOfARunKilledWhileItStoodAside) {
    struct Case {
        const char* name;
        ReplacementStep killedAt;
        bool newSetStays;
    };
    const Case cases[] = {
        {"before the old folder steps aside", ReplacementStep::Displace, false},
        {"while no folder has the name", ReplacementStep::PutInPlace, false},
        {"before the parent is flushed", ReplacementStep::FlushParent, true},
        {"before the old folder is removed", ReplacementStep::RemoveOld, true},
    };
    const Files old = with(kOldSet, {{"notes.txt", "mine"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_target);
        makeOldSet({{"notes.txt", "mine"}});
        const pid_t child = ::fork();
        if (child == 0) {
            platform::setReplacementFaultForTests([killedAt = c.killedAt](ReplacementStep step) {
                if (step == killedAt)
                    ::_exit(0); // as a kill -9 would end it
                return step == ReplacementStep::Exchange ? EINVAL : 0;
            });
            (void)replace(m_target, kNewSet);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "killed at the step";

        platform::removeAbandonedReplacements(m_dir);
        EXPECT_EQ(contentsOf(m_target), c.newSetStays ? with(kNewSet, {{"notes.txt", "mine"}}) : old);
        EXPECT_TRUE(hiddenFolders().empty());
        ASSERT_TRUE(replace(m_target, kNewSet)) << "and the next save works";
        EXPECT_EQ(contentsOf(m_target), with(kNewSet, {{"notes.txt", "mine"}}));
    }
}
