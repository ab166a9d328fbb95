/*
 * Checks the four price calculators by what their result boxes would show. Each calculator reads
 * its boxes' texts and returns either its figures or a Problem naming the kind of fault and the
 * box. Successes are rendered through resultText, so every comparison is on displayed text. One
 * parameterised table holds every refused input, with each calculator reduced to a single float
 * result. The final-price tests start from the tool's default coupons and offers and change one
 * box or switch at a time.
 */
#include "tools/calculators/price_calculators.h"

#include <gtest/gtest.h>

#include <string>

using namespace calculators;

namespace {

// Results are compared as the boxes show them, which is what the shop operator reads.
template <class T>
std::string shown(const std::expected<T, Problem>& result, float T::*member, const char* unit) {
    // The pointer to member picks which field of the result to show, so one helper serves both
    // DiscountRate and DiscountedPrice. A failure shows as the word problem, which no case
    // expects.
    return result ? resultText((*result).*member, unit) : std::string("problem");
}

// Single-figure results, such as the full and final prices, are shown in yuan.
std::string shown(const std::expected<float, Problem>& result) {
    return result ? resultText(*result, "元") : std::string("problem");
}

// The discount is current over full, in tenths, rounded to two places: 199 / 299 × 10 = 6.655…
// shows as 6.66折. The saving is full minus current, here 100元. Likewise 999 against 1,299.00 gives
// 7.69折 and 300元, so units, blanks, full-width digits and digit groups are read as readBoxNumber
// reads them.
TEST(DiscountRateTest, Examples) {
    struct Case {
        const char* full;
        const char* current;
        const char* discount;
        const char* saving;
    };
    for (const Case& c :
         {Case{"100", "80", "8折", "20元"}, Case{"3", "1", "3.33折", "2元"},
          Case{"299", "199", "6.66折", "100元"}, Case{"１００", "８０", "8折", "20元"},
          Case{"100元", " 79.9", "7.99折", "20.1元"}, Case{"1,299.00", "999元", "7.69折", "300元"},
          Case{"100", "0", "0折", "100元"}, Case{"100", "100", "10折", "0元"}}) {
        // Both fields come from one call, so a refused input fails both comparisons with the same
        // message.
        const auto result = discountRate(c.full, c.current);
        EXPECT_EQ(shown(result, &DiscountRate::discount, "折"), c.discount) << c.full << " / " << c.current;
        EXPECT_EQ(shown(result, &DiscountRate::saving, "元"), c.saving) << c.full << " / " << c.current;
    }
}

// The price is full × discount / 10, rounded to cents: 26.75 at 1 is 2.675, which rounds half away
// from zero to 2.68 and leaves 24.07 saved. In the last case 12345.67 shows as 12345.7 at six
// digits. The saving, taken from that shown price, is the small negative remainder of the float
// subtraction 12345.67 − 12345.7.
TEST(DiscountedPriceTest, Examples) {
    struct Case {
        const char* full;
        const char* discount;
        const char* price;
        const char* saving;
    };
    for (const Case& c :
         {Case{"100", "8", "80元", "20元"}, Case{"199", "8.5", "169.15元", "29.85元"},
          Case{"26.75", "1", "2.68元", "24.07元"}, Case{"９９", "９．５", "94.05元", "4.95元"},
          Case{"1,000", "8.5折", "850元", "150元"}, Case{"99", "10", "99元", "0元"},
          // The saving is taken from the price as shown (six digits), so both add up.
          Case{"1234567", "5", "617284元", "617283元"},
          Case{"12345.67", "10", "12345.7元", "-0.0302734元"}}) {
        const auto result = discountedPrice(c.full, c.discount);
        EXPECT_EQ(shown(result, &DiscountedPrice::price, "元"), c.price) << c.full << " at " << c.discount;
        EXPECT_EQ(shown(result, &DiscountedPrice::saving, "元"), c.saving) << c.full << " at " << c.discount;
    }
}

// The full price is current / (discount / 10), and these results come out with one decimal: 88 at
// 7 is 125.714…, shown as 125.7, and 100 at 3 shows as 333.3. 1234567 at 1 is 12345670, past six
// digits, and so is shown in exponent form.
TEST(FullPriceTest, Examples) {
    struct Case {
        const char* current;
        const char* discount;
        const char* full;
    };
    for (const Case& c : {Case{"88", "7", "125.7元"}, Case{"80", "8", "100元"}, Case{"100", "3", "333.3元"},
                          Case{"８８", "７", "125.7元"}, Case{"1234567", "1", "1.23457e+007元"},
                          Case{"1,760元", "8折", "2200元"}})
        EXPECT_EQ(shown(fullPrice(c.current, c.discount)), c.full) << c.current << " at " << c.discount;
}

// Each case runs one calculator through a lambda that captures nothing and so converts to the
// plain function pointer in run.
struct ProblemCase {
    const char* name;
    std::expected<float, Problem> (*run)();
    Problem expected;
};

class CalculatorProblemTest : public testing::TestWithParam<ProblemCase> {};

// Every refused input must give no value and exactly the expected kind and box. For rate of 0 and
// 0, the current price is not above the full one, so the zero full price is what gets reported.
// For 1e-40 against 1e30, CurrentAboveFull is reported rather than NotFinite. The 85 for a
// discount is outside the accepted range, where 10 is the largest value that passes and 0 is
// refused.
TEST_P(CalculatorProblemTest, GivesNoResult) {
    const auto result = GetParam().run();
    // The result is dereferenced only in the failure message, which is built only when the
    // assertion fails, that is, when a value came back.
    ASSERT_FALSE(result.has_value()) << "got " << *result;
    EXPECT_EQ(result.error(), GetParam().expected);
}

// Each calculator boiled down to one float, so the table can hold them all.
std::expected<float, Problem> rate(const char* full, const char* current) {
    const auto result = discountRate(full, current);
    return result ? std::expected<float, Problem>(result->discount) : std::unexpected(result.error());
}
std::expected<float, Problem> cut(const char* full, const char* discount) {
    const auto result = discountedPrice(full, discount);
    return result ? std::expected<float, Problem>(result->price) : std::unexpected(result.error());
}
std::expected<float, Problem> finalOf(const char* price) {
    FinalPriceInput input;
    input.listedPrice = price;
    // With coupons and the platform offer switched off, their boxes, left empty here, are not
    // read.
    input.useCoupons = false;
    input.platformOffer = false;
    return finalPrice(input);
}

Problem problemOf(const std::expected<float, Problem>& result) {
    // Records a result that came back with a value. The error is returned so that callers can
    // compare it with EXPECT_EQ.
    EXPECT_FALSE(result.has_value());
    return result ? Problem{ProblemKind::NotFinite, Box::ListedPrice} : result.error();
}

using enum ProblemKind;

// Every input a calculator refuses, with the box it names; the table of accepted inputs is above.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CalculatorProblemTest,
    testing::Values(
        // Empty boxes, looked at in the order the operator reads them.
        ProblemCase{"RateFullPriceEmpty", [] { return rate("", ""); }, {Empty, Box::RateFullPrice}},
        ProblemCase{"RateCurrentPriceEmpty", [] { return rate("100", ""); }, {Empty, Box::RateCurrentPrice}},
        ProblemCase{"CutFullPriceEmpty", [] { return cut("", "8"); }, {Empty, Box::CutFullPrice}},
        ProblemCase{"CutDiscountEmpty", [] { return cut("100", ""); }, {Empty, Box::CutDiscount}},
        ProblemCase{"FullCurrentEmpty", [] { return fullPrice("", "8"); }, {Empty, Box::FullCurrentPrice}},
        ProblemCase{"FullDiscountEmpty", [] { return fullPrice("80", ""); }, {Empty, Box::FullDiscount}},
        ProblemCase{"FinalPriceEmpty", [] { return finalOf(""); }, {Empty, Box::ListedPrice}},
        // Boxes that hold no number, or more than a number and its unit.
        ProblemCase{
            "RateFullPriceLetters", [] { return rate("abc", "80"); }, {NotANumber, Box::RateFullPrice}},
        ProblemCase{
            "RateCurrentLetters", [] { return rate("100", "abc"); }, {NotANumber, Box::RateCurrentPrice}},
        ProblemCase{"RateDecimalComma", [] { return rate("12,5", "10"); }, {NotANumber, Box::RateFullPrice}},
        ProblemCase{
            "CutFullPriceInDiscountUnit", [] { return cut("100折", "8"); }, {NotANumber, Box::CutFullPrice}},
        ProblemCase{"CutDiscountPercent", [] { return cut("100", "85%"); }, {NotANumber, Box::CutDiscount}},
        ProblemCase{"FullCurrentTwoNumbers",
                    [] { return fullPrice("80 90", "8"); },
                    {NotANumber, Box::FullCurrentPrice}},
        ProblemCase{
            "FullDiscountBlank", [] { return fullPrice("80", " "); }, {NotANumber, Box::FullDiscount}},
        ProblemCase{"FinalPriceLetters", [] { return finalOf("abc"); }, {NotANumber, Box::ListedPrice}},
        // Prices below zero.
        ProblemCase{"RateNegativeFull", [] { return rate("-100", "80"); }, {Negative, Box::RateFullPrice}},
        ProblemCase{
            "RateNegativeCurrent", [] { return rate("100", "-80"); }, {Negative, Box::RateCurrentPrice}},
        ProblemCase{"CutNegativeFull", [] { return cut("-100", "8"); }, {Negative, Box::CutFullPrice}},
        ProblemCase{
            "FullNegativeCurrent", [] { return fullPrice("-1", "8"); }, {Negative, Box::FullCurrentPrice}},
        ProblemCase{"FinalNegativePrice", [] { return finalOf("-450"); }, {Negative, Box::ListedPrice}},
        // Discounts off the scale of tenths: 85 meant 八五折, 0 is no price at all.
        ProblemCase{"CutDiscountPercentFigure",
                    [] { return cut("1000", "85"); },
                    {DiscountOutOfRange, Box::CutDiscount}},
        ProblemCase{
            "CutDiscountZero", [] { return cut("1000", "0"); }, {DiscountOutOfRange, Box::CutDiscount}},
        ProblemCase{
            "CutDiscountNegative", [] { return cut("1000", "-8"); }, {DiscountOutOfRange, Box::CutDiscount}},
        ProblemCase{"CutDiscountJustAboveTen",
                    [] { return cut("1000", "10.01"); },
                    {DiscountOutOfRange, Box::CutDiscount}},
        ProblemCase{
            "FullDiscountZero", [] { return fullPrice("80", "0"); }, {DiscountOutOfRange, Box::FullDiscount}},
        ProblemCase{"FullDiscountTooLarge",
                    [] { return fullPrice("80", "80折"); },
                    {DiscountOutOfRange, Box::FullDiscount}},
        // A current price above the full one is no discount.
        ProblemCase{"RateCurrentAboveFull",
                    [] { return rate("80", "100"); },
                    {CurrentAboveFull, Box::RateCurrentPrice}},
        ProblemCase{
            "RateHugeRatio", [] { return rate("1e-40", "1e30"); }, {CurrentAboveFull, Box::RateCurrentPrice}},
        // Divisors of zero.
        ProblemCase{"RateFullPriceZero", [] { return rate("0", "80"); }, {Zero, Box::RateFullPrice}},
        ProblemCase{"RateBothZero", [] { return rate("0", "0"); }, {Zero, Box::RateFullPrice}},
        // Results beyond what a price can hold.
        ProblemCase{
            "RateInfinitePrices", [] { return rate("1e39", "1e39"); }, {NotFinite, Box::RateFullPrice}},
        ProblemCase{"CutInfinitePrice", [] { return cut("1e400", "8"); }, {NotFinite, Box::CutFullPrice}},
        ProblemCase{
            "FullHugePrice", [] { return fullPrice("3e38", "0.1"); }, {NotFinite, Box::FullCurrentPrice}},
        ProblemCase{"FinalInfinitePrice", [] { return finalOf("1e39"); }, {NotFinite, Box::ListedPrice}}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// The defaults of the final-price calculator's boxes and switches.
FinalPriceInput defaults(const char* price) {
    // Designated initialisers must follow the declaration order of FinalPriceInput's fields. These
    // give three coupons, a platform offer of 满200减20 that repeats because noUpperLimit is set,
    // and a shop offer that is switched off.
    return FinalPriceInput{.listedPrice = price,
                           .coupon1Threshold = "99",
                           .coupon1Amount = "5",
                           .coupon2Threshold = "199",
                           .coupon2Amount = "10",
                           .coupon3Threshold = "299",
                           .coupon3Amount = "20",
                           .platformThreshold = "200",
                           .platformAmount = "20",
                           .shopThreshold = "300",
                           .shopAmount = "10",
                           .useCoupons = true,
                           .noUpperLimit = true,
                           .platformOffer = true,
                           .shopOffer = false};
}

// The two switches that the cases vary. Every other box and switch comes from defaults.
struct FinalCase {
    const char* name;
    const char* price;
    bool noUpperLimit;
    bool shopOffer;
    const char* expected;
};

class FinalPriceTest : public testing::TestWithParam<FinalCase> {};

// At 450 the highest coupon reached is 满299减20. Without an upper limit, the platform offer applies
// once per whole 200 in the listed price, here twice, giving 450 − 20 − 40 = 390. The count is
// taken from the listed price, not the couponed one: at 1000 it is five times, giving 880, where
// 980 would have given four. With the shop on, 1000 / 300 adds three times 10 off, giving 850.
TEST_P(FinalPriceTest, WithDefaultOffers) {
    FinalPriceInput input = defaults(GetParam().price);
    input.noUpperLimit = GetParam().noUpperLimit;
    input.shopOffer = GetParam().shopOffer;
    EXPECT_EQ(shown(finalPrice(input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prices, FinalPriceTest,
    testing::Values(FinalCase{"Coupon3AndPlatformTwice", "450", true, false, "390元"},
                    FinalCase{"Coupon1Only", "150", true, false, "145元"},
                    FinalCase{"Coupon2AtItsThreshold", "199", true, false, "189元"},
                    FinalCase{"BelowEveryThreshold", "98.9", true, false, "98.9元"},
                    FinalCase{"Coupon1AtItsThreshold", "99", true, false, "94元"},
                    FinalCase{"Coupon3AndPlatformFiveTimes", "1000", true, false, "880元"},
                    FinalCase{"PlatformOnceWithLimit", "450", false, false, "410元"},
                    FinalCase{"PlatformOnceWithLimitLarge", "1000", false, false, "960元"},
                    FinalCase{"ShopOnceWithoutLimit", "450", true, true, "380元"},
                    FinalCase{"ShopOnceWithLimit", "450", false, true, "400元"},
                    FinalCase{"ShopThriceWithoutLimit", "1000", true, true, "850元"},
                    FinalCase{"ShopOnceWithLimitLarge", "1000", false, true, "950元"},
                    FinalCase{"FullWidthPrice", "４５０", true, false, "390元"},
                    FinalCase{"GroupedPriceWithUnit", "1,000元", true, false, "880元"},
                    FinalCase{"Zero", "0", true, false, "0元"},
                    FinalCase{"JustBelowPlatformThreshold", "199.99", true, false, "189.99元"},
                    FinalCase{"PlatformThresholdReached", "200", true, false, "170元"}),
    [](const testing::TestParamInfo<FinalCase>& info) { return std::string(info.param.name); });

TEST(FinalPriceTest, SwitchesAndWholeNumberInputs) {
    FinalPriceInput noCoupons = defaults("450");
    noCoupons.useCoupons = false;
    // Coupons off leaves only the platform offer, twice: 450 − 40 = 410.
    EXPECT_EQ(shown(finalPrice(noCoupons)), "410元");

    FinalPriceInput noPlatform = defaults("450");
    noPlatform.platformOffer = false;
    EXPECT_EQ(shown(finalPrice(noPlatform)), "430元") << "上不封顶 alone applies no offer";

    // Thresholds and amounts count as whole numbers: 满99.9减5.9 is 满99减5.
    FinalPriceInput fractions = defaults("99.5");
    fractions.coupon1Threshold = "99.9";
    fractions.coupon1Amount = "5.9";
    EXPECT_EQ(shown(finalPrice(fractions)), "94.5元");

    // A coupon larger than the price leaves a negative price, shown as such.
    FinalPriceInput bigCoupon = defaults("100");
    bigCoupon.coupon1Amount = "150";
    // 100 reaches only coupon 1, now 150 off, and no platform threshold, so 100 − 150 = -50.
    EXPECT_EQ(shown(finalPrice(bigCoupon)), "-50元");

    // A result of a million or more is shown in exponent notation.
    FinalPriceInput large = defaults("1234567");
    large.useCoupons = false;
    large.platformOffer = false;
    EXPECT_EQ(shown(finalPrice(large)), "1.23457e+006元");

    // Coupon thresholds that are not ascending: the later matching test wins.
    FinalPriceInput unordered = defaults("250");
    unordered.coupon2Threshold = "300";
    EXPECT_EQ(shown(finalPrice(unordered)), "225元") << "coupon 1 (5) and platform once (20)";
}

// Without an upper limit the offer's count divides the listed price by its threshold. A zero
// threshold there is therefore refused as Zero, naming that box, and 0.0 counts as zero too.
TEST(FinalPriceTest, ZeroThresholdsWithoutUpperLimit) {
    FinalPriceInput platformZero = defaults("450");
    platformZero.platformThreshold = "0";
    EXPECT_EQ(problemOf(finalPrice(platformZero)), (Problem{ProblemKind::Zero, Box::PlatformThreshold}));

    FinalPriceInput shopZero = defaults("450");
    shopZero.shopOffer = true;
    shopZero.shopThreshold = "0.0";
    EXPECT_EQ(problemOf(finalPrice(shopZero)), (Problem{ProblemKind::Zero, Box::ShopThreshold}));

    // Nothing is divided when the offer is off or has its limit: no problem then.
    FinalPriceInput shopOff = defaults("450");
    shopOff.shopThreshold = "0";
    EXPECT_EQ(shown(finalPrice(shopOff)), "390元");
    FinalPriceInput limited = defaults("450");
    limited.noUpperLimit = false;
    limited.platformThreshold = "0";
    // With the limit on, the platform offer applies once: 450 − 20 − 20 = 410.
    EXPECT_EQ(shown(finalPrice(limited)), "410元");

    // A threshold below one yuan is no zero: it divides as typed, 满0.5减1 applies 900 times.
    FinalPriceInput half = defaults("450");
    half.useCoupons = false;
    half.platformThreshold = "0.5";
    half.platformAmount = "1";
    EXPECT_EQ(shown(finalPrice(half)), "-450元");
}

// The offer boxes in use are read like the price; those of a switched-off offer are not read at all.
TEST(FinalPriceTest, OfferBoxesInUseMustHoldAmounts) {
    // box points at the string_view member to overwrite, so one loop can spoil any offer box in
    // turn.
    struct Case {
        const char* name;
        std::string_view FinalPriceInput::*box;
        const char* text;
        Problem expected;
    };
    const Case cases[] = {
        {"Coupon1ThresholdEmpty", &FinalPriceInput::coupon1Threshold, "", {Empty, Box::Coupon1Threshold}},
        {"Coupon2AmountLetters", &FinalPriceInput::coupon2Amount, "十元", {NotANumber, Box::Coupon2Amount}},
        {"Coupon3ThresholdComma",
         &FinalPriceInput::coupon3Threshold,
         "2,99",
         {NotANumber, Box::Coupon3Threshold}},
        {"Coupon3AmountNegative", &FinalPriceInput::coupon3Amount, "-20", {Negative, Box::Coupon3Amount}},
        {"PlatformAmountEmpty", &FinalPriceInput::platformAmount, "", {Empty, Box::PlatformAmount}},
        {"PlatformThresholdLetters",
         &FinalPriceInput::platformThreshold,
         "abc",
         {NotANumber, Box::PlatformThreshold}},
    };
    for (const Case& c : cases) {
        FinalPriceInput input = defaults("450");
        // The texts are string literals with static storage, so the string_view stays valid
        // through the call.
        input.*c.box = c.text;
        EXPECT_EQ(problemOf(finalPrice(input)), c.expected) << c.name;
    }

    FinalPriceInput shop = defaults("450");
    shop.shopOffer = true;
    shop.shopAmount = "10元";
    // The shop offer applies once at 450 without a limit: 390 − 10 = 380.
    EXPECT_EQ(shown(finalPrice(shop)), "380元") << "a unit after an amount is fine";
    shop.shopThreshold = "三百";
    EXPECT_EQ(problemOf(finalPrice(shop)), (Problem{NotANumber, Box::ShopThreshold}));
    shop.shopOffer = false;
    EXPECT_EQ(shown(finalPrice(shop)), "390元") << "a switched-off offer's boxes are not read";

    FinalPriceInput noCoupons = defaults("450");
    noCoupons.useCoupons = false;
    noCoupons.coupon1Amount = "abc";
    // With coupons off, an unreadable coupon amount is never looked at, and the platform offer
    // alone gives 410.
    EXPECT_EQ(shown(finalPrice(noCoupons)), "410元");
}

TEST(FinalPriceTest, HugeValuesNeverOverflowIntegers) {
    // Three thousand million times the largest whole amount: counted and summed in double, where
    // 32-bit integers would wrap around to a harmless-looking figure.
    FinalPriceInput input = defaults("3e9");
    input.useCoupons = false;
    input.platformThreshold = "1";
    input.platformAmount = "1e12"; // saturates at 2147483647
    const auto result = finalPrice(input);
    ASSERT_TRUE(result.has_value());
    EXPECT_NEAR(*result, -6.4424509e18, 1e12);
}

} // namespace
