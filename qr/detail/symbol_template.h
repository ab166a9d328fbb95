#pragma once

#include "qr/detail/bit_rows.h"
#include "qr/detail/report.h"

#include <array>
#include <cstdint>
#include <expected>
#include <vector>

namespace qr::detail {

/// What every symbol of one version shares before its data, level and mask are known, as MatrixBuilder
/// places it: the function patterns and the version information (`fixed`, format-information modules
/// left light), and the modules the data fills (`data`).
struct SymbolTemplate {
    /// A stretch of insertDataBits' walk up or down one column pair in which every row gives the data the
    /// same modules of the pair: both, only the right one or only the left one.
    struct Run {
        std::uint8_t firstRow = 0; // the row the stretch starts at
        std::int8_t step = 0;      // -1 walking up, 1 walking down
        std::uint8_t rows = 0;     // how many rows it covers
        std::uint8_t modules = 0;  // 3 both, 2 the right one (column x), 1 the left one (column x - 1)
        std::uint8_t word = 0;     // where column x - 1 is in a row: word and bit
        std::uint8_t shift = 0;
    };

    BitRows fixed;
    BitRows data;
    /// Where formatInfoModules puts the format modules: bit i of the format word goes to modules 2i and 2i
    /// + 1.
    std::array<std::array<std::uint8_t, 2>, 30> formatModules{};
    int dataModules = 0;   // how many modules the data fills
    std::vector<Run> walk; // the data modules in the order the data fills them
};

/// The template of version 1-40, built once per process on first use (safe from several threads) and
/// only read afterwards.
std::expected<const SymbolTemplate*, ErrorReport> symbolTemplate(int version);

} // namespace qr::detail
