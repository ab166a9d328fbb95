/*
 * Checks the arithmetic behind error correction: the QR field GF(256) with its exponent and log
 * tables, GFP values built from coefficient lists with GFPP::divide, the Reed–Solomon encoder that
 * writes EC codewords, and the encoder's split of a symbol's bytes into blocks and their
 * interleaving. Faults are checked as error values carrying class, method and message text.
 * Several tests check one routine against another, such as the encoder's EC output against
 * explicit polynomial division.
 */
#include "qr/detail/gf256.h"
#include "qr/detail/qr_encoder.h"
#include "qr/detail/reed_solomon_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace qr::detail;

TEST(GF256, TablesOfTheQrField) {
    const GF256& field = qrField();
    // exp(8) is 2 to the eighth reduced by the field polynomial 285, so 256 xor 285 = 29; exp(255)
    // is 1 because the nonzero elements form a cycle of 255.
    EXPECT_EQ(field.exp(8), 29);
    EXPECT_EQ(field.exp(255), 1);
    EXPECT_EQ(field.log(2).value(), 1);
    EXPECT_EQ(field.multiply(0, 77), 0);
    EXPECT_EQ(field.identity(), "GF256:285");
    // Every nonzero element must have an inverse and must round-trip through log and exp.
    for (int a = 1; a < 256; ++a) {
        ASSERT_EQ(field.multiply(a, field.inverse(a).value()), 1) << a;
        ASSERT_EQ(field.exp(field.log(a).value()), a) << a;
    }
    // Zero has no log and no inverse; both faults carry the same text in all three fields.
    for (const auto& result : {field.log(0), field.inverse(0)}) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().className, "无");
        EXPECT_EQ(result.error().methodName, "无");
        EXPECT_EQ(result.error().message, "无");
    }
}

TEST(GFP, ConstructionDropsLeadingZeros) {
    const GF256& field = qrField();
    // Leading zero coefficients are dropped, an all-zero list becomes the single coefficient 0,
    // and an empty list is refused.
    EXPECT_EQ(GFP::make(field, {0, 0, 5}).value().coefficients(), std::vector<int>{5});
    EXPECT_EQ(GFP::make(field, {0, 0, 0}).value().coefficients(), std::vector<int>{0});
    EXPECT_TRUE(GFP::make(field, {0, 0, 0}).value().isZero());
    EXPECT_FALSE(GFP::make(field, {}).has_value());
}

TEST(GFP, FaultsOfThePolynomialOperations) {
    const GF256& field = qrField();
    // A field built from 301 has a different identity from the QR field, so mixing polynomials of
    // the two fails in each operation below.
    const GF256 other(301);
    const GFP p = GFP::make(field, {1, 2}).value();
    const GFP q = GFP::make(other, {1, 2}).value();
    EXPECT_EQ(p.addOrSubtract(q).error().message, "GF256信息不相同");
    EXPECT_EQ(p.multiply(q).error().methodName, "加或减");
    EXPECT_EQ(p.timesMonomial(-1, 1).error().message, "维度小于0");
    // A negative degree is refused by both timesMonomial and makeMonomial.
    EXPECT_EQ(GFP::makeMonomial(field, -1, 1).error().message, "度小于0");
    EXPECT_EQ(GFPP::divide(p, q).error().message, "GF256不同");
    EXPECT_EQ(GFPP::divide(p, GFP::zero(field)).error().message, "除数为0");
    // ReedSolomonEncoder::make refuses a field whose identity differs from the QR field's.
    EXPECT_EQ(ReedSolomonEncoder::make(other).error().message, "GF标识不相同");
}

