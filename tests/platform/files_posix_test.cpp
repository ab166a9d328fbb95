// What writes and reads do with what only POSIX systems have: permission bits and owners, pipes,
// devices and symbolic links.
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/unfinished_writes.h"

#include "file_test_support.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::FileError;

namespace {

// lstat reports the entry itself and does not follow a symbolic link, so a check on a link's path
// sees the link and the pipe row looks at the pipe by its own name.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode;
}

// The mask can only be read by setting one, so 022 is set for a moment and the old mask put back
// at once; a new file gets 0666 without the mask's bits, e.g. mask 022 gives 0644 and mask 077
// gives 0600.
mode_t newFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

// A regular file replaced keeps its permissions, and one its owner made read-only is kept, root or not;
// anything that is no regular file is left exactly as it was; a symbolic link leads to the file replaced. The
// cases alike on every system are in files_test.cpp.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputTargetTest,
    testing::Values(
        TargetCase{"Missing", [](const auto& d) { return d.path() / "a.bmp"; }, std::nullopt,
                   [](const fs::path&, const fs::path& target) {
                       expectContent(target, "new content");
                       // Only permission bits are compared: a file made where there was none must
                       // get what any new file gets under the current mask.
                       EXPECT_EQ(modeOf(target) & 07777, newFileMode());
                   }},
        TargetCase{"PrivateFileStaysPrivate",
                   [](const auto& d) {
                       const fs::path file = d.write("a.bmp", "old");
                       ::chmod(file.c_str(), 0600);
                       return file;
                   },
                   std::nullopt,
                   [](const fs::path&, const fs::path& target) {
                       expectContent(target, "new content");
                       // The replaced file keeps 0600 as its owner set it, not the mode a newly
                       // made file would get under the mask.
                       EXPECT_EQ(modeOf(target) & 07777, 0600u);
                   }},
        TargetCase{"ReadOnlyFileIsKept",
                   [](const auto& d) {
                       const fs::path file = d.write("a.bmp", "old");
                       ::chmod(file.c_str(), 0444);
                       return file;
                   },
                   FileError{FileError::Kind::ReadOnly, EACCES},
                   [](const fs::path&, const fs::path& target) {
                       expectContent(target, "old");
                       EXPECT_EQ(modeOf(target) & 07777, 0444u);
                   }},
        TargetCase{"ReadOnlyFolder",
                   [](const auto& d) {
                       // With the folder at 0555 no temporary can be made beside the file, so the
                       // write fails at creating it with EACCES.
                       const fs::path file = d.write("a.bmp", "old");
                       ::chmod(d.path().c_str(), 0555);
                       return file;
                   },
                   FileError{FileError::Kind::CannotCreate, EACCES},
                   [](const fs::path& folder, const fs::path& target) {
                       ::chmod(folder.c_str(), 0755);
                       // The folder got its write permission back just before this, so the files
                       // in it can be removed after the test.
                       expectContent(target, "old");
                   },
                   /*onlyForAUser=*/true}, // the folder is the system's to refuse, and root may write it
        TargetCase{"Fifo",
                   [](const auto& d) {
                       // A pipe under the target's name is refused as NotAFile with error 0 and
                       // must still be a pipe afterwards, not a regular file put in its place.
                       const fs::path fifo = d.path() / "a.bmp";
                       ::mkfifo(fifo.c_str(), 0644);
                       return fifo;
                   },
                   FileError{FileError::Kind::NotAFile, 0},
                   [](const fs::path&, const fs::path& target) { EXPECT_TRUE(S_ISFIFO(modeOf(target))); }},
        TargetCase{"CharacterDevice",
                   [](const auto& d) {
                       // The system's null device, made here: a write must never replace a device.
                       const fs::path device = d.path() / "null";
                       // Making a device needs privilege; when mknod fails the empty path makes
                       // EndsAsExpected skip the row.
                       if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                           return fs::path();
                       return device;
                   },
                   FileError{FileError::Kind::NotAFile, 0},
                   [](const fs::path&, const fs::path& target) { EXPECT_TRUE(S_ISCHR(modeOf(target))); }},
        TargetCase{"SymbolicLinkToAFileElsewhere",
                   [](const auto& d) {
                       fs::create_directory(d.path() / "links");
                       fs::create_directory(d.path() / "real");
                       // The real file sits in another folder and gets 0640, so the check can tell
                       // whether the mode travelled through the link.
                       d.write("real/a.bmp", "old");
                       ::chmod((d.path() / "real/a.bmp").c_str(), 0640);
                       fs::create_symlink("../real/a.bmp", d.path() / "links/a.bmp");
                       return d.path() / "links/a.bmp";
                   },
                   std::nullopt,
                   [](const fs::path& folder, const fs::path& target) {
                       // The link stays a link with its relative text unchanged; the new content
                       // and the old 0640 end up in the file it leads to, and the four entries
                       // show nothing added in either folder.
                       EXPECT_TRUE(fs::is_symlink(target));
                       EXPECT_EQ(fs::read_symlink(target), "../real/a.bmp");
                       expectContent(folder / "real/a.bmp", "new content");
                       EXPECT_EQ(modeOf(folder / "real/a.bmp") & 07777, 0640u);
                       EXPECT_EQ(entriesUnder(folder),
                                 (std::vector<std::string>{"links", "links/a.bmp", "real", "real/a.bmp"}));
                   }},
        TargetCase{"DanglingSymbolicLinkMakesItsFile",
                   [](const auto& d) {
                       fs::create_directory(d.path() / "real");
                       // The link's text is relative to its own folder; real exists but real/a.bmp
                       // does not, so the write has to create the file the link names.
                       fs::create_symlink("real/a.bmp", d.path() / "a.bmp");
                       return d.path() / "a.bmp";
                   },
                   std::nullopt,
                   [](const fs::path& folder, const fs::path& target) {
                       EXPECT_TRUE(fs::is_symlink(target));
                       expectContent(folder / "real/a.bmp", "new content");
                   }},
        TargetCase{
            "SymbolicLinkToAFifo",
            [](const auto& d) {
                ::mkfifo((d.path() / "fifo").c_str(), 0644);
                // The link is followed and what it leads to is a pipe, so the row is refused like
                // the plain pipe and the pipe is checked under its own name.
                fs::create_symlink("fifo", d.path() / "a.bmp");
                return d.path() / "a.bmp";
            },
            FileError{FileError::Kind::NotAFile, 0},
            [](const fs::path& folder, const fs::path&) { EXPECT_TRUE(S_ISFIFO(modeOf(folder / "fifo"))); }},
        TargetCase{"SymbolicLinkLoop",
                   [](const auto& d) {
                       // Each link names the other, so resolving a.bmp never ends; the system
                       // reports ELOOP and the write fails at creating with that error.
                       fs::create_symlink("b", d.path() / "a.bmp");
                       fs::create_symlink("a.bmp", d.path() / "b");
                       return d.path() / "a.bmp";
                   },
                   FileError{FileError::Kind::CannotCreate, ELOOP},
                   [](const fs::path&, const fs::path& target) { EXPECT_TRUE(fs::is_symlink(target)); }},
        TargetCase{
            "NameBeyond255Bytes", [](const auto& d) { return d.path() / std::string(256, 'n'); },
            FileError{FileError::Kind::CannotCreate, ENAMETOOLONG},
            [](const fs::path& folder, const fs::path&) { EXPECT_TRUE(entriesUnder(folder).empty()); }},
        TargetCase{"AnotherOwnersFileKeepsItsOwner",
                   [](const auto& d) {
                       // Only root may give a file away; elsewhere the row has nothing to show.
                       const fs::path file = d.write("a.bmp", "old");
                       // Only root may give a file to another owner; without root, or if chown
                       // fails, the empty path skips the row.
                       if (::geteuid() != 0 || ::chown(file.c_str(), 4321, 4321) != 0)
                           return fs::path();
                       ::chmod(file.c_str(), 0666); // writable for us too, as root gave up its override
                       return file;
                   },
                   std::nullopt,
                   [](const fs::path&, const fs::path& target) {
                       struct stat status {};
                       ASSERT_EQ(::stat(target.c_str(), &status), 0);
                       // stat follows links and reads the target: owner, group and mode must all
                       // be what they were, so the replacement kept the owner rather than taking
                       // the writer's.
                       EXPECT_EQ(status.st_uid, 4321u);
                       EXPECT_EQ(status.st_gid, 4321u);
                       EXPECT_EQ(status.st_mode & 07777, 0666u);
                       expectContent(target, "new content");
                   }}),
    targetCaseName);

