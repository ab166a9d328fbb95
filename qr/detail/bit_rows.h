#pragma once

#include "qr/detail/byte_matrix.h"

#include <array>
#include <cstdint>

namespace qr::detail {

/// A square symbol held as bit rows: bit x of row y (word x / 64, bit x % 64) is the module (x, y), 1 when
/// dark. Bits past the side are 0. Placement, the mask candidates and their scores work on whole words
/// of 64 modules at a time instead of one byte per module.
struct BitRows {
    static constexpr int kWords = 3; // 177 modules a line at most
    static constexpr int kLargestSide = 177;
    using Row = std::array<std::uint64_t, kWords>;

    int side = 0;
    std::array<Row, kLargestSide> rows{};

    bool bit(int x, int y) const { return ((rows[y][x >> 6] >> (x & 63)) & 1u) != 0; }
    void set(int x, int y) { rows[y][x >> 6] |= std::uint64_t{1} << (x & 63); }
    void clear(int x, int y) { rows[y][x >> 6] &= ~(std::uint64_t{1} << (x & 63)); }
    /// Words a row of this side needs.
    int words() const { return (side + 63) >> 6; }
};

/// The rows of a square matrix: a cell is dark (1) when its value is exactly 1 (0 and the empty 255 are not).
BitRows packRows(const ByteMatrix& matrix);

/// Writes the rows into a matrix of their side, one byte (0 or 1) per module.
void unpackRows(const BitRows& rows, ByteMatrix& matrix);

} // namespace qr::detail
