#pragma once

#include "qr/detail/bit_vector.h"
#include "qr/detail/byte_matrix.h"
#include "qr/detail/codeword_writer.h"
#include "qr/detail/ec_level.h"
#include "qr/detail/mask_scorer.h"
#include "qr/detail/qr_code.h"
#include "qr/detail/qr_mode.h"
#include "qr/detail/report.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qr::detail {

/// Bytes of one block with 1-based positions.
struct ByteList {
    std::vector<std::uint8_t> bytes;

    int size() const { return static_cast<int>(bytes.size()); }
    int at(int position) const { return bytes[static_cast<std::size_t>(position) - 1]; }
};

/// One Reed-Solomon block during interleaving.
struct RsBlock {
    ByteList data;
    ByteList ec;
};

/// Data and EC codeword counts of one block.
struct BlockByteCounts {
    int dataBytes = 0;
    int ecBytes = 0;
};

/// Turns one text into a complete symbol: a single segment in one mode, the smallest version that
/// holds it, Reed-Solomon blocks, and the mask with the lowest penalty.
class QrEncoder {
public:
    static constexpr std::string_view kClassName = "编码类";

    /// Alphanumeric value of each character code 0-95, -1 where the code is not alphanumeric.
    static constexpr std::array<int, 96> kAlphabet = [] {
        std::array<int, 96> alphabet{};
        alphabet.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            alphabet[c] = c - '0';
        for (int c = 'A'; c <= 'Z'; ++c)
            alphabet[c] = c - 'A' + 10;
        constexpr std::string_view kSymbols = " $%*+-./:";
        for (std::size_t i = 0; i < kSymbols.size(); ++i)
            alphabet[static_cast<unsigned char>(kSymbols[i])] = 36 + static_cast<int>(i);
        return alphabet;
    }();

    /// Encodes the content's bytes at the level and fills every field of the record. The record's matrix
    /// keeps its storage when it is large enough, so a caller that reuses a record allocates nothing.
    std::expected<void, ErrorReport> encode(std::string_view content, const EcLevel& level,
                                            QrCode& record) const;
    /// The first step of encode: the mode, the version and the sizes into the record, and the data
    /// codewords (header, data, terminator and pad bytes) into the stream.
    std::expected<void, ErrorReport> encodeData(std::string_view content, const EcLevel& level,
                                                QrCode& record, CodewordWriter& stream) const;

    // The steps of the data codewords write to a BitVector or to the CodewordWriter encode uses.
    QrMode pickMode(std::string_view content) const;
    template <class Bits>
    std::expected<void, ErrorReport> appendData(std::string_view content, const QrMode& mode,
                                                Bits& bits) const;
    template <class Bits> void appendNumeric(std::string_view content, Bits& bits) const;
    template <class Bits>
    std::expected<void, ErrorReport> appendAlphanumeric(std::string_view content, Bits& bits) const;
    /// The content's bytes, 8 bits each (the program's text is already UTF-8).
    template <class Bits> void appendByteMode(std::string_view content, Bits& bits) const;
    /// How many bits appendData writes for content of `length` characters (bytes) in the mode.
    static int dataBitCount(const QrMode& mode, std::size_t length);
    /// Chooses the smallest version whose data codewords hold the data bytes and three more.
    std::expected<void, ErrorReport> initSymbol(int dataByteCount, const EcLevel& level, const QrMode& mode,
                                                QrCode& record) const;
    template <class Bits> void appendModeIndicator(const QrMode& mode, Bits& bits) const;
    template <class Bits>
    std::expected<void, ErrorReport> appendCharCount(int count, int version, const QrMode& mode,
                                                     Bits& bits) const;
    /// Terminator, bit padding and alternating pad bytes up to the data capacity.
    template <class Bits> std::expected<void, ErrorReport> terminateData(int dataCodewords, Bits& bits) const;
    static constexpr int alphanumericCode(int c) { return c < 0 || c >= 96 ? -1 : kAlphabet[c]; }

    std::expected<BlockByteCounts, ErrorReport> blockByteCounts(int totalCodewords, int dataCodewords,
                                                                int blockCount, int block) const;
    std::expected<ByteList, ErrorReport> ecBytesForBlock(const ByteList& data, int ecCount) const;
    /// Splits the data codewords into blocks, adds their EC codewords and appends the interleaved stream.
    std::expected<void, ErrorReport> interleaveEcBytes(const BitVector& bits, int totalCodewords,
                                                       int dataCodewords, int blockCount,
                                                       BitVector& result) const;
    /// The same from the data codewords into `codewords`, which has room for all totalCodewords.
    std::expected<void, ErrorReport> interleaveEcBytes(std::span<const std::uint8_t> data, int totalCodewords,
                                                       int dataCodewords, int blockCount,
                                                       std::span<std::uint8_t> codewords) const;

    /// The four penalty rules added up.
    static int maskPenalty(const ByteMatrix& matrix);
    /// Tries the eight masks and returns the one with the lowest penalty (the lower number on a tie);
    /// the matrix is left built with that mask.
    std::expected<int, ErrorReport> chooseMask(const BitVector& bits, const EcLevel& level, int version,
                                               ByteMatrix& matrix) const;
    /// The same for the first `bitCount` bits of `stream`, the penalties counted as `counting` says.
    std::expected<int, ErrorReport> chooseMask(std::span<const std::uint8_t> stream, int bitCount,
                                               const EcLevel& level, int version, ByteMatrix& matrix,
                                               BitCounting counting) const;
};

} // namespace qr::detail
