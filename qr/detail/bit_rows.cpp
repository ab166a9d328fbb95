#include "qr/detail/bit_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qr::detail {

namespace {

// Eight cells as the bytes of one word, the first cell lowest, whatever the byte order of the machine.
std::uint64_t loadCells(const std::uint8_t* cells, int count) {
    std::uint64_t chunk = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&chunk, cells, static_cast<std::size_t>(count));
    } else {
        for (int i = 0; i < count; ++i)
            chunk |= static_cast<std::uint64_t>(cells[i]) << (8 * i);
    }
    return chunk;
}

void storeCells(std::uint8_t* cells, std::uint64_t chunk, int count) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(cells, &chunk, static_cast<std::size_t>(count));
    } else {
        for (int i = 0; i < count; ++i)
            cells[i] = static_cast<std::uint8_t>(chunk >> (8 * i));
    }
}

// Bit i of the result is 1 when byte i of the chunk is 1. Cells hold 0, 1 or 255 (empty); the lowest bit
// without the next one tells 1 from both others, and one multiplication gathers the eight bits into the
// top byte.
std::uint64_t darkBitsOf(std::uint64_t chunk) {
    const std::uint64_t dark = chunk & ~(chunk >> 1) & 0x0101010101010101ULL;
    return (dark * 0x0102040810204080ULL) >> 56;
}

// Byte i of the result is bit i of `bits` (0 or 1): the byte is copied to every lane, each lane keeps its
// own bit, and adding 0x7F carries a set bit up to the lane's top, where it is read.
std::uint64_t cellsOfBits(std::uint64_t bits) {
    const std::uint64_t lanes = (bits * 0x0101010101010101ULL) & 0x8040201008040201ULL;
    return ((lanes + 0x7F7F7F7F7F7F7F7FULL) >> 7) & 0x0101010101010101ULL;
}

} // namespace

BitRows packRows(const ByteMatrix& matrix) {
    BitRows packed;
    const int n = std::min(matrix.width(), BitRows::kLargestSide);
    packed.side = n;
    const std::uint8_t* cells = matrix.data().data();
    for (int y = 0; y < n; ++y) {
        const std::uint8_t* row = cells + static_cast<std::size_t>(y) * matrix.width();
        for (int x = 0; x < n; x += 8)
            packed.rows[y][x >> 6] |= darkBitsOf(loadCells(row + x, std::min(8, n - x))) << (x & 63);
    }
    return packed;
}

void unpackRows(const BitRows& rows, ByteMatrix& matrix) {
    const int n = rows.side;
    if (matrix.width() != n || matrix.height() != n)
        matrix.init(n, n);
    std::uint8_t* cells = matrix.data().data();
    const std::size_t total = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    std::size_t at = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; x += 8) {
            const std::uint64_t chunk = cellsOfBits((rows.rows[y][x >> 6] >> (x & 63)) & 0xFF);
            // Eight cells at a time: the ones past a row's end land at the start of the next row, which is
            // written after them; only the last row ends exactly.
            if (at + 8 <= total)
                storeCells(cells + at, chunk, 8);
            else
                storeCells(cells + at, chunk, static_cast<int>(total - at));
            at += static_cast<std::size_t>(std::min(8, n - x));
        }
    }
}

} // namespace qr::detail
