/*
 * Tests for MatrixBuilder, which writes a QR symbol into a ByteMatrix addressed as get(x, y).
 * After resetToEmpty, cells read 255 until something is placed, and a finished symbol holds only 0
 * and 1. Two helpers build a whole symbol from a seeded pseudo-random codeword stream and render
 * the 15 format bits as a digit string. The tests cover function patterns, version and format
 * information placement, the fact that a different mask leaves function cells alone, and the
 * zero-filled remainder cells. They also cover the error reports for overflowing streams and
 * occupied cells, the BCH helpers, and agreement between QrEncoder::chooseMask and scoring all
 * eight masks by hand.
 */
#include "qr/detail/mask_helper.h"
#include "qr/detail/matrix_builder.h"
#include "qr/detail/qr_encoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

namespace {

using namespace qr::detail;

// The seeded std::mt19937 makes the stream repeatable for a given (codewords, seed). Each codeword
// is the low 8 bits of one draw, so the stream is 8 × codewords bits long.
BitVector randomStream(int codewords, unsigned seed) {
    std::mt19937 generator(seed);
    BitVector bits;
    for (int i = 0; i < codewords; ++i)
        bits.appendBits(generator() & 0xFF, 8);
    return bits;
}

// The side is 17 + 4 × version, for example 21 at version 1 and 45 at version 7. The stream is
// exactly totalCodewords long for that version, so it fills the data region. The matrix is
// returned even on failure so that the caller's own checks still run.
ByteMatrix built(int version, int mask, const EcLevel& level = kLevelM, unsigned seed = 1) {
    ByteMatrix matrix(17 + 4 * version, 17 + 4 * version);
    const auto status = MatrixBuilder().buildSymbol(
        randomStream(kVersionTable[version - 1].totalCodewords, seed), level, version, mask, matrix);
    // The ternary avoids calling error() on a status that holds a value.
    EXPECT_TRUE(status.has_value()) << (status.has_value() ? "" : status.error().message);
    return matrix;
}

// Character i of the result is bit i of the vector, so the string is in BitVector index order
// rather than placement order.
std::string formatWord(const EcLevel& level, int mask) {
    BitVector bits;
    EXPECT_TRUE(MatrixBuilder().formatInfoBits(level, mask, bits).has_value());
    std::string word;
    for (int i = 0; i < bits.size(); ++i)
        word += static_cast<char>('0' + bits.at(i).value());
    return word;
}

TEST(MatrixBuilder, Version1HasTimingPatternsTheDarkModuleAndNoEmptyCell) {
    const ByteMatrix matrix = built(1, 3);
    // No cell may still read 255 or any other value, so buildSymbol must have reached every
    // module.
    for (std::uint8_t cell : matrix.data())
        ASSERT_TRUE(cell == 0 || cell == 1);
    // The dark module sits at x = 8, y = 4 × version + 9, which is (8, 13) for version 1.
    EXPECT_EQ(matrix.get(8, 13), 1);
    // The timing row y = 6 and column x = 6 run between the finders from 8 to 12. (i + 1) % 2
    // expects dark at the even indices 8, 10 and 12.
    for (int i = 8; i <= 12; ++i) {
        EXPECT_EQ(matrix.get(i, 6), (i + 1) % 2) << i;
        EXPECT_EQ(matrix.get(6, i), (i + 1) % 2) << i;
    }
    // Finder corners and separators.
    EXPECT_EQ(matrix.get(0, 0), 1);
    // 20 is n − 1 for n = 21, the outer corner of the top-right and bottom-left finders.
    EXPECT_EQ(matrix.get(20, 0), 1);
    EXPECT_EQ(matrix.get(0, 20), 1);
    EXPECT_EQ(matrix.get(7, 7), 0);
    // 13 = n − 8 is the separator's inner corner beside the top-right finder; the next line checks
    // its bottom-left mirror.
    EXPECT_EQ(matrix.get(13, 7), 0);
    EXPECT_EQ(matrix.get(7, 13), 0);
}

TEST(MatrixBuilder, Version2HasOneAlignmentPatternAt18_18) {
    ByteMatrix matrix(25, 25);
    // resetToEmpty is required because the insert methods refuse occupied cells, and a fresh
    // ByteMatrix is all 0 (see the light matrix below).
    MatrixBuilder::resetToEmpty(matrix);
    ASSERT_TRUE(MatrixBuilder().insertFunctionPatterns(2, matrix).has_value());
    // The pattern is 5 × 5 around (18, 18): a dark centre, a light ring at distance 1 (17, 18) and
    // a dark ring at distance 2, whose corners are (16, 16) and (20, 20).
    EXPECT_EQ(matrix.get(18, 18), 1);
    EXPECT_EQ(matrix.get(17, 18), 0);
    EXPECT_EQ(matrix.get(16, 16), 1);
    EXPECT_EQ(matrix.get(20, 20), 1);
    EXPECT_EQ(matrix.get(15, 18), 255); // outside the pattern nothing is placed yet
    EXPECT_EQ(matrix.get(4, 16), 255);  // no pattern around (6, 18): its centre lies in a finder pattern
    EXPECT_EQ(matrix.get(16, 4), 255);
}

TEST(MatrixBuilder, Version7CarriesItsVersionInformationInBothBlocks) {
    BitVector bits;
    ASSERT_TRUE(MatrixBuilder().versionInfoBits(7, bits).has_value());
    // The 18 bits are 7 << 12 | 0xC94 = 0x7C94. The first six bits, 000111, are the version, and
    // the last twelve are the BCH remainder checked in BchRemainderAndBitLength.
    EXPECT_EQ(bits.toString(), "0,0,0,1,1,1,1,1,0,0,1,0,0,1,0,1,0,0");
    const ByteMatrix matrix = built(7, 0);
    const int n = 45;
    // Bit 17, the last in the vector, lands at x = 0, y = n − 11 = 34 in the bottom-left block,
    // and at the transposed cell in the top-right block.
    EXPECT_EQ(matrix.get(0, n - 11), bits.at(17).value());
    EXPECT_EQ(matrix.get(n - 11, 0), bits.at(17).value());
    EXPECT_EQ(matrix.get(5, n - 9), bits.at(0).value());
    EXPECT_EQ(matrix.get(n - 9, 5), bits.at(0).value());
    // The loop covers the 6 × 3 block. Cell (i, n − 11 + j) takes bit 17 − (3i + j), so i = 5, j =
    // 2 gives bit 0 at (5, 36), matching the check above.
    int k = 17;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 3; ++j, --k) {
            EXPECT_EQ(matrix.get(i, n - 11 + j), bits.at(k).value());
            EXPECT_EQ(matrix.get(n - 11 + j, i), bits.at(k).value());
        }
    }
}

