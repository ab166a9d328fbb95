/*
 * Reads a workbook back for tests by running the script named by VARROW_XLSX_READER under
 * /usr/bin/python3, then parses its output into a ReadWorkbook. The output is a stream of
 * whitespace-separated records, sheet, cell and font, whose text fields are hex-encoded so names
 * and values containing spaces survive word-by-word parsing. An unknown record or a non-zero exit
 * status fails the test and gives nullopt.
 */
#include "xlsx_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace {

std::string unhex(const std::string& hex) {
    // A lone "-" stands for empty text, because a stream word read can never yield an empty
    // string.
    if (hex == "-")
        return {};
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string shellQuoted(const std::string& text) {
    // Wraps the text in single quotes and turns each embedded quote into close-quote, escaped
    // quote, reopen, so the shell passes it verbatim.
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::optional<ReadWorkbook> readWorkbook(const std::filesystem::path& path, int fontRows) {
    // stderr is merged into the pipe, so the reader's own error text appears in the failure
    // message.
    const std::string command = "/usr/bin/python3 " + shellQuoted(VARROW_XLSX_READER) + " " +
                                shellQuoted(path.string()) + " " + std::to_string(fontRows) + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run the reader";
        return std::nullopt;
    }
    std::string output;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        output.append(buffer, got);
    // release() hands the stream to pclose here so its exit status can be read; otherwise the
    // unique_ptr's deleter would close it again.
    const int status = ::pclose(pipe.release());
    if (status != 0) {
        ADD_FAILURE() << "the reader failed on " << path << ":\n" << output;
        return std::nullopt;
    }

    ReadWorkbook workbook;
    std::istringstream lines(output);
    std::string kind;
    while (lines >> kind) {
        if (kind == "sheet") {
            std::string name;
            lines >> name;
            workbook.sheets.push_back(unhex(name));
        } else if (kind == "cell") {
            int row = 0, column = 0;
            std::string type, value;
            lines >> row >> column >> type >> value;
            // Rows and columns arrive 1-based. Both vectors grow on demand, and skipped columns
            // are filled with "empty" cells.
            if (workbook.rows.size() < static_cast<std::size_t>(row))
                workbook.rows.resize(static_cast<std::size_t>(row));
            auto& cells = workbook.rows[static_cast<std::size_t>(row - 1)];
            if (cells.size() < static_cast<std::size_t>(column))
                cells.resize(static_cast<std::size_t>(column), {"empty", {}});
            cells[static_cast<std::size_t>(column - 1)] = {type, unhex(value)};
        } else if (kind == "font") {
            int row = 0, column = 0;
            std::string name;
            double size = 0;
            lines >> row >> column >> name >> size;
            workbook.fonts[{row, column}] = {unhex(name), size};
        } else {
            ADD_FAILURE() << "unexpected reader output: " << output.substr(0, 2000);
            return std::nullopt;
        }
    }
    return workbook;
}
