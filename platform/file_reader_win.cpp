/*
 * Opens a path through the Windows calls, refusing a folder by its attributes and a device or pipe
 * by the opened handle's type. It takes the size from that handle and reads through the handle
 * kept as an integer in the shared class.
 */
#include "platform/file_reader.h"

#include "platform/file_error_win.h"
#include "platform/handle_win.h"
#include "platform/system_error_win.h"
#include "platform/system_path_win.h"

#include <cerrno>
#include <limits>

namespace platform {
namespace {

// The shared class stores the handle as an integer; -1 turns back into INVALID_HANDLE_VALUE, the
// mark close() tests for.
HANDLE toHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

std::expected<FileReader, FileError> FileReader::open(const std::filesystem::path& path) {
    const std::wstring name = systemPath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fileFailure(FileError::Kind::CannotOpen);
    // Refused by attribute before any open, with EISDIR so the user is told it is a folder.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return fileFailure(FileError::Kind::NotAFile, EISDIR);
    // Others may go on reading, writing, renaming and removing it: a file is only ever read whole.
    Handle file(CreateFileW(name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    // The Handle owns the open file until release() below, so each early return closes it.
    if (!file.valid())
        return fileFailure(FileError::Kind::CannotOpen);
    // A device (NUL, CON, COM1) or a pipe is no file: nothing is read from it.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return fileFailure(FileError::Kind::NotAFile, 0);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return fileFailure(FileError::Kind::CannotRead);
    return FileReader(reinterpret_cast<std::intptr_t>(file.release()),
                      static_cast<std::uint64_t>(size.QuadPart));
}

void FileReader::close() {
    if (m_handle != -1)
        CloseHandle(toHandle(m_handle));
    m_handle = -1;
}

std::expected<std::size_t, FileError> FileReader::read(char* buffer, std::size_t capacity) {
    // ReadFile takes a DWORD count, so a larger capacity is capped: asking for 5 GiB reads at most
    // 4294967295 bytes, and the caller reads again for the rest.
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(capacity, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!ReadFile(toHandle(m_handle), buffer, wanted, &got, nullptr))
        return fileFailure(FileError::Kind::CannotRead);
    // A successful read of 0 bytes is the end of the file, as on the POSIX side.
    return got;
}

} // namespace platform
