/*
 * Opens a path as a read-only descriptor only after both its name and the opened descriptor prove
 * to be a regular file, then reads it in chunks. Every refusal after the open returns through the
 * reader, which closes the descriptor.
 */
#include "platform/file_reader.h"

#include "platform/file_error_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::expected<FileReader, FileError> FileReader::open(const std::filesystem::path& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return fileFailure(FileError::Kind::CannotOpen);
    if (!S_ISREG(named.st_mode))
        return notAFile(named);
    // Non-blocking, in case the name went to a pipe since: opening one to read would wait for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return fileFailure(FileError::Kind::CannotOpen);
    // The reader owns the descriptor from here on, so each early return below closes it through
    // the destructor.
    FileReader reader(descriptor, 0);
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0)
        return fileFailure(FileError::Kind::CannotRead);
    // Checked again on the descriptor itself, since another file may have taken the name between
    // the stat and the open.
    if (!S_ISREG(opened.st_mode))
        return notAFile(opened);
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    reader.m_size = static_cast<std::uint64_t>(opened.st_size);
    return reader;
}

void FileReader::close() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

std::expected<std::size_t, FileError> FileReader::read(char* buffer, std::size_t capacity) {
    for (;;) {
        // An interrupted read is tried again; any other failure is CannotRead, and 0 means the
        // end.
        const ssize_t got = ::read(static_cast<int>(m_handle), buffer, capacity);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return fileFailure(FileError::Kind::CannotRead);
    }
}

} // namespace platform
