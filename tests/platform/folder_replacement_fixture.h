#pragma once

// What the folder replacement's tests share: sets of files, the test's folder, faults at a step, and the
// steps each system takes (filled in by the system's own test file).

#include "platform/files.h"
#include "platform/folder_replacement.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Files = std::map<std::string, std::string>;

inline const Files kOldSet{{"a.jpg", "old a"}, {"b.jpg", "old b"}};
inline const Files kNewSet{{"a.jpg", "new a"}, {"b.jpg", "new b"}};

inline Files with(Files files, const Files& more) {
    files.insert(more.begin(), more.end());
    return files;
}

/// Fails the first time `failing` comes up; with `noExchange` the file system also pretends it cannot
/// exchange two names.
void failAt(platform::ReplacementStep failing, bool noExchange = false);

/// A step of this system's replacement that can fail, and what its failure is reported as.
struct StepFailure {
    const char* name;
    platform::ReplacementStep step;
    bool noExchange;
    platform::FolderError::Kind expected;
};

/// Every step this system takes before the new set is safely in place (each OS's test file says).
const std::vector<StepFailure>& stepFailures();
/// The steps of a first set that can fail before it is in place.
const std::vector<platform::ReplacementStep>& stepsBeforeTheFirstSetIsInPlace();

class FolderReplacementTest : public testing::Test {
protected:
    void TearDown() override { platform::setReplacementFaultForTests({}); }

    static std::expected<std::filesystem::path, platform::FolderError>
    replace(const std::filesystem::path& target, const Files& files);

    /// Every entry of a folder with its content ("<folder>" for a subfolder, "<other>" for a pipe or the
    /// like, which is never opened).
    static Files contentsOf(const std::filesystem::path& folder);

    /// The hidden folders of replacements in the test's folder.
    std::vector<std::string> hiddenFolders() const;

    void makeOldSet(const Files& extra = {});

    /// Something in the old folder that a replacement cannot carry over whole.
    struct Refusal {
        const char* name;
        std::function<void(const std::filesystem::path& target)> prepare;
        std::filesystem::path expectedPath; ///< relative to the target; empty for the target itself
        platform::FolderError::Kind expectedKind;
        int expectedError;
    };
    /// Makes the old set, prepares it, and checks that a replacement is refused and changes nothing.
    void expectRefusedUntouched(const Refusal& refusal);

    TemporaryDirectory m_directory;
    const std::filesystem::path& m_dir = m_directory.path();
    const std::filesystem::path m_target = m_dir / "set";
};
