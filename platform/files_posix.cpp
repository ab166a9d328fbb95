/*
 * Reads and writes files with POSIX calls. A write goes to a randomly named temporary beside the
 * target, which is filled, fsynced and closed, and only then renamed over the target. Because
 * rename swaps the name in one step, the target holds either the old content or the new. Each
 * failure carries errno from the failing call, taken before any cleanup unlink can change it.
 */
#include "platform/file_descriptor.h"
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

// Reads errno at the moment it is called, so callers build the error before cleanup calls that
// could overwrite it.
std::unexpected<FileError> failure(FileError::Kind kind) {
    return std::unexpected(FileError{kind, errno});
}

} // namespace

std::expected<std::string, FileError> readWholeFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return failure(FileError::Kind::CannotOpen);
    std::string content;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            // The call was interrupted by a signal before any data came, so it is tried again
            // rather than reported.
            if (errno == EINTR)
                continue;
            return failure(FileError::Kind::CannotRead);
        }
        content.append(buffer, static_cast<size_t>(got));
    }
    return content;
}

std::filesystem::path temporaryPathBeside(const std::filesystem::path& path) {
    // Random, not pid-based: a temporary left by a killed run (or another process with a reused pid)
    // must not block the next save.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char suffix[24];
    // Produces ".tmp-" plus sixteen hex digits of a 64-bit random value, for example "notes.txt"
    // becomes "notes.txt.tmp-" followed by those 16 digits; the 21 characters and the terminator
    // fit in 24 bytes.
    std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(generator()));
    std::filesystem::path temporary = path;
    temporary += suffix;
    return temporary;
}

std::expected<std::filesystem::path, FileError> writeTemporaryBeside(const std::filesystem::path& path,
                                                                     std::string_view bytes) {
    std::filesystem::path temporary;
    int descriptor = -1;
    // O_EXCL makes the open fail with EEXIST when the name already exists, and only then is a
    // fresh name tried, up to 8 times; any other error stops the loop at once.
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
        temporary = temporaryPathBeside(path);
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    FileDescriptor fd(descriptor);
    // After the loop gives up, the descriptor is -1, and CannotCreate carries the errno of the
    // last open.
    if (fd.get() < 0)
        return failure(FileError::Kind::CannotCreate);
    // Each write, fsync or close failure removes the partly written temporary, so nothing is left
    // beside the target.
    auto fail = [&] {
        const std::unexpected<FileError> error = failure(FileError::Kind::CannotWrite);
        ::unlink(temporary.c_str());
        return error;
    };
    size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop advances by what was actually put.
        const ssize_t put = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        written += static_cast<size_t>(put);
    }
    // The fsync puts the content on disk before the rename can show it under the target's name.
    if (::fsync(fd.get()) != 0)
        return fail();
    // release hands the descriptor over, so it is closed exactly once, here, with its result
    // checked.
    if (::close(fd.release()) != 0)
        return fail();
    return temporary;
}

std::expected<void, FileError> putInPlace(const std::filesystem::path& temporary,
                                          const std::filesystem::path& path) {
    // When the rename fails, the target is untouched and the temporary is unlinked.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::unexpected<FileError> error = failure(FileError::Kind::CannotReplace);
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

std::expected<void, FileError> writeFileAtomically(const std::filesystem::path& path,
                                                   std::string_view bytes) {
    auto temporary = writeTemporaryBeside(path, bytes);
    if (!temporary)
        return std::unexpected(std::move(temporary.error()));
    return putInPlace(*temporary, path);
}

} // namespace platform