TEST(GFP, DivisionGivesQuotientTimesDivisorPlusRemainder) {
    const GF256& field = qrField();
    std::mt19937 generator(3);
    for (int round = 0; round < 50; ++round) {
        // Dividends have 1 to 20 coefficients and divisors 1 to 8; forcing the divisor's leading
        // coefficient into 1–255 keeps its degree at its length minus one and keeps it from being
        // zero.
        std::vector<int> a(1 + generator() % 20), b(1 + generator() % 8);
        for (int& c : a)
            c = static_cast<int>(generator() % 256);
        for (int& c : b)
            c = static_cast<int>(generator() % 256);
        b.front() = 1 + static_cast<int>(generator() % 255);
        const GFP dividend = GFP::make(field, a).value();
        const GFP divisor = GFP::make(field, b).value();
        const auto [quotient, remainder] = GFPP::divide(dividend, divisor).value();
        // The remainder is zero or of lower degree than the divisor, and quotient times divisor
        // plus remainder gives back the dividend; in this field adding and subtracting are the
        // same xor.
        EXPECT_TRUE(remainder.isZero() || remainder.degree() < divisor.degree());
        const GFP back = quotient.multiply(divisor).value().addOrSubtract(remainder).value();
        EXPECT_EQ(back.coefficients(), dividend.coefficients());
    }
}

TEST(ReedSolomonEncoder, GeneratorOfDegreeSeven) {
    ReedSolomonEncoder encoder = ReedSolomonEncoder::make(qrField()).value();
    // The product of the seven factors x minus a power of 2, from 2^0 to 2^6, expanded; degree 0
    // is the constant 1.
    EXPECT_EQ(encoder.generatorOfDegree(7).coefficients(),
              (std::vector<int>{1, 127, 122, 154, 164, 11, 68, 117}));
    EXPECT_EQ(encoder.generatorOfDegree(0).coefficients(), std::vector<int>{1});
}

TEST(ReedSolomonEncoder, EcCodewordsOfTheVersion1MExample) {
    // Sixteen data codewords of a version 1 symbol at level M, ending in alternating 0xEC and 0x11
    // pad bytes; the ten zeros added by resize are the slots encode writes the EC codewords into.
    std::vector<int> codewords{0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                               0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    codewords.resize(26, 0);
    ReedSolomonEncoder encoder = ReedSolomonEncoder::make(qrField()).value();
    ASSERT_TRUE(encoder.encode(codewords, 10).has_value());
    EXPECT_EQ(std::vector<int>(codewords.begin() + 16, codewords.end()),
              (std::vector<int>{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}));
}

TEST(ReedSolomonEncoder, TheShiftRegisterGivesThePolynomialRemainderRightAligned) {
    const GF256& field = qrField();
    ReedSolomonEncoder encoder = ReedSolomonEncoder::make(field).value();
    std::mt19937 generator(11);
    for (int round = 0; round < 100; ++round) {
        const int dataCount = 1 + static_cast<int>(generator() % 40);
        const int ecCount = 1 + static_cast<int>(generator() % 40);
        // Between 1 and 40 data codewords are followed by between 1 and 40 zeroed EC slots.
        std::vector<int> codewords(static_cast<std::size_t>(dataCount + ecCount), 0);
        for (int i = 0; i < dataCount; ++i)
            codewords[i] = static_cast<int>(generator() % 256);
        // Leading zero data bytes make short remainders more likely than random ones would.
        if (round % 4 == 0)
            codewords[0] = 0;
        // The reference result is the data polynomial times x^ecCount divided by the generator of
        // degree ecCount; the remainder's coefficients are the EC codewords.
        const GFP info = GFP::make(field, {codewords.begin(), codewords.begin() + dataCount}).value();
        const GFP remainder =
            GFPP::divide(info.timesMonomial(ecCount, 1).value(), encoder.generatorOfDegree(ecCount))
                .value()
                .remainder;
        // A remainder whose leading coefficients are zero is shorter than ecCount, so it is copied
        // to the end of a zero-filled vector; a zero remainder leaves all zeros.
        std::vector<int> expected(static_cast<std::size_t>(ecCount), 0);
        if (!remainder.isZero()) {
            std::copy(remainder.coefficients().begin(), remainder.coefficients().end(),
                      expected.end() - static_cast<std::ptrdiff_t>(remainder.coefficients().size()));
        }
        ASSERT_TRUE(encoder.encode(codewords, ecCount).has_value());
        EXPECT_EQ(std::vector<int>(codewords.begin() + dataCount, codewords.end()), expected);
    }
}

TEST(ReedSolomonEncoder, RefusesNoEcCodewordsAndNoData) {
    ReedSolomonEncoder encoder = ReedSolomonEncoder::make(qrField()).value();
    std::vector<int> codewords(5, 1);
    // An EC count of 0 is refused, and an EC count of 5 on five codewords leaves no data bytes.
    EXPECT_EQ(encoder.encode(codewords, 0).error().message, "没有容错字节");
    EXPECT_EQ(encoder.encode(codewords, 5).error().message, "未提供数据字节");
    EXPECT_EQ(encoder.encode(codewords, 5).error().className, "RS编码器类");
    EXPECT_EQ(encoder.encode(codewords, 5).error().methodName, "编码");
}

TEST(Blocks, SizesFollowFromTheThreeTotals) {
    const QrEncoder encoder;
    // 134 bytes over 4 blocks are 33 with 2 left over, so blocks 2 and 3 hold 34; 62 data bytes
    // are 15 with 2 over, giving 15, 15, 16 and 16, and 18 EC bytes in every block.
    for (const auto& [block, data, ec] : {std::tuple{0, 15, 18}, {1, 15, 18}, {2, 16, 18}, {3, 16, 18}}) {
        const auto counts = encoder.blockByteCounts(134, 62, 4, block).value();
        EXPECT_EQ(counts.dataBytes, data) << block;
        EXPECT_EQ(counts.ecBytes, ec) << block;
    }
    // Block ids run from 0 to 3, so 4 is refused.
    const auto refused = encoder.blockByteCounts(134, 62, 4, 4);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().className, "编码类");
    EXPECT_EQ(refused.error().methodName, "根据块ID取数据字节数和容错字节数");
    EXPECT_EQ(refused.error().message, "无效值");
}

