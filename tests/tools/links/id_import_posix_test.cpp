// Reading ID files where only POSIX systems can show it: permissions, pipes and devices, and the peak
// memory of an import measured in a forked child.
#include "tools/links/id_import.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ImportIdFilePosixTest : public testing::Test {
protected:
    TemporaryDirectory m_directory;
};

TEST_F(ImportIdFilePosixTest, UnreadablePathsAreErrorsNotEmptyLists) {
    const auto locked = m_directory.write("locked.txt", "1001\r\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const auto fifo = m_directory.path() / "pipe.txt"; // no writer: opening it to read would wait forever
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        const char* name;
        std::filesystem::path path;
        links::ImportFailure failure;
        int systemError;
    };
    const Case cases[]{
        {"Missing", m_directory.path() / "missing.txt", links::ImportFailure::CannotOpen, ENOENT},
        {"NoPermission", locked, links::ImportFailure::CannotOpen, EACCES},
        {"Directory", m_directory.path(), links::ImportFailure::NotAFile, EISDIR},
        {"Fifo", fifo, links::ImportFailure::NotAFile, 0},
        {"Device", "/dev/zero", links::ImportFailure::NotAFile, 0},
    };
    for (const Case& c : cases) {
        bool handedOut = false;
        const auto rows = links::importIdFile(c.path, {}, [&](const links::IdBlock&) { handedOut = true; });
        ASSERT_FALSE(rows) << c.name;
        EXPECT_EQ(rows.error().failure, c.failure) << c.name;
        EXPECT_EQ(rows.error().systemError, c.systemError) << c.name;
        EXPECT_FALSE(handedOut) << c.name;
    }
}

// The sanitizers' shadow memory and quarantine swamp what the work itself takes.
#ifdef VARROW_SANITIZED
constexpr bool kPeakMemoryIsOurs = false;
#else
constexpr bool kPeakMemoryIsOurs = true;
#endif

// The growth of this process's peak memory while `work` runs, in bytes, measured in a child so that no
// earlier test's peak hides it.
long peakGrowth(const std::function<void()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const long growth = (after.ru_maxrss - before.ru_maxrss) * 1024; // kilobytes on Linux
        (void)!::write(pipeEnds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    long growth = -1;
    if (::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth)
        growth = -1;
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return growth;
}

// Limits are checked on the raw bytes as they are read: one endless line is refused after its first
// megabyte or so, without reading (or decoding) the rest.
TEST_F(ImportIdFilePosixTest, OneEndlessLineIsRefusedEarlyInLittleMemory) {
    if (!kPeakMemoryIsOurs)
        GTEST_SKIP() << "peak memory under the sanitizers is not the import's own";
    constexpr std::size_t kSize = std::size_t{64} << 20;
    for (const char byte : {'7', '\xFF'}) { // plain digits, and bytes that are not even GBK
        const auto path = m_directory.write("line.txt", std::string(kSize, byte));
        const long growth = peakGrowth([&] {
            const auto rows = links::importIdFile(path);
            if (rows || rows.error().failure != links::ImportFailure::LineTooLong || rows.error().row != 1)
                ::_exit(1);
        });
        ASSERT_GT(growth, -1) << "the child reports its peak";
        EXPECT_LT(growth, static_cast<long>(kSize / 8)) << "byte " << int(byte);
    }
}

// Short lines of bytes that are not UTF-8, in a file as large as the limit: each 0x80 reads as "€" in GBK,
// three bytes of UTF-8, so the text would decode to three times the limit. Its raw bytes show that after a
// third of the file; it is refused there, before any decoding, and the rest is never read.
TEST_F(ImportIdFilePosixTest, ShortUndecodableLinesAreRefusedOnTheirRawBytesInLittleMemory) {
    if (!kPeakMemoryIsOurs)
        GTEST_SKIP() << "peak memory under the sanitizers is not the import's own";
    constexpr std::uint64_t kLimit = std::uint64_t{48} << 20;
    std::filesystem::path path;
    {
        std::string bytes;
        bytes.reserve(kLimit);
        while (bytes.size() + 100 <= kLimit)
            bytes += std::string(99, '\x80') + "\n";
        path = m_directory.write("ids.txt", bytes);
    }
    const long growth = peakGrowth([&] {
        const auto rows = links::importIdFile(path, {}, {}, links::kImportBlockRows, {.textBytes = kLimit});
        if (rows || rows.error().failure != links::ImportFailure::TooLarge)
            ::_exit(1);
    });
    ASSERT_GT(growth, -1) << "the child's import is refused as too large";
    EXPECT_LT(growth, static_cast<long>(kLimit / 2));
}

// 0x80 starts no GBK character; code page 936 reads it as "€", three bytes in UTF-8. The decoded text
// is built without ever being moved and grown, and the raw bytes go as they are decoded, so memory stays
// near the decoded text instead of growing past the file and two copies of its decoding.
TEST_F(ImportIdFilePosixTest, BytesOutsideGbkAreDecodedWithinASmallMultipleOfTheFile) {
    if (!kPeakMemoryIsOurs)
        GTEST_SKIP() << "peak memory under the sanitizers is not the import's own";
    constexpr std::size_t kLines = std::size_t{1} << 19;
    std::string bytes;
    for (std::size_t i = 0; i < kLines; ++i)
        bytes += std::string(62, '\x80') + "\r\n";
    const auto path = m_directory.write("ids.txt", bytes);
    std::string euros;
    for (int i = 0; i < 62; ++i)
        euros += "\xE2\x82\xAC";
    const long growth = peakGrowth([&] {
        const auto rows = links::importIdFile(path);
        if (!rows || rows->size() != kLines || rows->id(kLines - 1) != euros)
            ::_exit(1);
    });
    ASSERT_GT(growth, -1) << "the child imports the file as expected";
    // The decoded text (three times the file), the line table and some room.
    EXPECT_LT(growth, static_cast<long>(3.7 * static_cast<double>(bytes.size())));
}

} // namespace
