#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A workbook as an independent reader sees it: openpyxl, run by Debian's Python; on Windows, where that
/// cannot run, a reader of the zip package and its XML written for the tests (cells only, no fonts).
struct ReadWorkbook {
    struct Cell {
        std::string type; // "s" text, "n" number, "empty", "other"
        std::string value;
    };
    struct Font {
        std::string name;
        double size = 0;
    };
    std::vector<std::string> sheets;
    std::vector<std::vector<Cell>> rows;       // rows[0] is row 1; empty trailing cells may be missing
    std::map<std::pair<int, int>, Font> fonts; // (row, column) from 1, for the first rows

    /// The cell at (row, column), from 1; an "empty" cell when the reader reported none.
    Cell cell(int row, int column) const {
        if (row < 1 || row > static_cast<int>(rows.size()))
            return {"empty", {}};
        const auto& cells = rows[static_cast<std::size_t>(row - 1)];
        if (column < 1 || column > static_cast<int>(cells.size()))
            return {"empty", {}};
        return cells[static_cast<std::size_t>(column - 1)];
    }
};

/// Reads `path`; nullopt (and a test failure) when the reader fails.
std::optional<ReadWorkbook> readWorkbook(const std::filesystem::path& path, int fontRows = 3);
