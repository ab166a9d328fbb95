#include "platform/file_reader.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "platform/unfinished_writes.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::FileError;

namespace {

constexpr std::string_view kHiddenPrefix = ".varrow-replace-";

// Every entry under `directory`, symbolic links not followed, as paths relative to it.
std::vector<std::string> entriesUnder(const fs::path& directory) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        entries.push_back(entry.path().lexically_relative(directory).string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool holdsTemporaries(const fs::path& directory) {
    for (const std::string& entry : entriesUnder(directory))
        if (fs::path(entry).filename().string().starts_with(kHiddenPrefix))
            return true;
    return false;
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

class FilesTest : public testing::Test {
protected:
    TemporaryDirectory m_directory;
    const fs::path& m_dir = m_directory.path();
};

} // namespace

TEST_F(FilesTest, WritesWholeFileAndReadsItBack) {
    const std::string bytes("BM\0\x01\xff binary", 12);
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "a.jpg", bytes));
    EXPECT_EQ(platform::readWholeFile(m_dir / "a.jpg").value(), bytes);
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "a.jpg", "short"));
    EXPECT_EQ(platform::readWholeFile(m_dir / "a.jpg").value(), "short");
    EXPECT_EQ(entriesUnder(m_dir), std::vector<std::string>{"a.jpg"}) << "no temporary left";
}

// What a write does to each kind of thing that may stand at its target: the regular file it replaces
// keeps its permissions; anything that is no regular file is left exactly as it was; a symbolic link
// leads to the file replaced; and no temporary is ever left behind.
struct TargetCase {
    const char* name;
    // Makes the target in the folder and returns the path to write.
    std::function<fs::path(const TemporaryDirectory&)> make;
    std::optional<FileError> refused; // nullopt: written
    // What must hold afterwards, besides "no temporary left".
    std::function<void(const fs::path& folder, const fs::path& target)> check;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(OutputTargetTest, EndsAsExpected) {
    const TargetCase& c = GetParam();
    TemporaryDirectory folder;
    const fs::path target = c.make(folder);
    if (target.empty())
        GTEST_SKIP() << "this system does not let the test make the target";
    const auto written = platform::writeFileAtomically(target, "new content");
    if (c.refused) {
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().kind, c.refused->kind);
        EXPECT_EQ(written.error().systemError, c.refused->systemError);
    } else {
        ASSERT_TRUE(written) << static_cast<int>(written.error().kind) << " " << written.error().systemError;
    }
    c.check(folder.path(), target);
    EXPECT_FALSE(holdsTemporaries(folder.path()));
}

