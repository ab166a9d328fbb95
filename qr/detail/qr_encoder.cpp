/*
 * Turns a text into one finished symbol record. encodeData refuses overlong text, picks a mode
 * from the characters, lets initSymbol choose the version, and then writes the mode indicator,
 * character count, data and padding into a CodewordWriter. interleaveEcBytes spreads those
 * codewords into a stack buffer, and chooseMask builds the record's matrix and returns the mask.
 * The append steps are templates on the bit sink, also instantiated for BitVector.
 */
#include "qr/detail/qr_encoder.h"

#include "qr/detail/qr_version.h"

#include <string>

namespace qr::detail {

namespace {
// More characters than any mode fits into version 40: such a text is refused before its bits are built.
constexpr std::size_t kMoreThanAnySymbolHolds = 8000;
} // namespace

std::expected<void, ErrorReport> QrEncoder::encode(std::string_view content, const EcLevel& level,
                                                   QrCode& record) const {
    // The whole symbol is made in stores on the stack and in the record's own matrix.
    CodewordWriter stream;
    // encodeData sets every number of the record except the mask, and those numbers size the steps
    // below.
    if (auto encoded = encodeData(content, level, record, stream); !encoded)
        return encoded;
    // Only the first totalBytes of the store are used, so totalBytes must not exceed
    // kLargestSymbolCodewords.
    std::array<std::uint8_t, kLargestSymbolCodewords> store;
    const std::span<std::uint8_t> codewords =
        std::span(store).first(static_cast<std::size_t>(record.totalBytes));
    if (auto interleaved = interleaveEcBytes(stream.bytes(), record.totalBytes, record.dataBytes,
                                             record.rsBlocks, codewords);
        !interleaved)
        return interleaved;
    // chooseMask leaves the matrix exactly as buildSymbol makes it with the chosen mask, so it is not built
    // again.
    const auto mask = chooseMask(codewords, 8 * record.totalBytes, record.ecLevel, record.version,
                                 record.matrix, fastestBitCounting());
    if (!mask)
        return std::unexpected(mask.error());
    record.maskPattern = *mask;
    // Checked after the mask is stored: a version below 1, or any number still -1, makes the
    // encode a fault.
    if (!record.isComplete())
        return fault(kClassName, "编码", "无效的二维码");
    return {};
}

std::expected<void, ErrorReport> QrEncoder::encodeData(std::string_view content, const EcLevel& level,
                                                       QrCode& record, CodewordWriter& stream) const {
    // Longer text is refused before any bits are built, with an empty detail.
    if (content.size() > kMoreThanAnySymbolHolds)
        return fault(kClassName, "初始化二维码", "");
    const QrMode mode = pickMode(content);
    // The version depends on the size of the data bits, which the mode and the length give, so the header
    // is written before the data and the data straight after it, with no copy.
    const int dataBytes = (dataBitCount(mode, content.size()) + 7) >> 3;
    if (auto chosen = initSymbol(dataBytes, level, mode, record); !chosen)
        return chosen;
    appendModeIndicator(mode, stream);
    // In byte mode dataBytes equals the text's length, since each character takes eight bits; the
    // other modes count characters.
    const int count = mode.sameAs(kByteMode) ? dataBytes : static_cast<int>(content.size());
    if (auto counted = appendCharCount(count, record.version, mode, stream); !counted)
        return counted;
    if (auto appended = appendData(content, mode, stream); !appended)
        return appended;
    return terminateData(record.dataBytes, stream);
}

int QrEncoder::dataBitCount(const QrMode& mode, std::size_t length) {
    const auto characters = static_cast<int>(length);
    if (mode.sameAs(kNumericMode)) {
        const int rest = characters % 3;
        // Digits go three to 10 bits, and a rest of two takes 7 bits and a rest of one takes 4:
        // seven digits give 2 * 10 + 4 = 24.
        return 10 * (characters / 3) + (rest == 2 ? 7 : rest == 1 ? 4 : 0);
    }
    if (mode.sameAs(kAlphanumericMode))
        return 11 * (characters / 2) + 6 * (characters % 2);
    return 8 * characters;
}

QrMode QrEncoder::pickMode(std::string_view content) const {
    bool digits = false;
    bool alphanumeric = false;
    // The first character without an alphanumeric code chooses byte mode at once. Otherwise any
    // non-digit makes the text alphanumeric, digits alone make it numeric, and an empty text falls
    // to byte mode.
    for (char character : content) {
        const int code = static_cast<unsigned char>(character);
        if (code >= '0' && code <= '9') {
            digits = true;
        } else if (alphanumericCode(code) == -1) {
            return kByteMode;
        } else {
            alphanumeric = true;
        }
    }
    if (alphanumeric)
        return kAlphanumericMode;
    if (digits)
        return kNumericMode;
    return kByteMode;
}

template <class Bits>
std::expected<void, ErrorReport> QrEncoder::appendData(std::string_view content, const QrMode& mode,
                                                       Bits& bits) const {
    if (mode.sameAs(kNumericMode)) {
        appendNumeric(content, bits);
        return {};
    }
    if (mode.sameAs(kAlphanumericMode))
        return appendAlphanumeric(content, bits);
    appendByteMode(content, bits);
    return {};
}

template <class Bits> void QrEncoder::appendNumeric(std::string_view content, Bits& bits) const {
    const auto digit = [&](std::size_t index) { return static_cast<std::uint32_t>(content[index] - '0'); };
    std::size_t index = 0;
    // Each full group of three digits becomes one 10-bit number, so "123" is written as 123. The
    // text must hold only digits, as it does when pickMode gives numeric mode.
    for (; index + 3 <= content.size(); index += 3) {
        bits.appendBits(digit(index) * 100 + digit(index + 1) * 10 + digit(index + 2), 10);
    }
    if (content.size() - index == 2) {
        bits.appendBits(digit(index) * 10 + digit(index + 1), 7);
    } else if (content.size() - index == 1) {
        bits.appendBits(digit(index), 4);
    }
}

template <class Bits>
std::expected<void, ErrorReport> QrEncoder::appendAlphanumeric(std::string_view content, Bits& bits) const {
    const auto code = [&](std::size_t index) {
        return alphanumericCode(static_cast<unsigned char>(content[index]));
    };
    // Characters go in pairs as first * 45 + second in 11 bits, so codes 10 and 11 give 461. An
    // odd last character takes 6 bits, and a character with no code is a fault.
    for (std::size_t index = 0; index < content.size(); index += 2) {
        const int first = code(index);
        if (first == -1)
            return fault(kClassName, "追加字母数字字节", "无效值");
        if (index + 1 < content.size()) {
            const int second = code(index + 1);
            if (second == -1)
                return fault(kClassName, "追加字母数字字节", "无效值");
            bits.appendBits(static_cast<std::uint32_t>(first * 45 + second), 11);
        } else {
            bits.appendBits(static_cast<std::uint32_t>(first), 6);
        }
    }
    return {};
}

template <class Bits> void QrEncoder::appendByteMode(std::string_view content, Bits& bits) const {
    for (char byte : content)
        bits.appendBits(static_cast<unsigned char>(byte), 8);
}

std::expected<void, ErrorReport> QrEncoder::initSymbol(int dataByteCount, const EcLevel& level,
                                                       const QrMode& mode, QrCode& record) const {
    record.ecLevel = level;
    record.mode = mode;
    // The first table entry whose data codewords leave the three spare bytes is chosen. If no
    // entry does, the call is a fault.
    for (const QrVersion& version : kVersionTable) {
        const EcLayout& layout = version.layoutFor(level);
        const int total = version.totalCodewords;
        const int ec = layout.totalEc();
        const int data = total - ec;
        // Three bytes stay free for the mode indicator, the count and the terminator.
        if (data >= dataByteCount + 3) {
            record.version = version.number;
            record.totalBytes = total;
            record.dataBytes = data;
            record.rsBlocks = layout.numBlocks();
            record.ecBytes = ec;
            record.matrixWidth = version.dimension();
            return {};
        }
    }
    return fault(kClassName, "初始化二维码", "");
}

template <class Bits> void QrEncoder::appendModeIndicator(const QrMode& mode, Bits& bits) const {
    bits.appendBits(static_cast<std::uint32_t>(mode.indicator), 4);
}

template <class Bits>
std::expected<void, ErrorReport> QrEncoder::appendCharCount(int count, int version, const QrMode& mode,
                                                            Bits& bits) const {
    const int width = mode.countBits(version);
    // The count must fit the mode's count width for this version, so with 8 bits the most is 255.
    // A negative count is refused as well.
    if (count < 0 || static_cast<long long>(count) > (1LL << width) - 1) {
        return fault(kClassName, "追加长度信息", "要添加信息过多");
    }
    bits.appendBits(static_cast<std::uint32_t>(count), width);
    return {};
}

template <class Bits>
std::expected<void, ErrorReport> QrEncoder::terminateData(int dataCodewords, Bits& bits) const {
    const int capacity = 8 * dataCodewords;
    if (bits.size() > capacity)
        return fault(kClassName, "结束数据位", "数据无法填充");
    // Up to four zero bits end the data, fewer if the capacity is reached first. Because the
    // capacity is whole bytes, the byte padding below then adds nothing.
    for (int i = 0; i < 4 && bits.size() < capacity; ++i)
        bits.appendBits(0, 1);
    if ((bits.size() & 7) != 0)
        bits.appendBits(0, 8 - (bits.size() & 7));
    if ((bits.size() & 7) != 0)
        return fault(kClassName, "结束数据位", "位数不是8的倍数");
    // The rest is filled with pad bytes alternating 0xEC and 0x11: with 4 codewords and 12 bits,
    // four zero bits make 16, and 0xEC and 0x11 fill it to 32.
    const int padBytes = dataCodewords - bits.sizeInBytes();
    for (int i = 0; i < padBytes; ++i)
        bits.appendBits((i & 1) == 0 ? 0xEC : 0x11, 8);
    if (bits.size() != capacity)
        return fault(kClassName, "结束数据位", "位长度不等于容量");
    return {};
}

// encode writes the data codewords with CodewordWriter; the same steps also write to a BitVector, the
// module's bit sequence.
template std::expected<void, ErrorReport> QrEncoder::appendData(std::string_view, const QrMode&,
                                                                BitVector&) const;
template void QrEncoder::appendNumeric(std::string_view, BitVector&) const;
template std::expected<void, ErrorReport> QrEncoder::appendAlphanumeric(std::string_view, BitVector&) const;
template void QrEncoder::appendByteMode(std::string_view, BitVector&) const;
template void QrEncoder::appendModeIndicator(const QrMode&, BitVector&) const;
template std::expected<void, ErrorReport> QrEncoder::appendCharCount(int, int, const QrMode&,
                                                                     BitVector&) const;
template std::expected<void, ErrorReport> QrEncoder::terminateData(int, BitVector&) const;

} // namespace qr::detail