TEST(MatrixBuilder, FormatInformationWordsAndPlacement) {
    EXPECT_EQ(formatWord(kLevelM, 0), "101010000010010");
    EXPECT_EQ(formatWord(kLevelL, 0), "111011111000100");
    BitVector refusedBits;
    // Masks run 0 to 7, so 8 must be refused without filling bits.
    const auto refused = MatrixBuilder().formatInfoBits(kLevelL, 8, refusedBits);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().methodName, "标记类型信息位");
    EXPECT_EQ(refused.error().message, "掩图无效");

    const ByteMatrix matrix = built(1, 0, kLevelL);
    const std::string word = formatWord(kLevelL, 0);
    const int n = 21;
    for (int i = 0; i < 15; ++i) {
        // Placement position i takes the string read from its end: i = 0 takes word[14], bit 14 of
        // the vector.
        const int bit = word[14 - i] - '0';
        const auto [x, y] = MatrixBuilder::kFormatInfoCoordinates[i];
        EXPECT_EQ(matrix.get(x, y), bit) << i;
        // The second copy runs along row 8 for i < 8, from x = 20 leftwards. For i ≥ 8 it runs
        // down column 8 from y = n − 7 = 14 to 20, just below the dark module at (8, 13).
        if (i < 8) {
            EXPECT_EQ(matrix.get(n - 1 - i, 8), bit) << i;
        } else {
            EXPECT_EQ(matrix.get(8, n - 7 + (i - 8)), bit) << i;
        }
    }
}

