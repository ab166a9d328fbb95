#pragma once

#include "platform/utf8_path.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

/// A fresh directory under the system's temporary directory, removed with everything in it (the one
/// temporary folder of every test).
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::random_device random;
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        for (int attempt = 0; attempt < 100 && m_path.empty() && !error; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "varrow-test-%08x", static_cast<unsigned>(random()));
            const std::filesystem::path candidate = base / platform::pathFromUtf8(name);
            if (std::filesystem::create_directory(candidate, error))
                m_path = candidate;
        }
        // As private as a folder from mkdtemp.
        if (!m_path.empty())
            std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
    }
    ~TemporaryDirectory() {
        if (m_path.empty())
            return;
        // Read-only directories made by a test must become writable again to be removed.
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, error))
            if (entry.is_directory(error))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(m_path, error);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    /// Writes `bytes` to the file `name` (UTF-8) in the directory and returns its path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const {
        const std::filesystem::path file = m_path / std::u8string(name.begin(), name.end());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    /// The whole content of `file`.
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};
