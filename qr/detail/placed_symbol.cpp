#include "qr/detail/placed_symbol.h"

#include "qr/detail/mask_helper.h"
#include "qr/detail/matrix_builder.h"

#include <string>

namespace qr::detail {

namespace {

// Every mask condition reads the row through y mod 2, 3, 4 or 6, so a mask repeats after twelve rows.
constexpr int kMaskPeriod = 12;
constexpr int kRowBits = 64 * BitRows::kWords;

using MaskRows = std::array<std::array<BitRows::Row, kMaskPeriod>, 8>;

// The modules each mask inverts in the first twelve rows, as bit rows.
constexpr MaskRows makeMaskRows() {
    MaskRows rows{};
    for (int mask = 0; mask < 8; ++mask) {
        for (int y = 0; y < kMaskPeriod; ++y) {
            for (int x = 0; x < kRowBits; ++x) {
                if (MaskHelper::maskBit(mask, x, y))
                    rows[mask][y][x >> 6] |= std::uint64_t{1} << (x & 63);
            }
        }
    }
    return rows;
}

constexpr MaskRows kMaskRows = makeMaskRows();

constexpr bool masksRepeatEveryPeriod() {
    for (int mask = 0; mask < 8; ++mask) {
        for (int y = kMaskPeriod; y < BitRows::kLargestSide; ++y) {
            for (int x = 0; x < BitRows::kLargestSide; ++x) {
                if (MaskHelper::maskBit(mask, x, y) != MaskHelper::maskBit(mask, x, y % kMaskPeriod))
                    return false;
            }
        }
    }
    return true;
}
static_assert(masksRepeatEveryPeriod(), "a mask does not repeat after twelve rows");

// The stream's bits in order, one or two at a time, 0 past its end.
class StreamReader {
public:
    StreamReader(std::span<const std::uint8_t> stream, int bitCount)
        : m_stream(stream.first(std::min(stream.size(), static_cast<std::size_t>((bitCount + 7) / 8)))),
          m_bitCount(bitCount) {}

    // The next `count` (1 or 2) bits, the first of them the higher.
    unsigned take(int count) {
        if (m_available < count)
            refill();
        const auto bits = static_cast<unsigned>(m_buffer >> (64 - count));
        m_buffer <<= count;
        m_available -= count;
        return bits;
    }

private:
    void refill() {
        // Whole bytes while they fit under the bits still held; the last byte of the stream is cut to it.
        while (m_available <= 56) {
            std::uint64_t byte = 0;
            if (m_next < m_stream.size()) {
                byte = m_stream[m_next];
                const int bitsAfter = 8 * static_cast<int>(m_next + 1) - m_bitCount;
                if (bitsAfter > 0)
                    byte &= 0xFFu << bitsAfter;
            }
            ++m_next;
            m_buffer |= byte << (56 - m_available);
            m_available += 8;
        }
    }

    std::span<const std::uint8_t> m_stream;
    int m_bitCount;
    std::size_t m_next = 0;
    std::uint64_t m_buffer = 0; // the next m_available bits, from the top
    int m_available = 0;
};

// Ors the two bits of a column pair (bit 1 for column x, bit 0 for column x - 1) into a row whose column
// x - 1 is the last bit of a word.
void setPairAcrossWords(BitRows::Row& row, std::size_t word, unsigned bits) {
    row[word] |= static_cast<std::uint64_t>(bits & 1u) << 63;
    row[word + 1] |= static_cast<std::uint64_t>(bits >> 1);
}

} // namespace

std::expected<void, ErrorReport> PlacedSymbol::place(std::span<const std::uint8_t> stream, int bitCount,
                                                     int version, PlacedSymbol& placed) {
    const auto found = symbolTemplate(version);
    if (!found)
        return std::unexpected(found.error());
    const SymbolTemplate& symbol = **found;
    bitCount = std::max(bitCount, 0);
    if (bitCount > symbol.dataModules) {
        // Where insertDataBits stops: every data module taken and bits of the stream left over.
        return fault(MatrixBuilder::kClassName, "插入数据信息位",
                     "数据位未被全部填充，n：" + std::to_string(symbol.dataModules) + "；位向量大小：" +
                         std::to_string(bitCount));
    }
    const int n = symbol.fixed.side;
    placed.m_template = &symbol;
    placed.m_rows.side = n;
    std::copy(symbol.fixed.rows.begin(), symbol.fixed.rows.begin() + n, placed.m_rows.rows.begin());

    // The template's walk, stretch by stretch: two bits a row where the data takes both modules of the
    // pair, the first of them for the right one.
    StreamReader reader(stream, bitCount);
    for (const SymbolTemplate::Run& run : symbol.walk) {
        const int take = run.modules == 3 ? 2 : 1;
        const int shift = run.modules == 2 ? run.shift + 1 : run.shift;
        int y = run.firstRow;
        if (shift > 63 || (run.modules == 3 && shift == 63)) {
            // Column x - 1 is the last bit of a word (x = 64 or 128): the pair spans two words.
            for (int row = 0; row < run.rows; ++row, y += run.step) {
                const unsigned bits = run.modules == 2 ? reader.take(1) << 1 : reader.take(take);
                setPairAcrossWords(placed.m_rows.rows[static_cast<std::size_t>(y)], run.word, bits);
            }
            continue;
        }
        for (int row = 0; row < run.rows; ++row, y += run.step)
            placed.m_rows.rows[static_cast<std::size_t>(y)][run.word] |=
                static_cast<std::uint64_t>(reader.take(take)) << shift;
    }
    return {};
}

std::expected<void, ErrorReport> PlacedSymbol::withMask(const EcLevel& level, int mask,
                                                        BitRows& symbol) const {
    const int n = m_rows.side;
    const auto format = MatrixBuilder::checkedFormatWord(level, mask);
    if (!format)
        return std::unexpected(format.error());
    symbol.side = n;
    const int words = m_rows.words();
    const auto& maskRows = kMaskRows[static_cast<std::size_t>(mask)];
    int phase = 0;
    for (int y = 0; y < n; ++y) {
        const BitRows::Row& inverted = maskRows[static_cast<std::size_t>(phase)];
        for (int w = 0; w < words; ++w)
            symbol.rows[y][w] = m_rows.rows[y][w] ^ (inverted[w] & m_template->data.rows[y][w]);
        if (++phase == kMaskPeriod)
            phase = 0;
    }
    // The format modules are light in the template and outside the data; each bit of the word has two.
    for (std::size_t i = 0; i < 15; ++i) {
        if (((*format >> i) & 1u) == 0)
            continue;
        for (const auto& [x, y] : {m_template->formatModules[2 * i], m_template->formatModules[2 * i + 1]})
            symbol.set(x, y);
    }
    return {};
}

std::expected<std::array<Penalties, 8>, ErrorReport> scoreMasks(const PlacedSymbol& placed,
                                                                const EcLevel& level, BitCounting counting) {
    std::array<Penalties, 8> penalties;
    BitRows candidate;
    for (int mask = 0; mask < 8; ++mask) {
        if (auto made = placed.withMask(level, mask, candidate); !made)
            return std::unexpected(made.error());
        penalties[static_cast<std::size_t>(mask)] = scorePenalties(candidate, counting);
    }
    return penalties;
}

} // namespace qr::detail