TEST(MatrixBuilder, AnotherMaskChangesOnlyDataAndFormatCells) {
    const int version = 8;
    const int n = 17 + 4 * version;
    // functionOnly holds function patterns and version information but no format information or
    // data. The format and data cells stay 255 and are left out of the comparison.
    ByteMatrix functionOnly(n, n);
    MatrixBuilder::resetToEmpty(functionOnly);
    ASSERT_TRUE(MatrixBuilder().insertFunctionPatterns(version, functionOnly).has_value());
    ASSERT_TRUE(MatrixBuilder().insertVersionInfo(version, functionOnly).has_value());
    const ByteMatrix first = built(version, 2);
    const ByteMatrix second = built(version, 5);
    int changedFunctionCells = 0;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Only cells that functionOnly had already filled are compared between the two masks.
            if (functionOnly.get(x, y) != 255 && first.get(x, y) != second.get(x, y))
                ++changedFunctionCells;
        }
    }
    EXPECT_EQ(changedFunctionCells, 0);
    // Masks 2 and 5 must differ somewhere, or a zero count of changed function cells would prove
    // nothing.
    EXPECT_NE(first, second);
}

// remainderBits is how many data cells are left over after 8 × totalCodewords bits have been
// placed.
struct RemainderCase {
    int version;
    int remainderBits;
};

class LeftOverCells : public testing::TestWithParam<RemainderCase> {};

TEST_P(LeftOverCells, GetZeroBeforeMasking) {
    // A stream of one bits leaves 0 exactly in the cells past its end.
    const auto [version, remainderBits] = GetParam();
    const int n = 17 + 4 * version;
    ByteMatrix matrix(n, n);
    MatrixBuilder::resetToEmpty(matrix);
    const MatrixBuilder builder;
    ASSERT_TRUE(builder.insertFunctionPatterns(version, matrix).has_value());
    // Format information is inserted so that its cells are no longer 255 and cannot be counted as
    // leftover data cells.
    ASSERT_TRUE(builder.insertFormatInfo(kLevelM, 1, matrix).has_value());
    ASSERT_TRUE(builder.insertVersionInfo(version, matrix).has_value());
    // The copy marks the data region: every cell that is still 255 here is a data cell.
    const ByteMatrix before = matrix;
    BitVector ones;
    for (int i = 0; i < kVersionTable[version - 1].totalCodewords; ++i)
        ones.appendBits(0xFF, 8);
    // Mask −1 is passed so that the ones are placed unflipped. The count below matches
    // remainderBits only if no data cell was turned to 0.
    ASSERT_TRUE(builder.insertDataBits(ones, -1, matrix).has_value());
    int zeros = 0;
    for (std::size_t i = 0; i < matrix.data().size(); ++i) {
        // The stream is all ones, so a data cell reading 0 can only lie past the stream's end.
        if (before.data()[i] == 255 && matrix.data()[i] == 0)
            ++zeros;
    }
    EXPECT_EQ(zeros, remainderBits);
}

// Versions 2 and 6 leave 7 cells, 14 and 28 leave 3, 21 leaves 4, and versions 1, 7, 35 and 40
// leave none.
INSTANTIATE_TEST_SUITE_P(Versions, LeftOverCells,
                         testing::Values(RemainderCase{1, 0}, RemainderCase{2, 7}, RemainderCase{6, 7},
                                         RemainderCase{7, 0}, RemainderCase{14, 3}, RemainderCase{21, 4},
                                         RemainderCase{28, 3}, RemainderCase{35, 0}, RemainderCase{40, 0}));

TEST(MatrixBuilder, AStreamLongerThanTheDataCellsIsReported) {
    ByteMatrix matrix(21, 21);
    // Version 1 has 208 data cells (26 codewords), but 27 codewords make 216 bits, so placement
    // must fail rather than drop bits.
    const auto refused = MatrixBuilder().buildSymbol(randomStream(27, 2), kLevelL, 1, 0, matrix);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().className, "矩阵应用类");
    EXPECT_EQ(refused.error().methodName, "插入数据信息位");
    EXPECT_EQ(refused.error().message, "数据位未被全部填充，n：208；位向量大小：216");
}

