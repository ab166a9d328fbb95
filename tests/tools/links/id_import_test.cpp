#include "tools/links/id_import.h"

#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

std::vector<std::string> idsOf(const links::IdText& text) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < text.size(); ++i)
        ids.emplace_back(text.id(i));
    return ids;
}

std::vector<std::string> idsOf(const links::IdRows& rows) {
    std::vector<std::string> ids;
    rows.forEach([&](std::string_view id) { ids.emplace_back(id); });
    return ids;
}

struct ParseCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> ids;
    links::IdEncoding encoding = links::IdEncoding::Utf8;
};

// "商品" in GBK and in UTF-8.
const std::string kGbkGoods = "\xC9\xCC\xC6\xB7";
const std::string kUtf8Goods = "\xE5\x95\x86\xE5\x93\x81";
const std::string kReplacement = "\xEF\xBF\xBD";

class ParseIdTextTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIdTextTest, GivesTheIdsInFileOrder) {
    const ParseCase& c = GetParam();
    links::IdEncoding encoding{};
    const auto parsed = links::parseIdText(c.bytes, {}, &encoding);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(idsOf(**parsed), c.ids);
    EXPECT_EQ(encoding, c.encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIdTextTest,
    testing::Values(
        ParseCase{"CrLf", "1001\r\n1002\r\n1003\r\n", {"1001", "1002", "1003"}},
        ParseCase{"BareLf", "1001\n1002\n1003", {"1001", "1002", "1003"}},
        ParseCase{"MixedLineEnds", "1001\r\n1002\n1003\r\n", {"1001", "1002", "1003"}},
        ParseCase{"EmptyLinesInTheMiddle", "1001\r\n\r\n1003\n\n1005", {"1001", "", "1003", "", "1005"}},
        ParseCase{"TrailingNewlineGivesNoEmptyRow", "1001\r\n\r\n", {"1001", ""}},
        ParseCase{"NoTrailingNewline", "1001", {"1001"}}, ParseCase{"EmptyFile", "", {}},
        ParseCase{"OnlyALineEnd", "\r\n", {""}},
        ParseCase{"CrCutOffAtTheEnd", "1001\r\n1002\r", {"1001", "1002"}},
        ParseCase{"LoneCrInsideALineStays", "10\r01\n", {"10\r01"}},
        ParseCase{"BlanksAndLettersStay", " 10 01 \r\nabc\r\n", {" 10 01 ", "abc"}},
        ParseCase{"TabsStay", "10\t01\r\n\t\r\n", {"10\t01", "\t"}},
        ParseCase{"ByteOrderMarkDropped",
                  "\xEF\xBB\xBF"
                  "1001\r\n1002",
                  {"1001", "1002"}},
        ParseCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", {}},
        ParseCase{
            "Utf8Chinese", kUtf8Goods + "1001\r\n" + kUtf8Goods + "\r\n", {kUtf8Goods + "1001", kUtf8Goods}},
        ParseCase{"GbkChinese",
                  kGbkGoods + "1001\r\n1002" + kGbkGoods + "\r\n",
                  {kUtf8Goods + "1001", "1002" + kUtf8Goods},
                  links::IdEncoding::Gbk},
        ParseCase{"StrayByteInGbkBecomesReplacement",
                  "a\xFF\r\nb",
                  {"a" + kReplacement, "b"},
                  links::IdEncoding::Gbk},
        ParseCase{"CutGbkCharacterKeepsTheLineEnd",
                  "\xC9\n1002\xC9",
                  {kReplacement, "1002" + kReplacement},
                  links::IdEncoding::Gbk},
        ParseCase{"MarkedFileWithStrayByte",
                  "\xEF\xBB\xBF"
                  "ab\xFF"
                  "c\r\n",
                  {"ab" + kReplacement + "c"}},
        ParseCase{"Utf16LittleEndianWithMark",
                  "\xFF\xFE"
                  "1\0\r\0\n\0\x46\x55\xC1\x54"
                  "2\0\r\0\n\0"s,
                  {"1", kUtf8Goods + "2"},
                  links::IdEncoding::Utf16},
        ParseCase{"Utf16BigEndianWithMark",
                  "\xFE\xFF"
                  "\0"
                  "1\0\n\x55\x46\x54\xC1\0\r\0\n"s,
                  {"1", kUtf8Goods},
                  links::IdEncoding::Utf16},
        // "路12" in GBK is also valid UTF-8 ("·12"); without a single Chinese character in UTF-8 form and
        // with every pair a GB2312 character, it is GBK.
        ParseCase{"ShortGbkThatPassesForUtf8",
                  "\xC2\xB7"
                  "12\r\n",
                  {"\xE8\xB7\xAF"
                   "12"},
                  links::IdEncoding::Gbk},
        ParseCase{"TwoByteUtf8ThatIsNoGb2312",
                  "5\xC3\x97"
                  "3\n",
                  {"5\xC3\x97"
                   "3"}},
        ParseCase{
            "TwoByteUtf8BesideChineseStaysUtf8", "\xC2\xB7" + kUtf8Goods + "\n", {"\xC2\xB7" + kUtf8Goods}},
        // Invalid UTF-8 found only after the first 16-byte blocks, behind valid multi-byte text.
        ParseCase{"LateInvalidByteMakesTheWholeFileGbk",
                  "1234567890123456\r\n" + kGbkGoods + "\r\n",
                  {"1234567890123456", kUtf8Goods},
                  links::IdEncoding::Gbk}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// A zero or another control byte anywhere (tab, CR and LF are text) makes a file no text at all.
struct NotTextCase {
    const char* name;
    std::string bytes;
    std::size_t row;
};

class NotTextTest : public testing::TestWithParam<NotTextCase> {};

TEST_P(NotTextTest, IsRefusedWithTheLineOfItsFirstControlByte) {
    const auto parsed = links::parseIdText(GetParam().bytes);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().failure, links::ImportFailure::NotText);
    EXPECT_EQ(parsed.error().row, GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotTextTest,
    testing::Values(NotTextCase{"ZeroByteInTheSecondLine",
                                "1001\r\n10\0"
                                "02\r\n1003"s,
                                2},
                    NotTextCase{"ZeroByteFirst",
                                "\0"
                                "1001\r\n"s,
                                1},
                    NotTextCase{"ZeroByteAfterGbk", kGbkGoods + "\r\n" + "\0\xFF\xFF"s, 2},
                    NotTextCase{"ZeroByteAfterUtf8", kUtf8Goods + "\n\n7\0"s, 3},
                    NotTextCase{"Escape", "1001\x1B[0m\r\n", 1}, NotTextCase{"FormFeed", "1\n2\n\x0C", 3},
                    NotTextCase{"Delete", "1\x7F", 1},
                    NotTextCase{"AfterAPlainStretch",
                                std::string(200, '7') + "\n" + std::string(100, '8') + "\x01", 2},
                    // A picture: its signature holds a CR LF, then the DOS end-of-file byte 1A.
                    NotTextCase{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, 2},
                    NotTextCase{"Utf16ZeroUnit",
                                "\xFF\xFE"
                                "1\0\n\0\0\0"
                                "2\0"s,
                                2},
                    NotTextCase{"Utf16Control",
                                "\xFE\xFF"
                                "\0"
                                "1\0\x07"s,
                                1}),
    [](const testing::TestParamInfo<NotTextCase>& info) { return std::string(info.param.name); });

// The fast scan works on 16-byte blocks; a slow reference must agree wherever lines, multi-byte
// characters and control bytes fall relative to the block edges. nullopt: the text is refused.
std::optional<std::vector<std::string>> referenceIds(const std::string& bytes) {
    if (std::ranges::any_of(bytes, [](char c) {
            return (c >= 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
        }))
        return std::nullopt;
    std::string text = bytes;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    std::vector<std::string> ids;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        std::string line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ids.push_back(line);
    }
    std::string last = text.substr(start);
    if (!last.empty() && last.back() == '\r')
        last.pop_back();
    if (!last.empty())
        ids.push_back(last);
    return ids;
}

TEST(ParseIdTextAgreementTest, AgreesWithASimpleSplitOnRandomUtf8) {
    const std::vector<std::string> pieces{"1",
                                          "23",
                                          "\n",
                                          "\r\n",
                                          "\r",
                                          kUtf8Goods,
                                          "\xC3\x97", // ×: two bytes, and no GB2312 character
                                          "\xF0\x9F\x98\x80",
                                          "\0"s,
                                          " ",
                                          "abcdefghijklmnop"};
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        links::IdEncoding encoding{};
        const auto parsed = links::parseIdText(bytes, {}, &encoding);
        const auto expected = referenceIds(bytes);
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << testing::PrintToString(bytes);
        if (!expected) {
            ASSERT_EQ(parsed.error().failure, links::ImportFailure::NotText);
            continue;
        }
        ASSERT_EQ(idsOf(**parsed), *expected) << testing::PrintToString(bytes);
        ASSERT_EQ(encoding, links::IdEncoding::Utf8);
    }
}

// Mostly plain ASCII with now and then a multi-byte character or a control byte, as real ID files are:
// plain 64-byte stretches take a quicker path, and a block may end anywhere from none to 64 lines.
TEST(ParseIdTextAgreementTest, AgreesWithASimpleSplitOnLongPlainStretches) {
    const std::vector<std::string> plain{"1234567",          "\r\n",     "\n", "\r", "x",
                                         "600123456789\r\n", "\n\n\n\n", "\t"};
    const std::vector<std::string> rare{kUtf8Goods, "\xF0\x9F\x98\x80", "\0"s, "\x1F", "\x7F"};
    std::mt19937 random(31);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i)
            bytes += random() % 40 == 0 ? rare[random() % rare.size()] : plain[random() % plain.size()];
        const auto parsed = links::parseIdText(bytes);
        const auto expected = referenceIds(bytes);
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << testing::PrintToString(bytes);
        if (expected) {
            ASSERT_EQ(idsOf(**parsed), *expected) << testing::PrintToString(bytes);
        } else {
            ASSERT_EQ(parsed.error().failure, links::ImportFailure::NotText);
        }
    }
}

