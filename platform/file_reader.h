#pragma once

#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>

namespace platform {

/// A regular file open for reading.
class FileReader {
public:
    /// Opens `path`, following symbolic links. Anything but a regular file (a folder, a device, a pipe) is
    /// refused as NotAFile before it is opened for reading, so a pipe without a writer never blocks and a
    /// device is never touched.
    static std::expected<FileReader, FileError> open(const std::filesystem::path& path);

    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    /// The file's size when it was opened.
    std::uint64_t size() const { return m_size; }

    /// Reads up to `capacity` bytes into `buffer`: how many it read, 0 at the end of the file.
    std::expected<std::size_t, FileError> read(char* buffer, std::size_t capacity);

private:
    FileReader(std::intptr_t handle, std::uint64_t size) : m_handle(handle), m_size(size) {}
    void close();

    std::intptr_t m_handle = -1; // the system's handle of the open file
    std::uint64_t m_size = 0;
};

} // namespace platform
