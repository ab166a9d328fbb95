/*
 * Tests QrEncoder's encoding steps one at a time: mode choice, the data codeword stream up to
 * padding, version choice, terminator and padding, character-count widths and alphanumeric codes.
 * A final test runs a whole encode into a QrCode record. dataCodewords chains the steps in order
 * (mode, data bits, version from the data's byte size, header, terminateData) so that its output
 * can be compared with known codeword sequences.
 */
#include "qr/detail/matrix_builder.h"
#include "qr/detail/qr_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qr::detail;

std::vector<int> dataCodewords(std::string_view text, const EcLevel& level, QrCode& record) {
    // The stream before interleaving: what encode builds up to terminateData.
    const QrEncoder encoder;
    // One mode is picked for the whole text, and the data bits are built before the header because
    // the version depends on their size.
    const QrMode mode = encoder.pickMode(text);
    BitVector data;
    EXPECT_TRUE(encoder.appendData(text, mode, data).has_value());
    EXPECT_TRUE(encoder.initSymbol(data.sizeInBytes(), level, mode, record).has_value());
    BitVector header;
    encoder.appendModeIndicator(mode, header);
    // Byte mode counts bytes, so "码" counts 3. The other modes count characters.
    const int count = mode.sameAs(kByteMode) ? data.sizeInBytes() : static_cast<int>(text.size());
    EXPECT_TRUE(encoder.appendCharCount(count, record.version, mode, header).has_value());
    BitVectorHolder holder;
    // The header goes in first and the data is appended after it, so the mode and count come
    // before the data bits.
    holder.setHeld(header);
    holder.appendToHeld(data);
    BitVector stream = holder.getHeld();
    EXPECT_TRUE(encoder.terminateData(record.dataBytes, stream).has_value());
    const std::vector<std::uint8_t> store = stream.getBytes();
    // The result is cut to sizeInBytes so that only the stream's own bytes are compared.
    return {store.begin(), store.begin() + stream.sizeInBytes()};
}

TEST(DataEncoding, NumericExampleAtM) {
    QrCode record;
    // 0x10 0x20 reads as 0001 (numeric) then 0000001000 (count 8), then the digit groups. After
    // the terminator, 0xEC and 0x11 alternate up to the 16 data codewords of version 1 at M.
    EXPECT_EQ(dataCodewords("01234567", kLevelM, record),
              (std::vector<int>{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
                                0x11, 0xEC, 0x11}));
    EXPECT_TRUE(record.mode.sameAs(kNumericMode));
    EXPECT_EQ(record.version, 1);
}

TEST(DataEncoding, AlphanumericExampleAtM) {
    QrCode record;
    // 0x20 0x29 reads as 0010 (alphanumeric) then 000000101 (count 5) before the character pairs.
    EXPECT_EQ(dataCodewords("AC-42", kLevelM, record),
              (std::vector<int>{0x20, 0x29, 0xCE, 0xE7, 0x21, 0x00, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
                                0x11, 0xEC, 0x11}));
    EXPECT_TRUE(record.mode.sameAs(kAlphanumericMode));
}

TEST(DataEncoding, Utf8TextIsByteModeWithItsByteCountAndNoEci) {
    QrCode record;
    const std::vector<int> codewords = dataCodewords("码", kLevelL, record); // E7 A0 81
    // 0100 (byte mode, no ECI before it), count 00000011, then the three bytes.
    EXPECT_EQ((std::vector<int>{codewords[0], codewords[1], codewords[2], codewords[3], codewords[4]}),
              (std::vector<int>{0x40, 0x3E, 0x7A, 0x08, 0x10}));
    EXPECT_TRUE(record.mode.sameAs(kByteMode));
}

struct ModeCase {
    const char* text;
    const char* mode;
};

class PickMode : public testing::TestWithParam<ModeCase> {};

TEST_P(PickMode, OneModeForTheWholeText) {
    EXPECT_EQ(QrEncoder().pickMode(GetParam().text).name, GetParam().mode);
}

// A lower-case letter forces byte mode and so does empty text. A space keeps digits in
// alphanumeric mode, so "12 " is not numeric.
INSTANTIATE_TEST_SUITE_P(Texts, PickMode,
                         testing::Values(ModeCase{"A1", "字母数字"}, ModeCase{"123", "数字"},
                                         ModeCase{"1a", "字节"}, ModeCase{"", "字节"},
                                         ModeCase{"HTTP://X.CN/$%*+-. :", "字母数字"},
                                         ModeCase{"\xC2\xEB", "字节"}, ModeCase{"12 ", "字母数字"}));

