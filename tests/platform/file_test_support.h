#pragma once

// What the file tests share: the entries under a folder, the hidden temporaries among them, a file's
// content, and the table of output targets that each system fills with its own cases.

#include "platform/files.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kHiddenPrefix = ".varrow-replace-";

/// Every entry under `directory`, symbolic links not followed, as UTF-8 paths relative to it.
inline std::vector<std::string> entriesUnder(const std::filesystem::path& directory) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        const std::u8string relative = entry.path().lexically_relative(directory).generic_u8string();
        entries.emplace_back(relative.begin(), relative.end());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

inline bool holdsTemporaries(const std::filesystem::path& directory) {
    for (const std::string& entry : entriesUnder(directory))
        if (std::string_view(entry).substr(entry.rfind('/') + 1).starts_with(kHiddenPrefix))
            return true;
    return false;
}

inline void expectContent(const std::filesystem::path& path, const std::string& content) {
    EXPECT_EQ(TemporaryDirectory::read(path), content) << path;
}

class FilesTest : public testing::Test {
protected:
    TemporaryDirectory m_directory;
    const std::filesystem::path& m_dir = m_directory.path();
};

/// What a write does to what stands at its target: each system's table of cases goes through
/// OutputTargetTest, which also checks that no temporary is ever left behind. A case holds whoever runs the
/// program: where the tests run as root, it runs once more with root's override of file permissions.
struct TargetCase {
    const char* name;
    /// Makes the target in the folder and returns the path to write; an empty path skips the row.
    std::function<std::filesystem::path(const TemporaryDirectory&)> make;
    std::optional<platform::FileError> refused; ///< nullopt: written
    /// What must hold afterwards, besides "no temporary left".
    std::function<void(const std::filesystem::path& folder, const std::filesystem::path& target)> check;
    /// What the system refuses a user but lets root do (writing into a read-only folder): not run as root.
    bool onlyForAUser = false;
};

inline void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputTargetTest : public testing::TestWithParam<TargetCase> {};

inline std::string targetCaseName(const testing::TestParamInfo<TargetCase>& info) {
    return info.param.name;
}