TEST(ParseIdTextAgreementTest, FindsABadByteAtEveryPlace) {
    for (std::size_t at = 0; at < 48; ++at) {
        std::string bytes(48, '7');
        bytes[at] = '\xFF';
        bytes += "\r\n" + kUtf8Goods; // valid multi-byte text after the bad byte must not hide it
        links::IdEncoding encoding{};
        ASSERT_TRUE(links::parseIdText(bytes, {}, &encoding));
        EXPECT_EQ(encoding, links::IdEncoding::Gbk) << at;
    }
}

TEST(ParseIdTextEncodingTest, MalformedUtf8IsReadAsGbk) {
    const std::string malformed[]{
        "\xC0\xAF",         // overlong
        "\xE0\x80\xAF",     // overlong
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xF5\x80\x80\x80", // no such lead byte
        "\x80",             // continuation without lead
        "\xE5\x95",         // cut off by the end
        "\xE5\x95\n",       // cut off by a line end
        "\xE5\x95\r\x86",   // cut off by a lone CR
    };
    for (const std::string& bytes : malformed) {
        links::IdEncoding encoding{};
        ASSERT_TRUE(links::parseIdText("1001\r\n" + bytes, {}, &encoding));
        EXPECT_EQ(encoding, links::IdEncoding::Gbk) << testing::PrintToString(bytes);
    }
}

