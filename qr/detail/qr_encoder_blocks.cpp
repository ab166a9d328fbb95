// The encoder's Reed-Solomon steps: block sizes, EC codewords per block and interleaving.
#include "qr/detail/qr_encoder.h"
#include "qr/detail/reed_solomon_encoder.h"

#include <algorithm>

namespace qr::detail {

namespace {

// The EC codewords of every block, one block after another: on the stack for any QR symbol, in a
// vector only for block sizes no version has.
class EcStore {
public:
    explicit EcStore(std::size_t size) {
        if (size > m_fixed.size())
            m_large.resize(size);
        m_bytes = m_large.empty() ? std::span(m_fixed).first(size) : std::span(m_large);
    }
    EcStore(const EcStore&) = delete;
    EcStore& operator=(const EcStore&) = delete;
    std::span<std::uint8_t> block(std::size_t index, std::size_t ecPerBlock) {
        return m_bytes.subspan(index * ecPerBlock, ecPerBlock);
    }

private:
    std::array<std::uint8_t, kLargestSymbolCodewords> m_fixed;
    std::vector<std::uint8_t> m_large;
    std::span<std::uint8_t> m_bytes;
};

} // namespace

std::expected<BlockByteCounts, ErrorReport> QrEncoder::blockByteCounts(int totalCodewords, int dataCodewords,
                                                                       int blockCount, int block) const {
    if (blockCount <= 0 || block < 0 || block >= blockCount) {
        return fault(kClassName, "根据块ID取数据字节数和容错字节数", "无效值");
    }
    const int longBlocks = totalCodewords % blockCount;
    const int shortBlocks = blockCount - longBlocks;
    const int shortTotal = totalCodewords / blockCount;
    const int shortData = dataCodewords / blockCount;
    const int ec = shortTotal - shortData;
    if (block < shortBlocks)
        return BlockByteCounts{shortData, ec};
    return BlockByteCounts{shortData + 1, ec};
}

std::expected<ByteList, ErrorReport> QrEncoder::ecBytesForBlock(const ByteList& data, int ecCount) const {
    if (ecCount <= 0)
        return fault(ReedSolomonEncoder::kClassName, "编码", "没有容错字节");
    ByteList ec;
    ec.bytes.assign(static_cast<std::size_t>(ecCount), 0);
    if (auto encoded = sharedReedSolomonEncoder().encode(std::span<const std::uint8_t>(data.bytes), ec.bytes);
        !encoded)
        return std::unexpected(encoded.error());
    return ec;
}

std::expected<void, ErrorReport> QrEncoder::interleaveEcBytes(const BitVector& bits, int totalCodewords,
                                                              int dataCodewords, int blockCount,
                                                              BitVector& result) const {
    if (dataCodewords != bits.sizeInBytes())
        return fault(kClassName, "交错容错字节", "位数和数据字节数不匹配");
    std::vector<std::uint8_t> codewords(static_cast<std::size_t>(std::max(totalCodewords, 0)));
    const auto data = std::span(bits.store()).first(static_cast<std::size_t>(dataCodewords));
    if (auto interleaved = interleaveEcBytes(data, totalCodewords, dataCodewords, blockCount, codewords);
        !interleaved)
        return interleaved;
    for (const std::uint8_t codeword : codewords)
        result.appendBits(codeword, 8);
    return {};
}

std::expected<void, ErrorReport> QrEncoder::interleaveEcBytes(std::span<const std::uint8_t> data,
                                                              int totalCodewords, int dataCodewords,
                                                              int blockCount,
                                                              std::span<std::uint8_t> codewords) const {
    if (dataCodewords != static_cast<int>(data.size()))
        return fault(kClassName, "交错容错字节", "位数和数据字节数不匹配");
    if (blockCount <= 0) {
        // No block takes data codewords, and none go out.
        if (dataCodewords != 0)
            return fault(kClassName, "交错容错字节", "数据字节数写偏移量不匹配");
        if (totalCodewords != 0)
            return fault(kClassName, "交错容错字节", "交错出错");
        return {};
    }
    // Every block has the same number of EC codewords (blockByteCounts); the first block tells it.
    const auto first = blockByteCounts(totalCodewords, dataCodewords, blockCount, 0);
    if (!first)
        return std::unexpected(first.error());
    const auto ecPerBlock = static_cast<std::size_t>(std::max(first->ecBytes, 0));
    EcStore ec(ecPerBlock * static_cast<std::size_t>(blockCount));

    int offset = 0;
    for (int block = 0; block < blockCount; ++block) {
        const auto counts = blockByteCounts(totalCodewords, dataCodewords, blockCount, block);
        if (!counts)
            return std::unexpected(counts.error());
        if (counts->dataBytes < 0 || offset + counts->dataBytes > dataCodewords)
            return fault(kClassName, "交错容错字节", "数据字节数写偏移量不匹配");
        const auto blockData =
            data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(counts->dataBytes));
        if (auto encoded = sharedReedSolomonEncoder().encode(
                blockData, ec.block(static_cast<std::size_t>(block), ecPerBlock));
            !encoded)
            return std::unexpected(encoded.error());
        offset += counts->dataBytes;
    }
    if (offset != dataCodewords)
        return fault(kClassName, "交错容错字节", "数据字节数写偏移量不匹配");
    const auto blocks = static_cast<std::size_t>(blockCount);
    if (static_cast<std::size_t>(dataCodewords) + ecPerBlock * blocks !=
            static_cast<std::size_t>(totalCodewords) ||
        codewords.size() < static_cast<std::size_t>(totalCodewords))
        return fault(kClassName, "交错容错字节", "交错出错");

    // The i-th codeword of every block that has one goes out in block order. Blocks come short first and
    // a long block has one data codeword more, so data codeword i < shortData of block k lands at
    // i * blocks + k and the last one of the j-th long block at shortData * blocks + j; the EC codewords
    // follow the data in the same way.
    const auto shortData = static_cast<std::size_t>(first->dataBytes);
    const std::size_t firstLong = blocks - (static_cast<std::size_t>(dataCodewords) - shortData * blocks);
    std::size_t start = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        for (std::size_t i = 0; i < shortData; ++i)
            codewords[i * blocks + block] = data[start + i];
        start += shortData;
        if (block >= firstLong)
            codewords[shortData * blocks + (block - firstLong)] = data[start++];
        const auto blockEc = ec.block(block, ecPerBlock);
        for (std::size_t i = 0; i < ecPerBlock; ++i)
            codewords[static_cast<std::size_t>(dataCodewords) + i * blocks + block] = blockEc[i];
    }
    return {};
}

} // namespace qr::detail
