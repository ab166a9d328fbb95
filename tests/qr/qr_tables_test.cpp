/*
 * Checks the QR tables against known values: per-version, per-level block layouts and codeword
 * totals, version lookup by number and by side length with the error records they return, mode
 * count-field widths and indicators, level format bits and name lookup, and the cell accessors of
 * QrCode and ByteMatrix.
 */
#include "qr/detail/ec_level.h"
#include "qr/detail/qr_code.h"
#include "qr/detail/qr_mode.h"
#include "qr/detail/qr_version.h"

#include <gtest/gtest.h>

namespace {

using namespace qr::detail;

// One expected row of the block table: `level` indexes kLevels, and `first` and `second` are runs
// of blocks, each a block count with the data codewords per block; a `second` written as {} must
// match a second run left at its default, for layouts whose blocks are all one size.
struct LayoutRow {
    int version;
    int level; // 0-3 for L, M, Q, H
    int ecPerBlock;
    BlockRun first;
    BlockRun second;
};

class TellingRows : public testing::TestWithParam<LayoutRow> {};

TEST_P(TellingRows, MatchTheBlockTable) {
    const LayoutRow& row = GetParam();
    const EcLayout layout = QrCode::versionByNumber(row.version).value().layoutFor(kLevels[row.level]);
    EXPECT_EQ(layout.ecPerBlock, row.ecPerBlock);
    EXPECT_EQ(layout.runs[0].count, row.first.count);
    EXPECT_EQ(layout.runs[0].dataCodewords, row.first.dataCodewords);
    EXPECT_EQ(layout.runs[1].count, row.second.count);
    EXPECT_EQ(layout.runs[1].dataCodewords, row.second.dataCodewords);
}

// Version 5 at level Q, for example: 2 blocks of 15 and 2 of 16 data codewords make 62, and four
// blocks of 18 error codewords add 72, for 134 in all, the total the next test expects.
INSTANTIATE_TEST_SUITE_P(
    Versions, TellingRows,
    testing::Values(LayoutRow{1, 0, 7, {1, 19}, {}}, LayoutRow{1, 1, 10, {1, 16}, {}},
                    LayoutRow{1, 2, 13, {1, 13}, {}}, LayoutRow{1, 3, 17, {1, 9}, {}},
                    LayoutRow{5, 0, 26, {1, 108}, {}}, LayoutRow{5, 1, 24, {2, 43}, {}},
                    LayoutRow{5, 2, 18, {2, 15}, {2, 16}}, LayoutRow{5, 3, 22, {2, 11}, {2, 12}},
                    LayoutRow{7, 0, 20, {2, 78}, {}}, LayoutRow{7, 1, 18, {4, 31}, {}},
                    LayoutRow{7, 2, 18, {2, 14}, {4, 15}}, LayoutRow{7, 3, 26, {4, 13}, {1, 14}},
                    LayoutRow{40, 0, 30, {19, 118}, {6, 119}}, LayoutRow{40, 1, 28, {18, 47}, {31, 48}},
                    LayoutRow{40, 2, 30, {34, 24}, {34, 25}}, LayoutRow{40, 3, 30, {20, 15}, {61, 16}}));

// Every level's layout of a version must add up to the same codeword total as the version itself.
TEST(VersionTable, TotalsAgreeForEveryLevel) {
    for (const QrVersion& version : kVersionTable) {
        for (const EcLayout& layout : version.layouts)
            EXPECT_EQ(layout.totalCodewords(), version.totalCodewords);
    }
    // kVersionTable is indexed by version minus one; for version 40 at L, 19 × 118 + 6 × 119 =
    // 2956 data codewords plus 25 blocks × 30 = 750 error codewords gives 3706.
    EXPECT_EQ(kVersionTable[0].totalCodewords, 26);
    EXPECT_EQ(kVersionTable[4].totalCodewords, 134);
    EXPECT_EQ(kVersionTable[6].totalCodewords, 196);
    EXPECT_EQ(kVersionTable[39].totalCodewords, 3706);
}

TEST(VersionLookUps, ByNumberAndByDimension) {
    // The side is 17 + 4 × version modules: 21 is version 1 and 177 is version 40.
    EXPECT_EQ(QrCode::versionByDimension(21).value().number, 1);
    EXPECT_EQ(QrCode::versionByDimension(177).value().number, 40);
    // 22 − 17 = 5 is not a multiple of four, so the side-length check itself refuses it.
    const auto notFourKPlusOne = QrCode::versionByDimension(22);
    ASSERT_FALSE(notFourKPlusOne.has_value());
    EXPECT_EQ(notFourKPlusOne.error().className, "二维码类");
    EXPECT_EQ(notFourKPlusOne.error().methodName, "取版本_通过维长度");
    EXPECT_EQ(notFourKPlusOne.error().message, "维长度不为4的位数加1。当前维数：22");
    // 181 = 17 + 4 × 41 passes the side-length check, so the refusal comes from the by-number
    // lookup, whose method name and message the error carries.
    const auto tooLarge = QrCode::versionByDimension(181);
    ASSERT_FALSE(tooLarge.has_value());
    EXPECT_EQ(tooLarge.error().methodName, "取版本_通过版本号");
    EXPECT_EQ(tooLarge.error().message, "版本号不在0到40之间。当前版本号：41");
    EXPECT_EQ(QrCode::versionByNumber(0).error().message, "版本号不在0到40之间。当前版本号：0");
    EXPECT_FALSE(QrCode::versionByDimension(-3).has_value());
}

TEST(Modes, CountWidthsAndIndicators) {
    // Count-field widths grow with the version: numeric takes 10 bits at version 9, 12 at 10 and
    // 14 at 27, while byte mode takes 8 bits at version 1 and still 16 at 26.
    EXPECT_EQ(kNumericMode.countBits(9), 10);
    EXPECT_EQ(kNumericMode.countBits(10), 12);
    EXPECT_EQ(kAlphanumericMode.countBits(10), 11);
    EXPECT_EQ(kByteMode.countBits(10), 16);
    EXPECT_EQ(kNumericMode.countBits(27), 14);
    EXPECT_EQ(kByteMode.countBits(26), 16);
    EXPECT_EQ(kByteMode.countBits(1), 8);
    // An indicator that names no mode gives back a mode whose indicator is 0 instead of an error.
    EXPECT_TRUE(modeForIndicator(4).sameAs(kByteMode));
    EXPECT_EQ(modeForIndicator(3).indicator, 0);
    EXPECT_EQ(modeForIndicator(3).name, "");
}

TEST(Levels, OrdinalsAndFormatBits) {
    EXPECT_EQ(kLevelL.formatBits, 1);
    EXPECT_EQ(kLevelM.formatBits, 0);
    EXPECT_EQ(kLevelQ.formatBits, 3);
    EXPECT_EQ(kLevelH.formatBits, 2);
    // Lookup by name is case-sensitive: "Q" is found and "q" is not.
    EXPECT_EQ(levelByName("Q")->ordinal, 3);
    EXPECT_FALSE(levelByName("q").has_value());
}

TEST(QrCodeRecord, CompletenessAndModuleAt) {
    QrCode code;
    // A fresh record and one after resetNumbers both still report themselves incomplete.
    EXPECT_FALSE(code.isComplete());
    code.resetNumbers();
    EXPECT_FALSE(code.isComplete());
    code.matrix.init(21, 21);
    // Filling with 255, which moduleAt does not accept as a module, makes it report the cell's
    // value in its error; 441 is 21 × 21 cells.
    code.matrix.fillCells(255);
    EXPECT_EQ(code.matrix.data().size(), 441u);
    const auto bad = code.moduleAt(3, 4);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().className, "二维码类");
    EXPECT_EQ(bad.error().methodName, "矩阵取值");
    EXPECT_EQ(bad.error().message, "值异常，当前值为：255");
    // A cell set to 1 reads back as 1, and an index of 21 lies one past the last of the 21 cells
    // in that direction.
    code.matrix.set(3, 4, 1);
    EXPECT_EQ(code.moduleAt(3, 4).value(), 1);
    EXPECT_FALSE(code.moduleAt(21, 0).has_value());
    EXPECT_FALSE(QrCode::maskInRange(8));
    EXPECT_TRUE(QrCode::maskInRange(0));
}

TEST(ByteMatrixCells, SetCellsCopiesIntoTheTopLeftAndRefusesAnEmptyArray) {
    // Three columns by two rows, as the rows getCells returns show.
    ByteMatrix matrix(3, 2);
    EXPECT_EQ(matrix.setCells({}).error().message, "不是矩阵");
    EXPECT_EQ(matrix.setCells({{}}).error().methodName, "置字节矩阵");
    // A smaller array fills the top-left corner and the remaining cells stay zero.
    ASSERT_TRUE(matrix.setCells({{7, 8}}).has_value());
    EXPECT_EQ(matrix.getCells(), (std::vector<std::vector<std::uint8_t>>{{7, 8, 0}, {0, 0, 0}}));
    ASSERT_TRUE(matrix.setCells({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}}).has_value()); // cut to the matrix
    EXPECT_EQ(matrix.getCells(), (std::vector<std::vector<std::uint8_t>>{{1, 1, 1}, {2, 2, 2}}));
}

} // namespace