TEST_F(FilesTest, ReadingRefusesWhatIsNoFileWithoutBlocking) {
    // Opening a pipe to read with no writer waits for one; readWholeFile has to refuse it as
    // NotAFile without that wait, or the test hangs.
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0644), 0); // no writer: opening it to read would wait
    const auto fromFifo = platform::readWholeFile(m_dir / "fifo");
    ASSERT_FALSE(fromFifo);
    EXPECT_EQ(fromFifo.error().kind, FileError::Kind::NotAFile);
}

TEST_F(FilesTest, SweepsLeaveAHiddenPipeAloneWithoutBlocking) {
    // The pipe bears the hidden prefix of temporaries, so the sweep in the next write meets it.
    const fs::path hiddenFifo = m_dir / (std::string(kHiddenPrefix) + "fifo");
    ASSERT_EQ(::mkfifo(hiddenFifo.c_str(), 0644), 0);
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "other.bmp", "other"));
    EXPECT_TRUE(S_ISFIFO(modeOf(hiddenFifo))) << "only files and folders are swept";
}

// The end of the program removes the temporaries of the writes still running at once (a signal ends the
// program right after) and fails what follows; it happens once per process, so it is watched in a child.
TEST_F(FilesTest, AbandonedWritesLeaveNoTemporaryAndTheirTargetsAsTheyWere) {
    // The file is made before the child starts; after the child ended the parent checks that it is
    // still "old" and alone in the folder.
    const fs::path file = m_directory.write("a.bmp", "old");
    EXPECT_EXIT(
        {
            auto running = platform::FileReplacement::begin(file);
            bool ok = running && running->write("new").has_value() && holdsTemporaries(m_dir);
            platform::abandonUnfinishedWrites();
            ok = ok && !holdsTemporaries(m_dir);
            const auto committed = running->commit();
            ok = ok && !committed && committed.error().kind == FileError::Kind::Stopped;
            const auto later = platform::writeFileAtomically(m_dir / "later.bmp", "x");
            ok = ok && !later && later.error().kind == FileError::Kind::Stopped;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The temporary made by the child is gone and the target keeps its old content, although the
    // child wrote "new" and then tried to commit.
    expectContent(file, "old");
    EXPECT_EQ(entriesUnder(m_dir), std::vector<std::string>{"a.bmp"});
}