// Files are scanned in chunks as they are read (and texts in steps): lines, CR LF pairs and multi-byte
// characters that straddle a chunk edge must come out as if scanned at once.
TEST(ParseIdTextAgreementTest, ChunkEdgesChangeNothing) {
    const std::vector<std::string> pieces{"1234567", "\r\n", "\n", kUtf8Goods, "\xF0\x9F\x98\x80", "x", "\r"};
    std::mt19937 random(7);
    std::string bytes;
    while (bytes.size() < (std::size_t{9} << 20))
        bytes += pieces[random() % pieces.size()];
    const std::vector<std::string> expected = referenceIds(bytes).value();

    TemporaryDirectory directory;
    links::IdEncoding encoding{};
    const auto parsed = links::parseIdText(bytes, {}, &encoding);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(encoding, links::IdEncoding::Utf8);
    EXPECT_TRUE(idsOf(**parsed) == expected);
    const auto imported = links::importIdFile(directory.write("ids.txt", bytes));
    ASSERT_TRUE(imported);
    EXPECT_TRUE(idsOf(*imported) == expected);

    // One bad byte just past the first chunk edge still makes the whole file GBK.
    bytes[(std::size_t{1} << 20) + 1] = '\xFF';
    const auto mixed = links::parseIdText(bytes, {}, &encoding);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(encoding, links::IdEncoding::Gbk);
    const auto importedMixed = links::importIdFile(directory.write("mixed.txt", bytes));
    ASSERT_TRUE(importedMixed);
    EXPECT_EQ(importedMixed->size(), (*mixed)->size());
}

