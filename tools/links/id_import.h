#pragma once

#include "tools/links/link_rows.h"
#include "tools/links/task_observer.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace links {

enum class ImportFailure {
    CannotOpen,  // the file could not be opened (systemError tells why)
    CannotRead,  // reading failed part-way
    NotAFile,    // the path names a folder, a device, a pipe or the like (EISDIR for a folder)
    TooLarge,    // more than kMaxIdTextBytes of text or kMaxIdRows lines: surely not an ID list
    LineTooLong, // line `row` holds more than kMaxIdCharacters characters: more than a cell can take
    NotText,     // line `row` holds a zero or another control byte: a binary file, not a list
    OutOfMemory, // the system had too little memory for the file
    Cancelled,   // the observer asked to stop
};

struct ImportError {
    ImportFailure failure = ImportFailure::CannotRead;
    int systemError = 0; // errno of the failing call, 0 when none applies
    std::size_t row = 0; // the line concerned (from 1), for LineTooLong and NotText
};

/// How the bytes of an ID file were taken as text.
enum class IdEncoding { Utf8, Gbk, Utf16 };

/// What one import may hold. Far beyond any catalogue, low enough that a wrongly chosen huge file is
/// refused instead of exhausting memory (each row costs four bytes besides its text). The file's size is
/// checked before it is read; the size of its text once decoded, and its lines, are checked on the raw
/// bytes as they are read, so a file that would decode past the limit is refused before any decoding.
inline constexpr std::uint64_t kMaxIdTextBytes = std::uint64_t{1} << 30;
inline constexpr std::size_t kMaxIdRows = std::size_t{1} << 26;

/// The limits one import is held to: those above, or smaller ones where a caller (a test) wants them.
struct ImportLimits {
    std::uint64_t textBytes = kMaxIdTextBytes; // at most 4 GiB: line ends are 32-bit offsets
    std::size_t rows = kMaxIdRows;
};
/// The most characters an ID may have: what one cell of the workbook holds.
inline constexpr std::size_t kMaxIdCharacters = 32'767;

/// Rows per block handed to the caller while an import fills a list.
inline constexpr std::size_t kImportBlockRows = 65536;

/// Turns the bytes of an ID file into IDs, in file order:
///  - a byte-order mark declares the encoding and is dropped: UTF-8, UTF-16 LE or UTF-16 BE (unreadable
///    bytes or units then become U+FFFD);
///  - without one, bytes that are not valid UTF-8 are GBK. Valid UTF-8 is UTF-8, unless it holds no
///    character of three or more bytes (so no Chinese character, which always takes three) while every
///    byte above 0x7F pairs into a GB2312 character (the common Chinese characters and symbols): such a
///    text was written in GBK, as "路12" (C2 B7 31 32) was, which UTF-8 would read as "·12";
///  - a zero or another control byte (any below 0x20 but tab, CR and LF, and DEL; units in UTF-16)
///    refuses the whole file as NotText: it is a binary file, whatever part of it looks like text;
///  - a line ends at LF or CR LF; empty lines give empty IDs; a final empty piece is dropped;
///  - a line longer than kMaxIdCharacters is refused; so is a line whose raw bytes alone show that it
///    must be, as soon as those bytes are read;
///  - a text that would decode to more than `limits.textBytes`, or holds more than `limits.rows`
///    lines, is refused as soon as its raw bytes show it.
/// Progress counts bytes. `encoding`, when given, receives how the bytes were read.
std::expected<std::shared_ptr<const IdText>, ImportError> parseIdText(std::string bytes,
                                                                      const TaskObserver& observer = {},
                                                                      IdEncoding* encoding = nullptr,
                                                                      const ImportLimits& limits = {});

/// Reads and parses an ID file; anything but a regular file is refused without being read (a pipe never
/// blocks). Nothing is handed out unless the whole file was read and parsed; then
/// `onBlock` (if set) receives the rows in file order in blocks of `blockRows`, before the function
/// returns them all. The file is scanned chunk by chunk as it is read; progress counts bytes read.
std::expected<IdRows, ImportError> importIdFile(const std::filesystem::path& path,
                                                const TaskObserver& observer = {},
                                                const std::function<void(const IdBlock&)>& onBlock = {},
                                                std::size_t blockRows = kImportBlockRows,
                                                const ImportLimits& limits = {});

} // namespace links
