// The mask choice on bit rows against the straightforward path: every candidate built module by module
// with MatrixBuilder and scored with MaskHelper, on symbols of many sizes and levels, with every way of
// counting bits this processor has.
#include "qr/detail/mask_helper.h"
#include "qr/detail/matrix_builder.h"
#include "qr/detail/placed_symbol.h"
#include "qr/detail/qr_encoder.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qr::detail;

// One symbol to encode. name becomes the gtest case name, and version is the version the encoder
// must choose for text at level.
struct SymbolCase {
    const char* name;
    std::string text;
    EcLevel level;
    int version; // the version the text takes
};

// Random bytes, a lower-case letter first (byte mode), as many as `version` holds at `level`.
std::string fillingText(int version, const EcLevel& level, unsigned seed) {
    std::mt19937 generator(seed);
    // The length is dataCodewords − 3, leaving three bytes for mode indicator, byte count and
    // terminator. The text then fills the chosen version exactly and cannot spill into the next
    // one.
    std::string text(
        static_cast<std::size_t>(kVersionTable[version - 1].layoutFor(level).dataCodewords() - 3), 'a');
    // The loop starts at 1 so that the 'a' in text[0] survives. The later bytes may be any value
    // 0–255, including 0 and bytes that are not valid UTF-8.
    for (std::size_t i = 1; i < text.size(); ++i)
        text[i] = static_cast<char>(generator() & 0xFF);
    return text;
}

SymbolCase filling(const char* name, int version, const EcLevel& level) {
    // The seed mixes version and level, so the two version 40 rows, at L and H, get different
    // texts.
    return {name, fillingText(version, level, static_cast<unsigned>(version * 4 + level.ordinal)), level,
            version};
}

// The interleaved codewords encode places, and the record's version.
std::vector<std::uint8_t> codewordsOf(const SymbolCase& row, QrCode& record) {
    const QrEncoder encoder;
    CodewordWriter writer;
    EXPECT_TRUE(encoder.encodeData(row.text, row.level, record, writer));
    std::vector<std::uint8_t> codewords(static_cast<std::size_t>(record.totalBytes));
    // The data bytes and their error correction bytes are interleaved into totalBytes codewords,
    // which is the order the symbol places them in.
    EXPECT_TRUE(encoder.interleaveEcBytes(writer.bytes(), record.totalBytes, record.dataBytes,
                                          record.rsBlocks, codewords));
    return codewords;
}

class MaskChoice : public testing::TestWithParam<SymbolCase> {};

