/*
 * Tests links::trimShareLink in three ways: a table of named pastes with their expected links,
 * agreement with referenceTrim on 20000 random pastes built from marker fragments, and a
 * two-megabyte paste that must finish in one pass. The cases show that a link is kept only when it
 * ends at a lowercase "&page_from=1". It must also contain a lowercase "html?" with something
 * before it and something between it and the marker. The result stops just before the marker, and
 * an empty string means no such link was found.
 */
#include "tools/links/share_link.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

struct TrimCase {
    const char* name;
    std::string text;
    std::string link;
};

// Each TrimCase becomes its own test, named by its name field through the generator lambda closing
// the instantiation.
class TrimShareLinkTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimShareLinkTest, GivesOneCleanLink) {
    EXPECT_EQ(links::trimShareLink(GetParam().text), GetParam().link);
}

// In FirstLinkWithBothMarkersWins, the first run ends at a marker but has "a?" instead of "html?",
// so the search moves on to the second marker's link.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimShareLinkTest,
    testing::Values(
        TrimCase{"PlainLink", "https://m.shop.test/goods.html?goods_id=88&page_from=1&share_uid=7",
                 "https://m.shop.test/goods.html?goods_id=88"},
        TrimCase{"WordsAround",
                 "【拼单】快来看看 https://m.shop.test/goods.html?goods_id=88&page_from=1&x=2 复制打开",
                 "https://m.shop.test/goods.html?goods_id=88"},
        TrimCase{"GluedToChinese", "快来看看https://m.shop.test/live.html?room=5&page_from=1",
                 "https://m.shop.test/live.html?room=5"},
        TrimCase{"GluedToACode", "$Ab12$https://m.shop.test/goods.html?goods_id=88&page_from=1",
                 "https://m.shop.test/goods.html?goods_id=88"},
        TrimCase{"InQuotes", "\"https://m.shop.test/goods.html?goods_id=88&page_from=1\"",
                 "https://m.shop.test/goods.html?goods_id=88"},
        TrimCase{"WithoutScheme", "看 m.shop.test/goods.html?goods_id=88&page_from=1",
                 "m.shop.test/goods.html?goods_id=88"},
        TrimCase{"FirstEndMarkerWins", "https://m.shop.test/a.html?x=1&page_from=1&y=2&page_from=1",
                 "https://m.shop.test/a.html?x=1"},
        TrimCase{"FirstLinkWithBothMarkersWins",
                 "https://m.shop.test/a?b=1&page_from=1 https://m.shop.test/c.html?d=2&page_from=1",
                 "https://m.shop.test/c.html?d=2"},
        TrimCase{"NoMarkers", "https://m.shop.test/goods?id=88", ""}, TrimCase{"EmptyText", "", ""},
        TrimCase{"OnlyThePageMarker", "https://m.shop.test/goods.html?goods_id=88", ""},
        TrimCase{"OnlyTheEndMarker", "https://m.shop.test/goods?id=88&page_from=1", ""},
        TrimCase{"UpperCaseIsNoMarker", "https://m.shop.test/goods.HTML?goods_id=88&page_from=1", ""},
        TrimCase{"UpperCaseEndIsNoMarker", "https://m.shop.test/goods.html?goods_id=88&PAGE_FROM=1", ""},
        TrimCase{"MarkersInTheWrongOrder", "&page_from=1 https://m.shop.test/goods.html?goods_id=88", ""},
        TrimCase{"NothingAfterThePageMarker", "https://m.shop.test/goods.html?&page_from=1", ""},
        TrimCase{"NothingBeforeThePageMarker", "html?goods_id=88&page_from=1", ""},
        TrimCase{"BlankBetweenTheMarkers", "https://m.shop.test/goods.html?goods_id=88 x&page_from=1", ""}),
    [](const testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

// The trim as first written: for each end marker, the run of link characters before it is walked back
// from the marker. Plain to read, and slow for pastes with many markers in one long run.
std::string referenceTrim(std::string_view text) {
    // Link characters are printable ASCII other than space and the listed quote, angle, backslash,
    // caret, backtick, brace and bar characters. Chinese text, spaces and quotes therefore end a
    // run.
    const auto isLinkCharacter = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F &&
               std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
    };
    const auto lower = [](std::string_view piece) {
        std::string folded(piece);
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return folded;
    };
    // Markers are tried left to right, and the first one whose run yields an acceptable link is
    // returned.
    for (std::size_t end = text.find("&page_from=1"); end != std::string_view::npos;
         end = text.find("&page_from=1", end + 1)) {
        std::size_t start = end;
        while (start > 0 && isLinkCharacter(text[start - 1]))
            --start;
        std::string_view link = text.substr(start, end - start);
        for (std::size_t at = link.size(); at-- > 0;) {
            const std::string rest = lower(link.substr(at));
            if (rest.starts_with("http://") || rest.starts_with("https://")) {
                link = link.substr(at);
                break;
            }
        }
        // page > 0 requires something before the first "html?", and the last "html?" must be
        // followed by at least one character. For example, "goods.html?&page_from=1" gives the
        // link "goods.html?", whose last "html?" ends exactly at its size, so it is rejected.
        const std::size_t page = link.find("html?");
        if (page != std::string_view::npos && page > 0 && link.rfind("html?") + 5 < link.size())
            return std::string(link);
    }
    return {};
}

TEST(TrimShareLinkAgreementTest, AgreesWithTheWalkBackOnRandomPastes) {
    const std::vector<std::string> pieces{
        "https://",     "HTTP://",     "http:/", "m.test/", "a.html?", "html?", "html", "x=1",
        "&page_from=1", "&page_from=", " ",      "\"",      "链接",    "$A1$",  "?"};
    // A fixed seed makes the 20000 pastes the same on every run, so a failure reproduces. Each
    // paste has 0 to 13 pieces.
    std::mt19937 random(63);
    for (int round = 0; round < 20000; ++round) {
        std::string paste;
        for (int count = static_cast<int>(random() % 14); count > 0; --count)
            paste += pieces[random() % pieces.size()];
        ASSERT_EQ(links::trimShareLink(paste), referenceTrim(paste)) << paste;
    }
}

// A long paste of markers in one run of link characters: walking back from each marker takes time that
// grows with the square of the paste (a second for 64 KB, over a quarter of an hour for 2 MB); the trim is
// one pass.
TEST(TrimShareLinkAgreementTest, MegabytesOfMarkersAreOnePass) {
    std::string paste = "https://m.shop.test/";
    // Every appended unit puts the marker right after "html?", so each candidate fails the
    // something-after test and the trim is empty.
    while (paste.size() < (std::size_t{2} << 20))
        paste += "html?&page_from=1";
    EXPECT_EQ(links::trimShareLink(paste), "");
    // With one good unit at the end, the link is the whole paste minus its trailing 12-character
    // marker. Every character is a link character, and the only scheme is at the start.
    paste += "html?id=1&page_from=1";
    EXPECT_EQ(links::trimShareLink(paste), paste.substr(0, paste.size() - 12));
}

} // namespace
