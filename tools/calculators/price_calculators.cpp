/*
 * Reads the calculators' box texts as prices and discounts and works out the four calculators'
 * results, each returned as a std::expected holding either the figures or the first Problem met.
 * Every box goes through money or tenths, which tell an empty box, a non-number, a negative amount
 * and a discount out of range apart and name the box; offer reads a threshold and amount pair
 * through money. Each calculator reads its boxes in a fixed order, so when several are wrong the
 * first one read is reported. Inputs are brought to float before computing, and results are
 * checked for infinity before they are returned.
 */
#include "tools/calculators/price_calculators.h"

#include "tools/calculators/number_text.h"

#include <cmath>
#include <optional>

namespace calculators {
namespace {

// Thresholds are compared with a small tolerance, so a price typed as 199 meets a threshold of 199
// even after its trip through single precision.
constexpr double kTolerance = 1e-7;

// True also when the price falls short by up to kTolerance: 198.99999995 against 199 counts as
// reaching it.
bool atLeast(double price, double threshold) {
    return price - threshold >= -kTolerance;
}

// Strictly above by more than the tolerance, so a price equal to the threshold is not more than
// it.
bool moreThan(double price, double threshold) {
    return price - threshold > kTolerance;
}

// Below by more than the tolerance; for any pair it is exactly the opposite of atLeast.
bool lessThan(double price, double threshold) {
    return price - threshold < -kTolerance;
}

// Used on the float results, where an input read as an infinity carries through into the figures.
bool allFinite(std::initializer_list<float> values) {
    for (const float value : values) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The unexpected converts to any std::expected whose error is Problem, so every reader below can
// return it whatever its value type.
std::unexpected<Problem> refused(ProblemKind kind, Box box) {
    return std::unexpected(Problem{kind, box});
}

constexpr std::string_view kYuan = "元";
constexpr std::string_view kZhe = "折";

// A price or an amount: a number of 0 or more, with "元" after it if the user likes.
std::expected<double, Problem> money(std::string_view text, Box box) {
    // Tested before reading, so an empty box is reported as Empty; a box holding only blanks gets
    // past here and is refused as NotANumber.
    if (text.empty())
        return refused(ProblemKind::Empty, box);
    const std::optional<double> number = readBoxNumber(text, kYuan);
    if (!number)
        return refused(ProblemKind::NotANumber, box);
    // "-0" reads as -0.0, which is not below 0 and so is accepted as zero.
    if (*number < 0)
        return refused(ProblemKind::Negative, box);
    return *number;
}

// A discount in 折, in single precision: more than 0 and at most 10 (no discount at all).
std::expected<float, Problem> tenths(std::string_view text, Box box) {
    if (text.empty())
        return refused(ProblemKind::Empty, box);
    const std::optional<double> number = readBoxNumber(text, kZhe);
    if (!number)
        return refused(ProblemKind::NotANumber, box);
    // The range is tested on the float that is actually used: "0" and "10.5" are refused, "10" is
    // accepted.
    const auto discount = static_cast<float>(*number);
    if (!(discount > 0.0f && discount <= 10.0f))
        return refused(ProblemKind::DiscountOutOfRange, box);
    return discount;
}

// One offer's threshold and amount, as typed and as whole numbers.
struct Offer {
    double threshold = 0;
    std::int32_t wholeThreshold = 0;
    std::int32_t wholeAmount = 0;
};

std::expected<Offer, Problem> offer(std::string_view threshold, Box thresholdBox, std::string_view amount,
                                    Box amountBox) {
    // The threshold is read first, so when both boxes are wrong the threshold's box is the one
    // named.
    const auto typedThreshold = money(threshold, thresholdBox);
    if (!typedThreshold)
        return std::unexpected(typedThreshold.error());
    const auto typedAmount = money(amount, amountBox);
    if (!typedAmount)
        return std::unexpected(typedAmount.error());
    // wholeNumber truncates: a threshold typed as 99.9 is compared as 99, while the typed 99.9 is
    // kept for dividing when there is no upper limit.
    return Offer{*typedThreshold, wholeNumber(*typedThreshold), wholeNumber(*typedAmount)};
}

} // namespace

std::expected<DiscountRate, Problem> discountRate(std::string_view fullPrice, std::string_view currentPrice) {
    const auto typedFull = money(fullPrice, Box::RateFullPrice);
    if (!typedFull)
        return std::unexpected(typedFull.error());
    const auto typedCurrent = money(currentPrice, Box::RateCurrentPrice);
    if (!typedCurrent)
        return std::unexpected(typedCurrent.error());
    // Both prices are compared and divided as floats; an equal pair passes and gives 10 折 with a
    // saving of 0.
    const auto current = static_cast<float>(*typedCurrent);
    const auto full = static_cast<float>(*typedFull);
    if (full == 0.0f)
        return refused(ProblemKind::Zero, Box::RateFullPrice);
    // A price raised is no discount: "12折" would only puzzle.
    if (current > full)
        return refused(ProblemKind::CurrentAboveFull, Box::RateCurrentPrice);
    // Example: full 99, current 33 gives 33 / 99 × 10 = 3.333..., rounded to 3.33 折, with a saving
    // of 66.
    const auto discount = static_cast<float>(roundToCents(static_cast<double>(current) / full * 10.0));
    const auto saving = static_cast<float>(static_cast<double>(full) - current);
    if (!allFinite({discount, saving}))
        return refused(ProblemKind::NotFinite, Box::RateFullPrice);
    return DiscountRate{discount, saving};
}

std::expected<DiscountedPrice, Problem> discountedPrice(std::string_view fullPrice,
                                                        std::string_view discount) {
    const auto typedFull = money(fullPrice, Box::CutFullPrice);
    if (!typedFull)
        return std::unexpected(typedFull.error());
    const auto tenthsOff = tenths(discount, Box::CutDiscount);
    if (!tenthsOff)
        return std::unexpected(tenthsOff.error());
    // Example: full 199 at 8.5 折 gives 169.15 and a saving of 29.85.
    const auto full = static_cast<float>(*typedFull);
    const auto price = static_cast<float>(roundToCents(static_cast<double>(full) * *tenthsOff / 10.0));
    if (!std::isfinite(price))
        return refused(ProblemKind::NotFinite, Box::CutFullPrice);
    // The saving is taken from the price as shown, so that the two figures on screen add up.
    const float shownPrice = readSingle(formatNumber(price));
    const auto saving = static_cast<float>(static_cast<double>(full) - shownPrice);
    if (!std::isfinite(saving))
        return refused(ProblemKind::NotFinite, Box::CutFullPrice);
    return DiscountedPrice{price, saving};
}

std::expected<float, Problem> fullPrice(std::string_view currentPrice, std::string_view discount) {
    const auto typedCurrent = money(currentPrice, Box::FullCurrentPrice);
    if (!typedCurrent)
        return std::unexpected(typedCurrent.error());
    const auto tenthsOff = tenths(discount, Box::FullDiscount);
    if (!tenthsOff)
        return std::unexpected(tenthsOff.error());
    // Example: 88.88 at 10 折 gives 8.888, rounded to 8.89, times ten 88.9.
    const auto current = static_cast<float>(*typedCurrent);
    // Rounding before the factor ten leaves at most one decimal place: 88 at 7 折 is 125.7.
    const auto full = static_cast<float>(roundToCents(static_cast<double>(current) / *tenthsOff) * 10.0);
    if (!std::isfinite(full))
        return refused(ProblemKind::NotFinite, Box::FullCurrentPrice);
    return full;
}

namespace {

// The one coupon a price earns: later tiers overwrite earlier ones, so the highest tier it reaches.
std::expected<std::int32_t, Problem> couponFor(const FinalPriceInput& in, double price) {
    // All three tiers are read and checked even when the price reaches none of them, so a bad box
    // in any tier refuses the whole result, tier 1's boxes first.
    const auto c1 = offer(in.coupon1Threshold, Box::Coupon1Threshold, in.coupon1Amount, Box::Coupon1Amount);
    if (!c1)
        return std::unexpected(c1.error());
    const auto c2 = offer(in.coupon2Threshold, Box::Coupon2Threshold, in.coupon2Amount, Box::Coupon2Amount);
    if (!c2)
        return std::unexpected(c2.error());
    const auto c3 = offer(in.coupon3Threshold, Box::Coupon3Threshold, in.coupon3Amount, Box::Coupon3Amount);
    if (!c3)
        return std::unexpected(c3.error());
    const double t1 = c1->wholeThreshold;
    const double t2 = c2->wholeThreshold;
    const double t3 = c3->wholeThreshold;
    // With thresholds 99, 199 and 299: a price of 99 passes only the first test and earns tier 1's
    // amount; 250 fails the first (it is not below 199), passes the second and fails the third,
    // earning tier 2's; 450 passes the second and the third, so tier 3's overwrites; 50 passes
    // none and earns 0.
    std::int32_t coupon = 0;
    if (atLeast(price, t1) && lessThan(price, t2))
        coupon = c1->wholeAmount;
    if (moreThan(price, t1) && atLeast(price, t2))
        coupon = c2->wholeAmount;
    if (moreThan(price, t1) && moreThan(price, t2) && atLeast(price, t3))
        coupon = c3->wholeAmount;
    return coupon;
}

// A full-reduction offer and how many times it applies (once when the price reaches its threshold).
struct Reduction {
    Offer offer;
    // A double, so it multiplies straight into the sum of reductions and can hold the count trunc
    // gives.
    double times = 0;
};

std::expected<Reduction, Problem> reductionFor(std::string_view threshold, Box thresholdBox,
                                               std::string_view amount, Box amountBox, double price) {
    const auto typed = offer(threshold, thresholdBox, amount, amountBox);
    if (!typed)
        return std::unexpected(typed.error());
    // Here an offer applies at most once; finalPrice overwrites times when there is no upper
    // limit.
    return Reduction{*typed, atLeast(price, typed->wholeThreshold) ? 1.0 : 0.0};
}

} // namespace

std::expected<float, Problem> finalPrice(const FinalPriceInput& in) {
    const auto typedPrice = money(in.listedPrice, Box::ListedPrice);
    if (!typedPrice)
        return std::unexpected(typedPrice.error());
    // The listed price is brought to single precision like the other calculators' inputs, and that
    // value is what coupons and thresholds are compared with.
    const double price = static_cast<float>(*typedPrice);

    // An offer whose switch is off is never read, so its boxes may hold anything.
    std::int32_t coupon = 0;
    if (in.useCoupons) {
        const auto earned = couponFor(in, price);
        if (!earned)
            return std::unexpected(earned.error());
        coupon = *earned;
    }
    Reduction platform;
    if (in.platformOffer) {
        const auto typed = reductionFor(in.platformThreshold, Box::PlatformThreshold, in.platformAmount,
                                        Box::PlatformAmount, price);
        if (!typed)
            return std::unexpected(typed.error());
        platform = *typed;
    }
    Reduction shop;
    if (in.shopOffer) {
        const auto typed =
            reductionFor(in.shopThreshold, Box::ShopThreshold, in.shopAmount, Box::ShopAmount, price);
        if (!typed)
            return std::unexpected(typed.error());
        shop = *typed;
    }

    // Without an upper limit an offer applies once for every full threshold the price contains.
    const double exactPrice = *typedPrice;
    // The zero test is made only here, where the threshold divides; the shop's threshold is tested
    // before the platform's. Example: 450 with the platform's 200 off 20 gives trunc(2.25) = 2
    // times.
    if (in.shopOffer && in.noUpperLimit) {
        if (shop.offer.threshold == 0.0)
            return refused(ProblemKind::Zero, Box::ShopThreshold);
        // Divides by the typed threshold, not the whole one that decided whether the offer applies
        // at all.
        shop.times = std::trunc(exactPrice / shop.offer.threshold);
    }
    if (in.platformOffer && in.noUpperLimit) {
        if (platform.offer.threshold == 0.0)
            return refused(ProblemKind::Zero, Box::PlatformThreshold);
        platform.times = std::trunc(exactPrice / platform.offer.threshold);
    }

    // Example: platform 2 × 20 plus no shop offer gives 40; with tier 3's coupon of 20, a listed
    // 450 comes to 450 − 20 − 40 = 390.
    const auto reductions =
        static_cast<float>(platform.times * platform.offer.wholeAmount + shop.times * shop.offer.wholeAmount);
    // Nothing stops at zero: a price of 10 with an upper limit and a platform offer of 10 off 20
    // gives −10.
    const auto result = static_cast<float>(price - static_cast<float>(coupon) - reductions);
    if (!allFinite({reductions, result}))
        return refused(ProblemKind::NotFinite, Box::ListedPrice);
    return result;
}

// Example: 8 with "折" gives "8折"; 1234567 with "元" gives "1.23457e+006元".
std::string resultText(float value, std::string_view unit) {
    std::string text = formatNumber(value);
    text.append(unit);
    return text;
}

} // namespace calculators
