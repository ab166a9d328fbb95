#include "tools/links/link_workbook.h"

#include "platform/file_replacement.h"
#include "platform/utf8_path.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace links {
namespace {

constexpr std::size_t kRowsBetweenChecks = 4096;

std::unexpected<ExportError> failure(ExportFailure kind, int systemError = 0, std::size_t row = 0) {
    return std::unexpected(ExportError{kind, systemError, row});
}

// Frees a workbook that is abandoned before workbook_close (which frees it itself).
class OpenWorkbook {
public:
    explicit OpenWorkbook(lxw_workbook* workbook) : m_workbook(workbook) {}
    OpenWorkbook(const OpenWorkbook&) = delete;
    OpenWorkbook& operator=(const OpenWorkbook&) = delete;
    ~OpenWorkbook() {
        if (!m_workbook)
            return;
        // Freeing leaves the rows' temporary files open (only closing the workbook closes them): an
        // abandoned export would keep them, and the scratch folder holding them, until the program ends.
        lxw_worksheet* sheet = nullptr;
        LXW_FOREACH_WORKSHEET(sheet, m_workbook) {
            if (sheet->optimize_tmpfile) {
                if (sheet->file == sheet->optimize_tmpfile)
                    sheet->file = nullptr;
                std::fclose(std::exchange(sheet->optimize_tmpfile, nullptr));
            }
        }
        lxw_workbook_free(m_workbook);
    }
    lxw_workbook* get() const { return m_workbook; }
    lxw_error close() { return workbook_close(std::exchange(m_workbook, nullptr)); }

private:
    lxw_workbook* m_workbook;
};

// In constant-memory mode the library writes each finished row to a temporary file and does not
// check those writes; a full disk would otherwise surface only as a silently shortened sheet.
std::FILE* rowStream(const lxw_worksheet* sheet) {
    return sheet->optimize_tmpfile ? sheet->optimize_tmpfile : sheet->file;
}

bool rowStreamFailed(const lxw_worksheet* sheet) {
    std::FILE* stream = rowStream(sheet);
    return stream && std::ferror(stream);
}

std::expected<void, ExportError> checkCell(lxw_error result, std::size_t listRow) {
    if (result == LXW_NO_ERROR)
        return {};
    if (result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
        return failure(ExportFailure::CellTooLong, 0, listRow);
    return failure(ExportFailure::WriteFailed, errno, listRow);
}

// The export's failure for a failed step of the file's replacement.
std::unexpected<ExportError> replacementFailure(const platform::FileError& error) {
    switch (error.kind) {
    case platform::FileError::Kind::NotAFile:
        return failure(ExportFailure::NotAFile, error.systemError);
    case platform::FileError::Kind::CannotCreate:
        return failure(ExportFailure::CannotCreate, error.systemError);
    case platform::FileError::Kind::CannotReplace:
        return failure(ExportFailure::CannotReplace, error.systemError);
    case platform::FileError::Kind::ReadOnly:
        return failure(ExportFailure::ReadOnly, error.systemError);
    case platform::FileError::Kind::Stopped:
        return failure(ExportFailure::Cancelled);
    default:
        return failure(ExportFailure::WriteFailed, error.systemError);
    }
}

// The workbook's one sheet and the font of all its cells.
struct LinkSheet {
    lxw_worksheet* sheet;
    lxw_format* font;
};

// The sheet with its two columns set up and their captions in its first row.
std::expected<LinkSheet, ExportError> addLinkSheet(lxw_workbook* workbook) {
    errno = 0;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
    if (!sheet)
        return failure(ExportFailure::CannotCreate, errno);

    lxw_format* font = workbook_add_format(workbook);
    format_set_font_name(font, "宋体");
    format_set_font_size(font, 11);
    worksheet_set_column(sheet, 0, 0, 22, font);
    worksheet_set_column(sheet, 1, 1, 100, font);

    if (auto written = checkCell(worksheet_write_string(sheet, 0, 0, "商品ID", font), 0); !written)
        return std::unexpected(written.error());
    if (auto written = checkCell(worksheet_write_string(sheet, 0, 1, "商品地址", font), 0); !written)
        return std::unexpected(written.error());
    return LinkSheet{sheet, font};
}

// A row of ID and link for each of `rows`, all of them on the disk (the library's row file flushed) when
// this succeeds. Every few thousand rows it checks the row file and the stop request, and reports the
// rows written as the first half of the work.
std::expected<void, ExportError> writeRows(const LinkSheet& sheet, const LinkRows& rows,
                                           const TaskObserver& observer) {
    const std::size_t count = rows.size();
    // The IDs are views into the imported text; the library wants terminated strings, so both values
    // go through buffers that are reused row after row.
    std::string id;
    std::string link;
    std::size_t listRow = 0;
    std::expected<void, ExportError> outcome;
    rows.ids.forEach([&](std::string_view value) {
        if (!outcome)
            return;
        ++listRow;
        id.assign(value);
        link.clear();
        rows.link.appendLink(link, value);
        const auto sheetRow = static_cast<lxw_row_t>(listRow);
        outcome =
            checkCell(worksheet_write_string(sheet.sheet, sheetRow, 0, id.c_str(), sheet.font), listRow);
        if (outcome)
            outcome = checkCell(worksheet_write_string(sheet.sheet, sheetRow, 1, link.c_str(), sheet.font),
                                listRow);
        if (outcome && listRow % kRowsBetweenChecks == 0) {
            if (rowStreamFailed(sheet.sheet))
                outcome = failure(ExportFailure::WriteFailed, errno, listRow);
            else if (observer.shouldStop())
                outcome = failure(ExportFailure::Cancelled);
            else
                observer.report(listRow, 2 * static_cast<std::uint64_t>(count));
        }
    });
    if (!outcome)
        return outcome;
    if (std::FILE* stream = rowStream(sheet.sheet);
        stream && (std::fflush(stream) != 0 || std::ferror(stream)))
        return failure(ExportFailure::WriteFailed, errno);
    return {};
}

} // namespace

std::expected<void, ExportError> writeLinkWorkbook(const std::filesystem::path& target, const LinkRows& rows,
                                                   const TaskObserver& observer) {
    const std::size_t count = rows.size();
    if (count > kMaxWorkbookRows)
        return failure(ExportFailure::TooManyRows, 0, count);

    // The library opens its output by name only when saving; the replacement's temporary is claimed
    // first, which reports an unwritable directory (or a target that is no file) at once.
    auto replacement = platform::FileReplacement::begin(target);
    if (!replacement)
        return replacementFailure(replacement.error());
    const std::string temporary = platform::utf8Path(replacement->temporaryPath());

    // The library's own scratch files go beside the target too, so they share its disk and its fate, in
    // a folder of the replacement's that goes with it, whatever ends the export.
    auto scratch = replacement->scratchFolder();
    if (!scratch)
        return replacementFailure(scratch.error());
    std::string scratchDirectory = platform::utf8Path(*scratch);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratchDirectory.data();
    OpenWorkbook workbook(workbook_new_opt(temporary.c_str(), &options));
    if (!workbook.get())
        return failure(ExportFailure::WriteFailed, errno);
    const auto sheet = addLinkSheet(workbook.get());
    if (!sheet)
        return std::unexpected(sheet.error());
    if (auto written = writeRows(*sheet, rows, observer); !written)
        return written;
    observer.report(count, 2 * static_cast<std::uint64_t>(count));

    errno = 0;
    if (const lxw_error closed = workbook.close(); closed != LXW_NO_ERROR)
        return failure(ExportFailure::WriteFailed, errno);
    if (auto placed = replacement->commit(); !placed)
        return replacementFailure(placed.error());
    observer.report(2 * static_cast<std::uint64_t>(count), 2 * static_cast<std::uint64_t>(count));
    return {};
}

} // namespace links