// A catalogue is plain ASCII almost throughout, so its chunks are scanned by the quick path; a CR LF
// or a multi-byte character that straddles a chunk edge must still come out as if scanned at once.
TEST(ParseIdTextAgreementTest, PlainFileWithOddBytesAtTheChunkEdges) {
    std::mt19937 random(1048576);
    std::string bytes;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (std::size_t edge = kChunk; edge <= 3 * kChunk; edge += kChunk) {
        while (bytes.size() < edge - 2 - random() % 3)
            bytes += std::to_string(random()) + (random() % 4 ? "\r\n" : "\n");
        bytes += edge == 2 * kChunk ? kUtf8Goods : "\r\n\r";
    }
    bytes += "\n600123456789";
    const std::vector<std::string> expected = referenceIds(bytes).value();
    ASSERT_GT(expected.size(), 200'000u);

    TemporaryDirectory directory;
    const auto imported = links::importIdFile(directory.write("ids.txt", bytes));
    ASSERT_TRUE(imported);
    EXPECT_TRUE(idsOf(*imported) == expected);
    links::IdEncoding encoding{};
    const auto parsed = links::parseIdText(bytes, {}, &encoding);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(idsOf(**parsed) == expected);
    EXPECT_EQ(encoding, links::IdEncoding::Utf8);
}

TEST(ParseIdTextTest, ReportsProgressAndStopsWhenAsked) {
    std::string bytes;
    for (int i = 0; i < 1'000'000; ++i)
        bytes += "100200300400\r\n";
    std::uint64_t lastDone = 0, lastTotal = 0;
    const links::TaskObserver observer{[&](std::uint64_t done, std::uint64_t total) {
                                           EXPECT_GE(done, lastDone);
                                           lastDone = done;
                                           lastTotal = total;
                                       },
                                       {}};
    const auto parsed = links::parseIdText(bytes, observer);
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)->size(), 1'000'000u);
    EXPECT_EQ(lastDone, bytes.size());
    EXPECT_EQ(lastTotal, bytes.size());

    const auto stopped = links::parseIdText(bytes, {{}, [] { return true; }});
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().failure, links::ImportFailure::Cancelled);
}

class ImportIdFileTest : public testing::Test {
protected:
    TemporaryDirectory m_directory;
};

TEST_F(ImportIdFileTest, HandsOutBlocksInFileOrderOnlyAfterReadingWhole) {
    std::string content;
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back(std::to_string(5000 + i));
        content += expected.back() + "\r\n";
    }
    const auto path = m_directory.write("ids.txt", content);
    std::vector<std::size_t> sizes;
    links::IdRows collected;
    const auto rows = links::importIdFile(
        path, {},
        [&](const links::IdBlock& block) {
            sizes.push_back(block.count);
            collected.append(block);
        },
        3);
    ASSERT_TRUE(rows);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 3, 1}));
    EXPECT_EQ(idsOf(collected), expected);
    EXPECT_EQ(idsOf(*rows), expected);
}

TEST_F(ImportIdFileTest, GbkFixtureWithChineseText) {
    const auto rows = links::importIdFile(std::filesystem::path(VARROW_TEST_DATA_DIR "/links/gbk_ids.txt"));
    ASSERT_TRUE(rows);
    // "测试商品A", "", "店铺 3001", "100200300" (the fixture is GBK with CR LF).
    EXPECT_EQ(idsOf(*rows), (std::vector<std::string>{"\xE6\xB5\x8B\xE8\xAF\x95\xE5\x95\x86\xE5\x93\x81"
                                                      "A",
                                                      "", "\xE5\xBA\x97\xE9\x93\xBA 3001", "100200300"}));
}

TEST_F(ImportIdFileTest, CancelledImportHandsOutNothing) {
    const auto path = m_directory.write("ids.txt", "1\r\n2\r\n");
    bool handedOut = false;
    const auto rows = links::importIdFile(path, {{}, [] { return true; }},
                                          [&](const links::IdBlock&) { handedOut = true; });
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().failure, links::ImportFailure::Cancelled);
    EXPECT_FALSE(handedOut);
}

