// The encoder's mask choice: every mask is scored on the whole symbol and the lowest score wins.
#include "qr/detail/mask_helper.h"
#include "qr/detail/placed_symbol.h"
#include "qr/detail/qr_encoder.h"

#include <climits>

namespace qr::detail {

int QrEncoder::maskPenalty(const ByteMatrix& matrix) {
    return MaskHelper::penaltyRuns(matrix) + MaskHelper::penaltyBlocks(matrix) +
           MaskHelper::penaltyFinderLike(matrix) + MaskHelper::penaltyBalance(matrix);
}

std::expected<int, ErrorReport> QrEncoder::chooseMask(const BitVector& bits, const EcLevel& level,
                                                      int version, ByteMatrix& matrix) const {
    const auto stream = std::span(bits.store()).first(static_cast<std::size_t>(bits.sizeInBytes()));
    return chooseMask(stream, bits.size(), level, version, matrix, fastestBitCounting());
}

std::expected<int, ErrorReport> QrEncoder::chooseMask(std::span<const std::uint8_t> stream, int bitCount,
                                                      const EcLevel& level, int version, ByteMatrix& matrix,
                                                      BitCounting counting) const {
    // The function patterns, the version information and the places of the data bits do not depend on
    // the mask, so the data is placed once; each candidate is that symbol with its data modules inverted
    // where the mask says and its own format information: the matrix buildSymbol makes for the mask,
    // scored on bit rows exactly as maskPenalty scores it.
    PlacedSymbol placed;
    if (auto done = PlacedSymbol::place(stream, bitCount, version, placed); !done)
        return std::unexpected(done.error());
    const auto penalties = scoreMasks(placed, level, counting);
    if (!penalties)
        return std::unexpected(penalties.error());
    int best = -1;
    int lowest = INT_MAX;
    for (int mask = 0; mask < 8; ++mask) {
        const int penalty = (*penalties)[static_cast<std::size_t>(mask)].total();
        if (penalty < lowest) {
            lowest = penalty;
            best = mask;
        }
    }
    BitRows chosen;
    if (auto made = placed.withMask(level, best, chosen); !made)
        return std::unexpected(made.error());
    unpackRows(chosen, matrix);
    return best;
}

} // namespace qr::detail
