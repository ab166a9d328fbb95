/*
 * Checks the text readers and the formatter that the price calculators share. readNumber reads as
 * much of a number as forms at the start of a text and gives 0 when none is there. readBoxNumber
 * accepts a box only when it holds a number with nothing but blanks and the given unit around it.
 * readSingle and readWhole give float and clamped 32-bit readings, roundToCents rounds to two
 * places, and formatNumber prints a float the way result boxes show it. Full-width digits, signs,
 * points and ideographic spaces count like their ASCII forms throughout.
 */
#include "tools/calculators/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace calculators;

namespace {

// One readNumber case. The name becomes the test's name, so it must be unique in the table and
// made only of letters, digits and underscores.
struct ReadCase {
    const char* name;
    const char* text;
    double expected;
};

class ReadNumberTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTest, ReadsTheLeadingNumber) {
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so results such as 169.15 and 0.02
    // can be compared with their decimal literals.
    EXPECT_DOUBLE_EQ(readNumber(GetParam().text), GetParam().expected) << "text: " << GetParam().text;
}

// A number ends at the first character that cannot continue it: a second point, an exponent with
// no digit after its sign, a unit, or a byte that is not valid UTF-8. Text before the digits, inf,
// nan and hex all give 0. The malformed case is split into two literals because a hex escape takes
// every hex digit that follows, so "\xff3" would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberTest,
    testing::Values(
        ReadCase{"Whole", "80", 80}, ReadCase{"Fraction", "8.5", 8.5},
        ReadCase{"UnitAfterNumber", "80元", 80}, ReadCase{"ShownResult", "169.15元", 169.15},
        ReadCase{"LeadingBlanks", " \t 12", 12}, ReadCase{"PlusSign", "+7", 7},
        ReadCase{"MinusSign", "-2.5", -2.5}, ReadCase{"LeadingPoint", ".5", 0.5},
        ReadCase{"TrailingPoint", "5.", 5}, ReadCase{"Exponent", "1.5e3", 1500},
        ReadCase{"ExponentUpperCaseSigned", "2E-2", 0.02},
        ReadCase{"ShownExponent", "1.23457e+006元", 1234570}, ReadCase{"ExponentWithoutDigits", "3e", 3},
        ReadCase{"ExponentSignOnly", "3e+x", 3}, ReadCase{"SecondPointEnds", "1.2.3", 1.2},
        ReadCase{"Empty", "", 0}, ReadCase{"Letters", "abc", 0}, ReadCase{"SignOnly", "-", 0},
        ReadCase{"PointOnly", ".", 0}, ReadCase{"BlanksOnly", "   ", 0},
        ReadCase{"NumberAfterText", "价格80", 0}, ReadCase{"InfinityIsNoNumber", "inf", 0},
        ReadCase{"NanIsNoNumber", "nan", 0}, ReadCase{"HexIsNoNumber", "0x10", 0},
        ReadCase{"FullWidthDigits", "８０", 80}, ReadCase{"FullWidthPointAndSign", "－８．５", -8.5},
        ReadCase{"FullWidthExponent", "１Ｅ２", 100}, ReadCase{"IdeographicSpace", "\u3000\u300099", 99},
        ReadCase{"FullWidthUnitEnds", "８０元", 80}, ReadCase{"MixedWidths", "1２.５0", 12.5},
        ReadCase{"Underflow", "1e-400", 0}, ReadCase{"TinyButRepresentable", "1e-300", 1e-300},
        ReadCase{"MalformedUtf8Ends",
                 "12\xff"
                 "3",
                 12}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// With expected empty, readBoxNumber must refuse the text. Unit is the only word the box allows
// after its number.
struct BoxCase {
    const char* name;
    const char* text;
    const char* unit;
    std::optional<double> expected; // nullopt: the box holds no number
};

class ReadBoxNumberTest : public testing::TestWithParam<BoxCase> {};

// Presence is asserted first, so a text that is wrongly refused or wrongly accepted stops the test
// before an empty optional is dereferenced.
TEST_P(ReadBoxNumberTest, AcceptsANumberAndItsUnitOnly) {
    const BoxCase& c = GetParam();
    const std::optional<double> read = readBoxNumber(c.text, c.unit);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << "text: " << c.text;
    if (read) {
        EXPECT_DOUBLE_EQ(*read, *c.expected) << "text: " << c.text;
    }
}

// Digit groups are accepted only when the first group has one to three digits and does not start
// with 0, every later group has exactly three digits, and all groups come before any point. So
// 1,299.00 reads 1299, while 12,5, 1,2345, 1234,567, 0,500 and 1.299,00 are refused. Anything left
// after the unit, including a second unit, refuses the whole box.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ReadBoxNumberTest,
    testing::Values(
        // Read as before: a number, then at most blanks and the box's unit.
        BoxCase{"Whole", "80", "元", 80}, BoxCase{"Unit", "80元", "元", 80},
        BoxCase{"BlanksAroundTheUnit", " 80 元\u3000", "元", 80}, BoxCase{"DiscountUnit", "8.5折", "折", 8.5},
        BoxCase{"FullWidth", "８０元", "元", 80}, BoxCase{"FullWidthSign", "－８．５", "元", -8.5},
        BoxCase{"PlusSign", "+7", "元", 7}, BoxCase{"LeadingPoint", ".5", "元", 0.5},
        BoxCase{"TrailingPoint", "5.", "元", 5}, BoxCase{"Exponent", "1.5e3", "元", 1500},
        BoxCase{"NoBreakSpace", "\u00a099\u00a0", "元", 99}, BoxCase{"Zero", "0", "元", 0},
        // Digit groups.
        BoxCase{"GroupedPrice", "1,299.00", "元", 1299}, BoxCase{"TwoGroups", "1,234,567元", "元", 1234567},
        BoxCase{"FullWidthComma", "１，２９９", "元", 1299},
        BoxCase{"NegativeGrouped", "-12,345", "元", -12345},
        // Refused: no number at the start, or more than a unit after it.
        BoxCase{"Empty", "", "元", std::nullopt}, BoxCase{"BlanksOnly", "  ", "元", std::nullopt},
        BoxCase{"Letters", "abc", "元", std::nullopt}, BoxCase{"TextFirst", "价格80", "元", std::nullopt},
        BoxCase{"CurrencySignFirst", "¥80", "元", std::nullopt}, BoxCase{"SignOnly", "-", "元", std::nullopt},
        BoxCase{"PointOnly", ".", "元", std::nullopt}, BoxCase{"Infinity", "inf", "元", std::nullopt},
        BoxCase{"Hex", "0x10", "元", std::nullopt}, BoxCase{"DecimalComma", "12,5", "元", std::nullopt},
        BoxCase{"LongGroup", "1,2345", "元", std::nullopt},
        BoxCase{"LongFirstGroup", "1234,567", "元", std::nullopt},
        BoxCase{"ZeroFirstGroup", "0,500", "元", std::nullopt},
        BoxCase{"LeadingComma", ",500", "元", std::nullopt},
        BoxCase{"CommaInFraction", "1.299,00", "元", std::nullopt},
        BoxCase{"TrailingComma", "80,", "元", std::nullopt},
        BoxCase{"TextAfterUnit", "80元5", "元", std::nullopt},
        BoxCase{"UnitTwice", "80元元", "元", std::nullopt}, BoxCase{"OtherUnit", "80折", "元", std::nullopt},
        BoxCase{"Percent", "85%", "折", std::nullopt}, BoxCase{"TwoNumbers", "80 70", "元", std::nullopt},
        BoxCase{"SecondPoint", "1.2.3", "元", std::nullopt},
        BoxCase{"ExponentWithoutDigits", "3e", "元", std::nullopt},
        BoxCase{"BrokenUtf8", "12\xff", "元", std::nullopt},
        BoxCase{"BrokenUtf8BeforeUnit", "12\xff元", "元", std::nullopt}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Overflow reads as infinity with its sign kept, whether it comes from the exponent, from 400
// digits, or from a small mantissa with a large exponent (1e-9 times 1e400 is 1e391). 1000e-400 is
// 1e-397, still below the smallest double, so it reads 0.
TEST(ReadNumberTest, TooLargeReadsAsInfinity) {
    EXPECT_EQ(readNumber("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber("-1e999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber("0.000000001e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(readNumber("1000e-400"), 0.0);
}

// readSingle rounds to float, so 1e39, beyond the float maximum of about 3.4e38, is infinity.
// readWhole drops the fraction toward zero, so -99.9 gives -99, and clamps to the 32-bit range.
TEST(ReadNumberTest, SingleAndWholeReadings) {
    EXPECT_EQ(readSingle("0.1"), 0.1f);
    EXPECT_EQ(readSingle("1e39"), std::numeric_limits<float>::infinity());

    struct WholeCase {
        const char* text;
        std::int32_t expected;
    };
    // -2147483647 - 1 is written that way because the literal 2147483648 does not fit an int, and
    // a minus sign in front would negate a wider type.
    for (const WholeCase& c :
         {WholeCase{"99.9", 99}, WholeCase{"-99.9", -99}, WholeCase{"200", 200}, WholeCase{"abc", 0},
          WholeCase{"", 0}, WholeCase{"３００", 300}, WholeCase{"2147483647", 2147483647},
          WholeCase{"1e10", 2147483647}, WholeCase{"-1e10", -2147483647 - 1}, WholeCase{"1e999", 2147483647}})
        EXPECT_EQ(readWhole(c.text), c.expected) << c.text;
}

TEST(RoundToCentsTest, HalvesGoAwayFromZero) {
    struct Case {
        double value;
        double expected;
    };
    for (const Case& c :
         {Case{2.675, 2.68}, Case{-2.675, -2.68}, Case{1.005, 1.01}, Case{3.333333, 3.33},
          Case{6.655518, 6.66}, Case{0.125, 0.13}, Case{0.124999, 0.12}, Case{12.571428, 12.57},
          Case{0.0, 0.0}, Case{7.0, 7.0}, Case{-0.004, 0.0}, Case{-0.005, -0.01},
          // Beyond the range of a 32-bit integer the cents must survive.
          Case{123456789.125, 123456789.13}, Case{1e300, 1e300}})
        EXPECT_DOUBLE_EQ(roundToCents(c.value), c.expected) << c.value;
    EXPECT_TRUE(std::isinf(roundToCents(std::numeric_limits<double>::infinity())));
}

// The output matches %g with six significant digits and an exponent of at least three digits.
// 999999.5f rounds up to seven digits and so switches to 1e+006, and 0.00001f lies below 1e-4 and
// prints as 1e-005. Negative zero prints as plain 0.
TEST(FormatNumberTest, SixSignificantDigitsInGeneralNotation) {
    struct Case {
        float value;
        const char* expected;
    };
    for (const Case& c :
         {Case{8.0f, "8"}, Case{169.15f, "169.15"}, Case{125.7f, "125.7"}, Case{3.33f, "3.33"},
          Case{-5.5f, "-5.5"}, Case{0.0f, "0"}, Case{-0.0f, "0"}, Case{100000.0f, "100000"},
          Case{999999.0f, "999999"}, Case{999999.5f, "1e+006"}, Case{1234567.0f, "1.23457e+006"},
          Case{-1234567.0f, "-1.23457e+006"}, Case{12345.67f, "12345.7"}, Case{0.0001f, "0.0001"},
          Case{0.00001f, "1e-005"}, Case{3.0e38f, "3e+038"}, Case{1e-30f, "1e-030"}, Case{0.1f, "0.1"},
          Case{29.85f, "29.85"}})
        EXPECT_EQ(formatNumber(c.value), c.expected) << c.value;
}

} // namespace