TEST_P(MaskChoice, EveryMaskScoresAsTheStraightforwardScorerAndTheLowestWins) {
    const SymbolCase& row = GetParam();
    QrCode record;
    const std::vector<std::uint8_t> codewords = codewordsOf(row, record);
    ASSERT_EQ(record.version, row.version);
    BitVector stream;
    for (const std::uint8_t codeword : codewords)
        stream.appendBits(codeword, 8);

    // The straightforward path: each candidate built whole, each rule on its cells.
    std::vector<ByteMatrix> built;
    std::vector<Penalties> expected;
    for (int mask = 0; mask < 8; ++mask) {
        ByteMatrix matrix;
        // This is the reference path: a whole matrix per mask, with each penalty rule scored on
        // its own so that a mismatch points at one rule.
        ASSERT_TRUE(MatrixBuilder().buildSymbol(stream, row.level, row.version, mask, matrix));
        expected.push_back({MaskHelper::penaltyRuns(matrix), MaskHelper::penaltyBlocks(matrix),
                            MaskHelper::penaltyFinderLike(matrix), MaskHelper::penaltyBalance(matrix)});
        built.push_back(std::move(matrix));
    }
    int lowest = INT_MAX;
    int expectedMask = -1;
    // The strict < picks the lowest-numbered mask on a tie, which chooseMask must match.
    for (int mask = 0; mask < 8; ++mask) {
        if (expected[static_cast<std::size_t>(mask)].total() < lowest) {
            lowest = expected[static_cast<std::size_t>(mask)].total();
            expectedMask = mask;
        }
    }

    PlacedSymbol placed;
    // The codewords are placed once, as 8 × totalBytes bits, and every mask is then scored from
    // this placement.
    ASSERT_TRUE(PlacedSymbol::place(codewords, 8 * record.totalBytes, row.version, placed));
    // Every bit-counting method available on this processor must give the same four penalties and
    // the same choice.
    for (const BitCounting counting : availableBitCountings()) {
        SCOPED_TRACE(testing::Message() << "counting " << static_cast<int>(counting));
        const auto penalties = scoreMasks(placed, row.level, counting);
        ASSERT_TRUE(penalties);
        for (int mask = 0; mask < 8; ++mask) {
            const Penalties& got = (*penalties)[static_cast<std::size_t>(mask)];
            const Penalties& want = expected[static_cast<std::size_t>(mask)];
            EXPECT_EQ(got.runs, want.runs) << "mask " << mask;
            EXPECT_EQ(got.blocks, want.blocks) << "mask " << mask;
            EXPECT_EQ(got.finderLike, want.finderLike) << "mask " << mask;
            EXPECT_EQ(got.balance, want.balance) << "mask " << mask;
        }
        ByteMatrix chosen;
        // This chooseMask overload takes the codewords rather than a BitVector and must still
        // return a full matrix.
        const auto mask = QrEncoder().chooseMask(codewords, 8 * record.totalBytes, row.level, row.version,
                                                 chosen, counting);
        ASSERT_TRUE(mask);
        EXPECT_EQ(*mask, expectedMask);
        // The fast path must produce a matrix identical to buildSymbol's for the winning mask, not
        // just the same mask number.
        EXPECT_EQ(chosen, built[static_cast<std::size_t>(expectedMask)]); // module for module
    }
}

// The cases span versions 1 to 40, all four levels and numeric, alphanumeric and byte modes.
// Version 8 and up carry version information. The filling rows name their module width and how
// many words a row takes.
INSTANTIATE_TEST_SUITE_P(
    Symbols, MaskChoice,
    testing::Values(
        SymbolCase{"NumericVersion1", "01234567", kLevelM, 1},
        SymbolCase{"Alphanumeric", "HTTP://EXAMPLE.COM/$%*+-./: AC-42", kLevelQ, 3},
        SymbolCase{"ChineseUtf8AtH", "码上扫一扫：淘宝好物，限时优惠！", kLevelH, 6},
        SymbolCase{
            "ChannelLinkWithVersionInformation",
            "https://market.m.taobao.com/app/detail-project/minidetail/pages/index?wx_navbar_hidden=true"
            "&wh_weex=true&useTpp=true&scm=1007.10088.194999.0&spm=a2141.1.guessitemtab_1.5&itemId="
            "652390117843",
            kLevelL, 8},
        filling("OneWordARow61Modules", 11, kLevelQ), filling("TwoWordsARow65Modules", 12, kLevelL),
        filling("TwoWords125Modules", 27, kLevelH), filling("ThreeWordsARow129Modules", 28, kLevelM),
        filling("Version40AtL", 40, kLevelL), filling("Version40AtH", 40, kLevelH)),
    [](const testing::TestParamInfo<SymbolCase>& info) { return std::string(info.param.name); });

TEST(PlacedSymbol, AStreamLongerThanTheDataModulesIsRefusedAsInsertDataBitsRefusesIt) {
    PlacedSymbol placed;
    // 27 bytes are 216 bits against 208 data modules. The refusal must carry the same class,
    // method and message as MatrixBuilder's.
    const std::vector<std::uint8_t> stream(27, 0xA5); // version 1 has 208 data modules
    const auto refused = PlacedSymbol::place(stream, 216, 1, placed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().className, "矩阵应用类");
    EXPECT_EQ(refused.error().methodName, "插入数据信息位");
    EXPECT_EQ(refused.error().message, "数据位未被全部填充，n：208；位向量大小：216");
}

} // namespace
