#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace calculators {

/// The input boxes of the calculators, so that a problem can name the one it is about.
enum class Box {
    RateFullPrice,    // 编辑框9
    RateCurrentPrice, // 编辑框8
    CutFullPrice,     // 编辑框13
    CutDiscount,      // 编辑框14
    FullCurrentPrice, // 编辑框12
    FullDiscount,     // 编辑框11
    ListedPrice,      // 编辑框17
    Coupon1Threshold,
    Coupon1Amount,
    Coupon2Threshold,
    Coupon2Amount,
    Coupon3Threshold,
    Coupon3Amount,
    PlatformThreshold,
    PlatformAmount,
    ShopThreshold,
    ShopAmount,
};

/// Why a calculator gives no result.
enum class ProblemKind {
    Empty,              // the box is empty
    NotANumber,         // the box holds more than a number and its unit (see readBoxNumber)
    Negative,           // a price or an amount below zero
    DiscountOutOfRange, // a discount outside (0, 10] 折
    CurrentAboveFull,   // the current price is above the full price: no discount at all
    Zero,               // a divisor of 0: the full price, or a threshold with "no upper limit"
    NotFinite,          // the result is too large (or not a number at all) for a price
};

struct Problem {
    ProblemKind kind;
    Box box; ///< the box it is about; for NotFinite the calculator's first box
    friend bool operator==(const Problem&, const Problem&) = default;
};

struct DiscountRate {
    float discount; // in 折, two decimal places
    float saving;   // in yuan
};

/// Which discount a cut from `fullPrice` to `currentPrice` amounts to, and how much it saves.
std::expected<DiscountRate, Problem> discountRate(std::string_view fullPrice, std::string_view currentPrice);

struct DiscountedPrice {
    float price;  // in yuan, two decimal places
    float saving; // the full price minus the price as shown, so the two shown figures add up
};

/// What a discount of `discount` 折 makes of `fullPrice`.
std::expected<DiscountedPrice, Problem> discountedPrice(std::string_view fullPrice,
                                                        std::string_view discount);

/// The price before a discount of `discount` 折 turned it into `currentPrice`.
std::expected<float, Problem> fullPrice(std::string_view currentPrice, std::string_view discount);

/// The final-price calculator's boxes and switches, as the widgets hold them.
struct FinalPriceInput {
    std::string_view listedPrice;
    std::string_view coupon1Threshold, coupon1Amount;
    std::string_view coupon2Threshold, coupon2Amount;
    std::string_view coupon3Threshold, coupon3Amount;
    std::string_view platformThreshold, platformAmount;
    std::string_view shopThreshold, shopAmount;
    bool useCoupons = true;
    bool noUpperLimit = true;
    bool platformOffer = true;
    bool shopOffer = false;
};

/// What the buyer pays after the best coupon and the full-reduction offers; may be negative.
std::expected<float, Problem> finalPrice(const FinalPriceInput& input);

/// The result as the boxes show it: the number and its unit ("折" or "元").
std::string resultText(float value, std::string_view unit);

} // namespace calculators
