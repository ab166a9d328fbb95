#pragma once

#include "qr/detail/bit_rows.h"

#include <span>

namespace qr::detail {

/// The points of the four penalty rules for one symbol.
struct Penalties {
    int runs = 0;
    int blocks = 0;
    int finderLike = 0;
    int balance = 0;

    /// Added up in the order QrEncoder::maskPenalty adds them.
    int total() const { return runs + blocks + finderLike + balance; }
    bool operator==(const Penalties&) const = default;
};

/// How the scorer counts set bits: with portable shifts and adds, or with the processor's population-count
/// instruction where it has one. Both give the same points.
enum class BitCounting { Portable, Instruction };

/// The ways this processor can count, the portable one first.
std::span<const BitCounting> availableBitCountings();
/// The fastest way this processor can count.
BitCounting fastestBitCounting();

/// MaskHelper's four rules on a symbol held as bit rows, both directions read from the rows alone (a run
/// down a column is the same bit in consecutive rows): exactly MaskHelper's points.
Penalties scorePenalties(const BitRows& symbol, BitCounting counting);

} // namespace qr::detail