// An ID of exactly a cell's size is taken, one character more is refused with its row: in plain digits
// and in Chinese characters, whose UTF-8 and GBK bytes are three and two times as many.
TEST(ParseIdTextLimitTest, AnIdLongerThanACellIsRefusedWithItsRow) {
    const std::size_t most = links::kMaxIdCharacters;
    std::string gbkFull;
    std::string utf8Full;
    for (std::size_t i = 0; i < most / 2; ++i) {
        gbkFull += kGbkGoods;
        utf8Full += kUtf8Goods;
    }
    gbkFull += "1";
    utf8Full += "1";
    struct Case {
        const char* name;
        std::string fits;
        std::string tooLong;
    };
    const Case cases[]{
        {"Digits", std::string(most, '7'), std::string(most + 1, '7')},
        {"Utf8Chinese", utf8Full, utf8Full + "2"},
        {"GbkChinese", gbkFull, gbkFull + "2"},
    };
    for (const Case& c : cases) {
        const auto fits = links::parseIdText("1\r\n" + c.fits + "\r\n3\r\n");
        ASSERT_TRUE(fits) << c.name;
        EXPECT_EQ((*fits)->size(), 3u) << c.name;
        const auto refused = links::parseIdText("1\r\n" + c.tooLong + "\r\n3\r\n");
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().failure, links::ImportFailure::LineTooLong) << c.name;
        EXPECT_EQ(refused.error().row, 2u) << c.name;
    }
}

// Whether a text fits is told by its raw bytes as they are read, before any of it is decoded: a GBK byte
// that starts no character (80 reads as "€") and a GBK character each take three bytes of UTF-8, a UTF-16
// unit up to three. Each text below takes exactly `decoded` bytes: a limit of that holds it, one byte
// less refuses it.
TEST(ParseIdTextLimitTest, ATextThatWouldDecodePastTheLimitIsRefused) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t decoded;
    };
    std::string singles; // "€€" lines
    for (int i = 0; i < 1000; ++i)
        singles += "\x80\x80\n";
    const Case cases[]{
        {"BytesOutsideGbk", singles, 7000},
        {"GbkCharacters", kGbkGoods + "1\r\n" + kGbkGoods + "\r\n", 9 + 8},
        {"Utf16", "\xFF\xFE\x46\x55\xC1\x54\x46\x55\xC1\x54", 12}, // the file is smaller than its text
        {"Utf8ThatIsGbk",
         "\xC2\xB7"
         "12\r\n",
         7},
        {"PlainUtf8", "1001\r\n1002\r\n", 12},
    };
    for (const Case& c : cases) {
        const auto held = links::parseIdText(c.bytes, {}, nullptr, {.textBytes = c.decoded});
        ASSERT_TRUE(held) << c.name;
        EXPECT_EQ((*held)->text.size(), c.decoded) << c.name;
        const auto refused = links::parseIdText(c.bytes, {}, nullptr, {.textBytes = c.decoded - 1});
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().failure, links::ImportFailure::TooLarge) << c.name;
    }
    for (const std::string& lines : {"1\n2\n3"s, singles.substr(0, 9)}) {
        EXPECT_TRUE(links::parseIdText(lines, {}, nullptr, {.rows = 3})) << lines;
        const auto refused = links::parseIdText(lines + "\n4", {}, nullptr, {.rows = 3});
        ASSERT_FALSE(refused) << lines;
        EXPECT_EQ(refused.error().failure, links::ImportFailure::TooLarge);
    }
}

TEST_F(ImportIdFileTest, Utf16FileFromNotepad) {
    // "商品" and "1001", CR LF, as a Windows editor saves "Unicode".
    const auto path = m_directory.write("ids.txt", "\xFF\xFE\x46\x55\xC1\x54"
                                                   "1\0"
                                                   "0\0"
                                                   "0\0"
                                                   "1\0\r\0\n\0"s);
    const auto rows = links::importIdFile(path);
    ASSERT_TRUE(rows);
    EXPECT_EQ(idsOf(*rows), std::vector<std::string>{kUtf8Goods + "1001"});
}

} // namespace