TEST(MatrixBuilder, PlacingOverAnOccupiedCellIsReported) {
    ByteMatrix matrix(21, 21);
    MatrixBuilder::resetToEmpty(matrix);
    const MatrixBuilder builder;
    ASSERT_TRUE(builder.insertFinderPattern(0, 0, matrix).has_value());
    // The second finder at (0, 0) meets the cells the first one filled, and its message names the
    // occupied cell it reports.
    const auto finder = builder.insertFinderPattern(0, 0, matrix);
    EXPECT_EQ(finder.error().message, "方位检测标识异常，当前位置有空值。当前行索引：1；列索引：1");
    const auto separator = builder.insertHorizontalSeparator(0, 6, matrix);
    EXPECT_EQ(separator.error().methodName, "插入水平分割图");
    EXPECT_EQ(separator.error().message, "矩阵当前操作位数据不为空。i：1；x：0；y：6");
    const auto vertical = builder.insertVerticalSeparator(6, 0, matrix);
    EXPECT_EQ(vertical.error().message, "矩阵当前操作位数据不为空。i：1；x：6；y：0");
    // The dark module's cell holds 0, not 255, so insertDarkModule refuses it instead of
    // overwriting it.
    ByteMatrix light(21, 21); // all 0: the dark module's place holds a light module
    EXPECT_EQ(builder.insertDarkModule(light).error().message, "空值");
    EXPECT_EQ(builder.insertAlignmentPattern(0, 0, matrix).error().message, "值为空");
    // Cells holding 7 are neither empty nor a module value, and the timing pattern insert refuses
    // them.
    ByteMatrix odd(21, 21);
    odd.fillCells(7);
    EXPECT_EQ(builder.insertTimingPatterns(odd).error().methodName, "插入定位基线");
}

TEST(MatrixBuilder, BchRemainderAndBitLength) {
    // bitLength counts the bits up to the highest set one: 0x537 is 10100110111, which is 11 bits,
    // and zero has none.
    EXPECT_EQ(MatrixBuilder::bitLength(0), 0);
    EXPECT_EQ(MatrixBuilder::bitLength(0x537), 11);
    EXPECT_EQ(MatrixBuilder::bitLength(0xFFFFFFFFu), 32);
    // 7 shifted left by 12 and reduced by the 13-bit generator 0x1F25 leaves 0xC94, the tail of
    // the version word checked above.
    EXPECT_EQ(MatrixBuilder::bchRemainder(7, 0x1F25), 0xC94u);
    // Level L, mask 0 is the 5-bit value 8, and 8 << 10 reduced by 0x537 leaves 0x3D6. 0x23D6 XOR
    // 0x5412 is 0x77C4 = 111011111000100, the level L word in the format test.
    EXPECT_EQ(MatrixBuilder::bchRemainder(8, 0x537), 0x3D6u); // level L, mask 0, before its mask
}

class ChooseMask : public testing::TestWithParam<int> {};

TEST_P(ChooseMask, LeavesTheMatrixBuildSymbolMakesWithTheLowestScoringMask) {
    const int version = GetParam();
    const BitVector stream =
        randomStream(kVersionTable[version - 1].totalCodewords, static_cast<unsigned>(version));
    const QrEncoder encoder;
    ByteMatrix chosen;
    // chooseMask returns the mask number and leaves the matrix built with that mask in chosen.
    const int mask = encoder.chooseMask(stream, kLevelQ, version, chosen).value();

    int lowest = INT_MAX;
    int expected = -1;
    for (int candidate = 0; candidate < 8; ++candidate) {
        ByteMatrix matrix(17 + 4 * version, 17 + 4 * version);
        ASSERT_TRUE(MatrixBuilder().buildSymbol(stream, kLevelQ, version, candidate, matrix).has_value());
        const int penalty = QrEncoder::maskPenalty(matrix);
        // The strict < keeps the lowest-numbered mask when two penalties tie.
        if (penalty < lowest) {
            lowest = penalty;
            expected = candidate;
        }
        if (candidate == mask) {
            // The matrix chooseMask hands back must match buildSymbol's output for the same mask,
            // module for module.
            EXPECT_EQ(chosen, matrix);
        }
    }
    EXPECT_EQ(mask, expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, ChooseMask, testing::Values(1, 2, 6, 7, 14, 21, 27, 33, 40));

} // namespace
