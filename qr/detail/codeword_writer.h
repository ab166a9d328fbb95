#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace qr::detail {

/// The most codewords a symbol has (version 40).
inline constexpr int kLargestSymbolCodewords = 3706;

/// The data bits of one symbol, most significant bit first, appended as BitVector appends them but into a
/// fixed store on the caller's stack: building a symbol's stream allocates nothing. Bits past the store's
/// end are dropped (the encoder chooses a version that holds the stream before writing it).
class CodewordWriter {
public:
    /// Appends the low `count` bits of value, most significant first; a count outside 0-32 appends nothing.
    void appendBits(std::uint32_t value, int count) {
        if (count <= 0 || count > 32)
            return;
        const std::uint64_t bits = count == 32 ? value : value & ((std::uint32_t{1} << count) - 1);
        m_pending = (m_pending << count) | bits;
        m_pendingBits += count;
        m_sizeInBits += count;
        while (m_pendingBits >= 8) {
            m_pendingBits -= 8;
            put(static_cast<std::uint8_t>(m_pending >> m_pendingBits));
        }
    }
    int size() const { return m_sizeInBits; }
    int sizeInBytes() const { return (m_sizeInBits + 7) >> 3; }
    /// The bytes written so far, a last partial byte padded with zero bits.
    std::span<const std::uint8_t> bytes() {
        if (m_pendingBits > 0 && m_written < static_cast<int>(m_bytes.size()))
            m_bytes[static_cast<std::size_t>(m_written)] =
                static_cast<std::uint8_t>(m_pending << (8 - m_pendingBits));
        return std::span<const std::uint8_t>(m_bytes).first(
            static_cast<std::size_t>(std::min(sizeInBytes(), kLargestSymbolCodewords)));
    }

private:
    void put(std::uint8_t byte) {
        if (m_written < static_cast<int>(m_bytes.size()))
            m_bytes[static_cast<std::size_t>(m_written)] = byte;
        ++m_written;
    }

    std::array<std::uint8_t, kLargestSymbolCodewords> m_bytes;
    std::uint64_t m_pending = 0; // the bits not yet in a whole byte, lowest m_pendingBits of them
    int m_pendingBits = 0;
    int m_sizeInBits = 0;
    int m_written = 0; // whole bytes written
};

} // namespace qr::detail
