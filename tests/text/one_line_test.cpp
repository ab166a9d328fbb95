/*
 * Each Case pairs a name with the text oneLine must produce. Printable text and backslashes stay
 * as they are, while line ends, tabs, other controls, C1 controls, Unicode separators, direction
 * marks and bytes that are not UTF-8 become visible escapes.
 */
#include "text/one_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string shown;
};

class OneLineTest : public testing::TestWithParam<Case> {};

TEST_P(OneLineTest, NothingInANameCanBreakOrTurnTheLine) {
    EXPECT_EQ(text::oneLine(GetParam().text), GetParam().shown);
}

using namespace std::string_literals;

// The name generator turns each Case name into the test's name, so those names must hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, OneLineTest,
    testing::Values(Case{"PlainStaysAsItIs", "ids 商品.txt", "ids 商品.txt"},
                    Case{"BackslashesStay", "C:\\数据\\ids.txt", "C:\\数据\\ids.txt"},
                    Case{"LineEndsAndTabs", "a\nb\r\nc\td", "a\\nb\\r\\nc\\td"},
                    Case{"OtherControls", "\0e\x1B[31m\x7F"s, "\\x00e\\x1B[31m\\x7F"},
                    Case{"C1Control", "a\xC2\x85z", "a\\u0085z"},
                    Case{"SeparatorsAndDirection", "a\xE2\x80\xA8z\xE2\x80\xAEy\xE2\x81\xA6",
                         "a\\u2028z\\u202Ey\\u2066"},
                    Case{"BytesThatAreNotUtf8", "a\xFF\xC3z", "a\\xFF\\xC3z"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
