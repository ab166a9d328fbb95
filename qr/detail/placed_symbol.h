#pragma once

#include "qr/detail/bit_rows.h"
#include "qr/detail/ec_level.h"
#include "qr/detail/mask_scorer.h"
#include "qr/detail/report.h"
#include "qr/detail/symbol_template.h"

#include <array>
#include <cstdint>
#include <expected>
#include <span>

namespace qr::detail {

/// One symbol's codewords placed into its version's template without a mask, as MatrixBuilder places them
/// with mask -1, ready to be masked and scored eight ways. It works on bit rows, so each mask costs a few
/// word operations per row instead of a pass over every module.
class PlacedSymbol {
public:
    /// Places the first `bitCount` bits of `stream` (most significant bit of each byte first) along the
    /// data modules of `version`; data modules past the stream's end stay light. A stream longer than the
    /// data modules is refused as insertDataBits refuses it.
    static std::expected<void, ErrorReport> place(std::span<const std::uint8_t> stream, int bitCount,
                                                  int version, PlacedSymbol& placed);

    int side() const { return m_rows.side; }
    /// The symbol buildSymbol makes with `level` and `mask` (0-7): data modules inverted where the mask
    /// says, and the format information of the level and the mask.
    std::expected<void, ErrorReport> withMask(const EcLevel& level, int mask, BitRows& symbol) const;

private:
    const SymbolTemplate* m_template = nullptr;
    BitRows m_rows; // the fixed modules and the unmasked data
};

/// The penalties of the symbol with each of the eight masks, in mask order.
std::expected<std::array<Penalties, 8>, ErrorReport> scoreMasks(const PlacedSymbol& placed,
                                                                const EcLevel& level, BitCounting counting);

} // namespace qr::detail