TEST(Blocks, InterleavingTakesTheIthByteOfEveryBlockInTurn) {
    const QrEncoder encoder;
    BitVector data;
    // Data byte i holds the value i, so each output byte names its position in the data.
    for (int i = 0; i < 62; ++i)
        data.appendBits(static_cast<std::uint32_t>(i), 8);
    BitVector result;
    ASSERT_TRUE(encoder.interleaveEcBytes(data, 134, 62, 4, result).has_value());
    ASSERT_EQ(result.sizeInBytes(), 134);
    const std::vector<std::uint8_t> out = result.getBytes();
    // Blocks hold data bytes 0-14, 15-29, 30-45 and 46-61.
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3], out[4]}),
              (std::vector<int>{0, 15, 30, 46, 1}));
    // Round 14 takes the fifteenth byte of every block, 14, 29, 44 and 60 at positions 56–59;
    // round 15 exists only in the two 16-byte blocks, giving 45 and 61.
    EXPECT_EQ((std::vector<int>{out[56], out[57], out[58], out[59], out[60], out[61]}),
              (std::vector<int>{14, 29, 44, 60, 45, 61}));
    // Then EC byte 1 of each block: the first EC byte of block 0 comes right after the data.
    const ByteList firstBlock{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
    // The expected byte comes from ecBytesForBlock over block 0's fifteen data bytes with 18 EC
    // bytes.
    EXPECT_EQ(out[62], encoder.ecBytesForBlock(firstBlock, 18).value().at(1));

    BitVector wrongSize;
    wrongSize.appendBits(1, 8);
    // One byte of bits against a stated 62 data bytes is refused.
    EXPECT_EQ(encoder.interleaveEcBytes(wrongSize, 134, 62, 4, result).error().message,
              "位数和数据字节数不匹配");
}

} // namespace
