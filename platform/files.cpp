/*
 * Reads a whole file through FileReader and writes one through FileReplacement, passing on the
 * FileError of whichever step fails.
 */
#include "platform/files.h"

#include "platform/file_reader.h"
#include "platform/file_replacement.h"

#include <utility>

namespace platform {

std::expected<std::string, FileError> readWholeFile(const std::filesystem::path& path) {
    auto reader = FileReader::open(path);
    if (!reader)
        return std::unexpected(reader.error());
    std::string content;
    // Reads in 64 KiB chunks (1 << 16), so the stack buffer stays bounded while the string grows
    // by appending.
    char buffer[1 << 16];
    for (;;) {
        const auto got = reader->read(buffer, sizeof buffer);
        if (!got)
            return std::unexpected(got.error());
        // A read of zero bytes marks the end, and the content gathered so far is the result, which
        // is empty for an empty file.
        if (*got == 0)
            return content;
        content.append(buffer, *got);
    }
}

std::expected<void, FileError> writeFileAtomically(const std::filesystem::path& path,
                                                   std::string_view bytes) {
    auto replacement = FileReplacement::begin(path);
    if (!replacement)
        return std::unexpected(replacement.error());
    if (auto written = replacement->write(bytes); !written)
        return written;
    // Commit is reached only after every byte has been written; a failed write returns before it.
    return replacement->commit();
}

} // namespace platform
