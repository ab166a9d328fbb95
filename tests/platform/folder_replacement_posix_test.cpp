// The folder replacement's steps on POSIX systems, and what only they have: permission bits, hard links
// counted, pipes, symbolic links and processes killed with SIGKILL.
#include "folder_replacement_fixture.h"

#include "platform/temporary_slots.h"
#include "platform/unfinished_writes.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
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

// With or without a file system that can exchange two names.
const std::vector<StepFailure>& stepFailures() {
    static const std::vector<StepFailure> failures = {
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
    return failures;
}

const std::vector<ReplacementStep>& stepsBeforeTheFirstSetIsInPlace() {
    static const std::vector<ReplacementStep> steps = {
        ReplacementStep::WriteFile, ReplacementStep::FlushFolder, ReplacementStep::PutInPlace,
        ReplacementStep::FlushParent};
    return steps;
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

// Each file the new set replaces keeps the permission bits of the old one (but never set-user-ID), and its
// owner where the system allows, as a single file's replacement does; a new name gets a new file's mode.
TEST_F(FolderReplacementTest, EachReplacedFileKeepsItsModeAndOwner) {
    makeOldSet();
    ASSERT_EQ(::chmod((m_target / "a.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((m_target / "b.jpg").c_str(), 04754), 0);
    // Only root may give a file away; others can still read it.
    const bool givenAway = ::geteuid() == 0 && ::chown((m_target / "b.jpg").c_str(), 4321, 4321) == 0;
    const Files newSet = with(kNewSet, {{"c.jpg", "new c"}});
    ASSERT_TRUE(replace(m_target, newSet));
    EXPECT_EQ(contentsOf(m_target), newSet);
    const auto statusOf = [this](const char* name) {
        struct stat status {};
        EXPECT_EQ(::stat((m_target / name).c_str(), &status), 0) << name;
        return status;
    };
    EXPECT_EQ(statusOf("a.jpg").st_mode & 07777, 0600u);
    EXPECT_EQ(statusOf("b.jpg").st_mode & 07777, 0754u);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(statusOf("c.jpg").st_mode & 07777, 0666 & ~mask);
    if (givenAway) {
        EXPECT_EQ(statusOf("b.jpg").st_uid, 4321u);
        EXPECT_EQ(statusOf("b.jpg").st_gid, 4321u);
    }
    EXPECT_EQ(statusOf("a.jpg").st_uid, ::geteuid());
    EXPECT_TRUE(hiddenFolders().empty());
}

TEST_F(FolderReplacementTest, APipeOrAReadOnlyFolderIsRefusedUntouched) {
    const Refusal refusals[] = {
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
    for (const Refusal& refusal : refusals)
        expectRefusedUntouched(refusal);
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
                    waitUntil(deadlineIn(std::chrono::seconds(60)), platform::writesAbandoned,
                              [] { std::this_thread::yield(); });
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