TEST(VersionChoice, ThreeBytesStayFreeForTheHeader) {
    const QrEncoder encoder;
    QrCode record;
    // The 16 bytes plus 3 header bytes fill version 1 at L exactly (19 data codewords). 17 bytes
    // move to version 2, which has 34 data and 10 EC codewords in one block, 44 in total, 25
    // modules wide.
    ASSERT_TRUE(encoder.initSymbol(16, kLevelL, kByteMode, record).has_value());
    EXPECT_EQ(record.version, 1);
    ASSERT_TRUE(encoder.initSymbol(17, kLevelL, kByteMode, record).has_value());
    EXPECT_EQ(record.version, 2);
    EXPECT_EQ(record.totalBytes, 44);
    EXPECT_EQ(record.dataBytes, 34);
    EXPECT_EQ(record.ecBytes, 10);
    EXPECT_EQ(record.rsBlocks, 1);
    EXPECT_EQ(record.matrixWidth, 25);

    // 2954 + 3 exceeds the 2956 data codewords of version 40 at L, so no version fits. The report
    // carries an empty message.
    const auto refused = encoder.initSymbol(2954, kLevelL, kByteMode, record);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().className, "编码类");
    EXPECT_EQ(refused.error().methodName, "初始化二维码");
    EXPECT_EQ(refused.error().message, "");
}

TEST(Terminator, PaddingAndItsChecks) {
    const QrEncoder encoder;
    BitVector bits;
    bits.appendBits(0xABC, 12);
    // 12 bits and 4 bytes of capacity: zeros pad to 16 bits, giving 0xAB 0xC0, and then the pad
    // bytes 0xEC and 0x11 fill the rest.
    ASSERT_TRUE(encoder.terminateData(4, bits).has_value());
    const std::vector<std::uint8_t> store = bits.getBytes();
    EXPECT_EQ((std::vector<int>{store[0], store[1], store[2], store[3]}),
              (std::vector<int>{0xAB, 0xC0, 0xEC, 0x11}));

    BitVector full; // filling capacity after alignment: no terminator room, no pad bytes
    // Seven one-bits in a one-byte capacity: a single zero completes the byte, which gives 0xFE.
    full.appendBits(0x7F, 7);
    ASSERT_TRUE(encoder.terminateData(1, full).has_value());
    EXPECT_EQ(full.size(), 8);
    EXPECT_EQ(full.getBytes()[0], 0xFE);

    BitVector tooLong;
    // 17 bits cannot fit in 2 bytes (16 bits), so terminateData refuses the stream.
    tooLong.appendBits(0, 17);
    const auto refused = encoder.terminateData(2, tooLong);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().methodName, "结束数据位");
    EXPECT_EQ(refused.error().message, "数据无法填充");
}

TEST(CharCount, RefusesACountTooWideForItsField) {
    const QrEncoder encoder;
    BitVector bits;
    // At version 9 the byte-mode count field is 8 bits wide, so 256 does not fit. At version 10
    // the field is 16 bits, and 256 is appended as exactly 16 bits.
    const auto refused = encoder.appendCharCount(256, 9, kByteMode, bits);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().methodName, "追加长度信息");
    EXPECT_EQ(refused.error().message, "要添加信息过多");
    ASSERT_TRUE(encoder.appendCharCount(256, 10, kByteMode, bits).has_value());
    EXPECT_EQ(bits.size(), 16);
}

TEST(Alphanumeric, ANonAlphanumericByteIsRefused) {
    BitVector bits;
    // The space is a valid alphanumeric character, but 'a' is not, so the refusal comes at the
    // fourth byte.
    const auto refused = QrEncoder().appendAlphanumeric("AB a", bits);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().methodName, "追加字母数字字节");
    EXPECT_EQ(refused.error().message, "无效值");
    // ':' is the last of the 45 codes. Values outside the table, including 200 and negative
    // values, give −1.
    EXPECT_EQ(QrEncoder::alphanumericCode(':'), 44);
    EXPECT_EQ(QrEncoder::alphanumericCode('a'), -1);
    EXPECT_EQ(QrEncoder::alphanumericCode(200), -1);
    EXPECT_EQ(QrEncoder::alphanumericCode(-5), -1);
}

TEST(Encode, FillsTheRecordAndTheMatrixOfTheChosenMask) {
    QrCode record;
    // The record is cleared first, so isComplete can only hold if encode filled every part of it.
    record.resetNumbers();
    ASSERT_TRUE(QrEncoder().encode("https://example.com/item?id=1001", kLevelM, record).has_value());
    EXPECT_TRUE(record.isComplete());
    EXPECT_EQ(record.matrixWidth, 17 + 4 * record.version);
    EXPECT_GE(record.maskPattern, 0);
    EXPECT_LE(record.maskPattern, 7);
    EXPECT_EQ(record.matrix.width(), record.matrixWidth);
    // The record's matrix must be fully placed, with each cell 0 or 1.
    for (std::uint8_t cell : record.matrix.data())
        ASSERT_TRUE(cell == 0 || cell == 1);
}

} // namespace
