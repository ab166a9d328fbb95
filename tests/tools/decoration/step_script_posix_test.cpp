// The step file where only POSIX systems can show it: permissions and pipes.
#include "tools/decoration/step_script.h"

#include "platform/files.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

using decoration::ScriptError;

// m_temporary is declared first, so it exists before m_directory binds to its path. Each test gets
// a fresh directory.
class StepScriptFilePosixTest : public testing::Test {
protected:
    TemporaryDirectory m_temporary;
    const std::filesystem::path& m_directory = m_temporary.path();
};

TEST_F(StepScriptFilePosixTest, AReadOnlyDirectoryStillGivesTheDefaultAndSaysWhyNoFileWasWritten) {
    // Read and search are kept, write is taken away: the loader can see that the file is missing
    // but cannot create the default there.
    std::filesystem::permissions(m_directory,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const auto path = m_directory / "steps.txt";
    const auto loaded = decoration::loadStepScript(path);
    ASSERT_TRUE(loaded.has_value());
    // The default steps still load, exactly as parsing the built-in text gives them.
    EXPECT_EQ(loaded->steps, *decoration::parseStepScript(decoration::defaultStepScriptText()));
    ASSERT_TRUE(loaded->defaultNotWritten.has_value());
    EXPECT_EQ(loaded->defaultNotWritten->kind, platform::FileError::Kind::CannotCreate);
    EXPECT_EQ(loaded->defaultNotWritten->systemError, EACCES);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The empty directory shows that a failed atomic write leaves no temporary file behind.
    EXPECT_TRUE(std::filesystem::is_empty(m_directory)) << "no temporary left behind";
}

TEST_F(StepScriptFilePosixTest, AnUnreadableFileIsReported) {
    const auto path = m_directory / "steps.txt";
    ASSERT_TRUE(platform::writeFileAtomically(path, "press Tab\n").has_value());
    // The file is written first, then every permission is removed, so opening it fails with
    // EACCES.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const auto steps = decoration::loadStepScript(path);
    ASSERT_FALSE(steps.has_value());
    EXPECT_EQ(steps.error().kind, ScriptError::Kind::Unreadable);
    EXPECT_EQ(steps.error().systemError, EACCES);
}

TEST_F(StepScriptFilePosixTest, APipeIsRefusedWithoutReading) {
    const auto pipe = m_directory / "pipe.txt";
    // A FIFO that no process writes to: opening it to read would wait forever.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto fromPipe = decoration::loadStepScript(pipe); // would block for ever if read
    ASSERT_FALSE(fromPipe.has_value());
    // NotAFile shows that the path is refused before it is ever opened for reading.
    EXPECT_EQ(fromPipe.error().kind, ScriptError::Kind::NotAFile);
}

} // namespace