namespace {

const std::string kLongName = std::string(246, 'n') + ".bmp"; // 250 bytes: a temporary must still fit

void expectContent(const fs::path& path, const std::string& content) {
    EXPECT_EQ(TemporaryDirectory::read(path), content) << path;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Table, OutputTargetTest,
    testing::Values(
        TargetCase{"Regular", [](const auto& d) { return d.write("a.bmp", "old"); }, std::nullopt,
                   [](const fs::path& folder, const fs::path& target) {
                       expectContent(target, "new content");
                       EXPECT_EQ(entriesUnder(folder), std::vector<std::string>{"a.bmp"});
                   }},
        TargetCase{"Missing", [](const auto& d) { return d.path() / "a.bmp"; }, std::nullopt,
                   [](const fs::path&, const fs::path& target) {
                       expectContent(target, "new content");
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
                       EXPECT_EQ(modeOf(target) & 07777, 0600u);
                   }},
        TargetCase{"ReadOnlyFileIsKept",
                   [](const auto& d) {
                       const fs::path file = d.write("a.bmp", "old");
                       ::chmod(file.c_str(), 0444);
                       return file;
                   },
                   FileError{FileError::Kind::CannotReplace, EACCES},
                   [](const fs::path&, const fs::path& target) {
                       expectContent(target, "old");
                       EXPECT_EQ(modeOf(target) & 07777, 0444u);
                   }},
        TargetCase{"ReadOnlyFolder",
                   [](const auto& d) {
                       const fs::path file = d.write("a.bmp", "old");
                       ::chmod(d.path().c_str(), 0555);
                       return file;
                   },
                   FileError{FileError::Kind::CannotCreate, EACCES},
                   [](const fs::path& folder, const fs::path& target) {
                       ::chmod(folder.c_str(), 0755);
                       expectContent(target, "old");
                   }},
        TargetCase{"Folder",
                   [](const auto& d) {
                       fs::create_directory(d.path() / "a.bmp");
                       return d.path() / "a.bmp";
                   },
                   FileError{FileError::Kind::NotAFile, EISDIR},
                   [](const fs::path&, const fs::path& target) { EXPECT_TRUE(fs::is_directory(target)); }},
        TargetCase{"Fifo",
                   [](const auto& d) {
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
                       d.write("real/a.bmp", "old");
                       ::chmod((d.path() / "real/a.bmp").c_str(), 0640);
                       fs::create_symlink("../real/a.bmp", d.path() / "links/a.bmp");
                       return d.path() / "links/a.bmp";
                   },
                   std::nullopt,
                   [](const fs::path& folder, const fs::path& target) {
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
                fs::create_symlink("fifo", d.path() / "a.bmp");
                return d.path() / "a.bmp";
            },
            FileError{FileError::Kind::NotAFile, 0},
            [](const fs::path& folder, const fs::path&) { EXPECT_TRUE(S_ISFIFO(modeOf(folder / "fifo"))); }},
        TargetCase{"SymbolicLinkLoop",
                   [](const auto& d) {
                       fs::create_symlink("b", d.path() / "a.bmp");
                       fs::create_symlink("a.bmp", d.path() / "b");
                       return d.path() / "a.bmp";
                   },
                   FileError{FileError::Kind::CannotCreate, ELOOP},
                   [](const fs::path&, const fs::path& target) { EXPECT_TRUE(fs::is_symlink(target)); }},
        TargetCase{"NameOf250Bytes", [](const auto& d) { return d.write(kLongName, "old"); }, std::nullopt,
                   [](const fs::path&, const fs::path& target) { expectContent(target, "new content"); }},
        TargetCase{
            "NameBeyond255Bytes", [](const auto& d) { return d.path() / std::string(256, 'n'); },
            FileError{FileError::Kind::CannotCreate, ENAMETOOLONG},
            [](const fs::path& folder, const fs::path&) { EXPECT_TRUE(entriesUnder(folder).empty()); }},
        TargetCase{
            "MissingFolder", [](const auto& d) { return d.path() / "no/such/a.bmp"; },
            FileError{FileError::Kind::CannotCreate, ENOENT},
            [](const fs::path& folder, const fs::path&) { EXPECT_TRUE(entriesUnder(folder).empty()); }},
        TargetCase{"AnotherOwnersFileKeepsItsOwner",
                   [](const auto& d) {
                       // Only root may give a file away; elsewhere the row has nothing to show.
                       const fs::path file = d.write("a.bmp", "old");
                       if (::geteuid() != 0 || ::chown(file.c_str(), 4321, 4321) != 0)
                           return fs::path();
                       ::chmod(file.c_str(), 0666); // writable for us too, as root gave up its override
                       return file;
                   },
                   std::nullopt,
                   [](const fs::path&, const fs::path& target) {
                       struct stat status {};
                       ASSERT_EQ(::stat(target.c_str(), &status), 0);
                       EXPECT_EQ(status.st_uid, 4321u);
                       EXPECT_EQ(status.st_gid, 4321u);
                       EXPECT_EQ(status.st_mode & 07777, 0666u);
                       expectContent(target, "new content");
                   }}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, ReadingRefusesWhatIsNoFileWithoutBlocking) {
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0644), 0); // no writer: opening it to read would wait
    const auto fromFifo = platform::readWholeFile(m_dir / "fifo");
    ASSERT_FALSE(fromFifo);
    EXPECT_EQ(fromFifo.error().kind, FileError::Kind::NotAFile);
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
    const fs::path leftover = m_directory.write(std::string(kHiddenPrefix) + "0123456789abcdef", "killed");
    const fs::path hiddenFifo = m_dir / (std::string(kHiddenPrefix) + "fifo");
    ASSERT_EQ(::mkfifo(hiddenFifo.c_str(), 0644), 0);
    auto running = platform::FileReplacement::begin(m_dir / "running.bmp");
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->write("still being written"));
    EXPECT_FALSE(fs::exists(leftover)) << "its own begin swept the folder already";

    const fs::path secondLeftover = m_directory.write(std::string(kHiddenPrefix) + "fedcba9876543210", "x");
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "other.bmp", "other"));
    EXPECT_FALSE(fs::exists(secondLeftover));
    EXPECT_TRUE(fs::exists(running->temporaryPath())) << "a running write's temporary is not touched";
    EXPECT_TRUE(S_ISFIFO(modeOf(hiddenFifo))) << "only files are swept, and without blocking";
    ASSERT_TRUE(running->commit());
    expectContent(m_dir / "running.bmp", "still being written");
}

// The end of the program removes the temporaries of the writes still running and fails what follows;
// it happens once per process, so it is watched in a child.
TEST_F(FilesTest, AbandonedWritesLeaveNoTemporaryAndTheirTargetsAsTheyWere) {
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
    expectContent(file, "old");
    EXPECT_EQ(entriesUnder(m_dir), std::vector<std::string>{"a.bmp"});
}
