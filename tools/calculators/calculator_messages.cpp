/*
 * Turns a Problem found in a calculator's input into the caption and text of the message shown to
 * the user. problemMessage chooses the text by the problem's kind and mostly prefixes it with
 * boxName, so the message says which box to fix. A few boxes have fixed empty-box wordings in
 * emptyMessage, and a zero divisor is named as the platform or shop threshold, or otherwise as the
 * full price.
 */
#include "tools/calculators/calculator_messages.h"

#include <string_view>

namespace calculators {
namespace {

constexpr std::string_view kInputCaption = "请输入数值";

// Discount boxes accept a discount suffix instead of a currency one, so their not-a-number hint
// gives different examples.
bool isDiscount(Box box) {
    return box == Box::CutDiscount || box == Box::FullDiscount;
}

// The box as the user finds it on the page: its label, or its row and the word before it.
std::string boxName(Box box) {
    switch (box) {
    case Box::RateFullPrice:
    case Box::CutFullPrice:
        return "“原价”";
    case Box::RateCurrentPrice:
    case Box::FullCurrentPrice:
        return "“现价”";
    case Box::CutDiscount:
        return "“打折”";
    case Box::FullDiscount:
        return "“折扣”";
    case Box::ListedPrice:
        return "“活动挂牌价格”";
    case Box::Coupon1Threshold:
        return "优惠券1“满”后面的金额";
    case Box::Coupon1Amount:
        return "优惠券1“减”后面的金额";
    case Box::Coupon2Threshold:
        return "优惠券2“满”后面的金额";
    case Box::Coupon2Amount:
        return "优惠券2“减”后面的金额";
    case Box::Coupon3Threshold:
        return "优惠券3“满”后面的金额";
    case Box::Coupon3Amount:
        return "优惠券3“减”后面的金额";
    case Box::PlatformThreshold:
        return "平台满减“满”后面的金额";
    case Box::PlatformAmount:
        return "平台满减“减”后面的金额";
    case Box::ShopThreshold:
        return "店铺满减“满”后面的金额";
    case Box::ShopAmount:
        return "店铺满减“减”后面的金额";
    }
    // Reached only for a value outside the enumerators, which yields an empty name.
    return {};
}

// The empty boxes the calculators have always named in words of their own.
std::string_view emptyMessage(Box box) {
    switch (box) {
    case Box::RateFullPrice:
    case Box::CutFullPrice:
        return "原价数据不能为空！";
    case Box::RateCurrentPrice:
        return "打折数据不能为空！";
    case Box::CutDiscount:
        return "折扣数据不能为空！";
    case Box::FullCurrentPrice:
    case Box::FullDiscount:
        return "计算数据不能为空！";
    case Box::ListedPrice:
        return "活动价格数据不能为空！";
    // An empty view tells problemMessage to build the generic message from boxName instead.
    default:
        return {};
    }
}

constexpr std::string_view kDiscountScale =
    "折扣按十分制填写：8.5 表示八五折，即按原价的 85% 付款；10 表示不打折。";

std::string notANumber(Box box) {
    if (isDiscount(box))
        return boxName(box) + "填的不是数值！请只填写数字，后面可以带“折”，例如 8.5 或 8.5折。";
    return boxName(box) + "填的不是数值！请只填写数字，后面可以带“元”，例如 1,299.00 或 80元。";
}

std::string zeroDivisor(Box box) {
    switch (box) {
    case Box::PlatformThreshold:
        return "勾选“上不封顶”时，平台满减的门槛金额不能为0！";
    case Box::ShopThreshold:
        return "勾选“上不封顶”时，店铺满减的门槛金额不能为0！";
    // Any box other than the two thresholds is reported as a zero full price, the divisor of the
    // discount.
    default:
        return "原价不能为0，无法计算折扣！";
    }
}

} // namespace

ProblemMessage problemMessage(const Problem& problem) {
    const std::string caption(kInputCaption);
    switch (problem.kind) {
    case ProblemKind::Empty:
        // Example: an empty Coupon1Amount has no specific wording here, so its message is its
        // boxName followed by the generic not-filled text.
        if (const std::string_view specific = emptyMessage(problem.box); !specific.empty())
            return {caption, std::string(specific)};
        return {caption, boxName(problem.box) + "没有填写！请填写数字，例如 99。"};
    case ProblemKind::NotANumber:
        return {caption, notANumber(problem.box)};
    case ProblemKind::Negative:
        return {caption, boxName(problem.box) + "不能是负数！请填写 0 或更大的数。"};
    case ProblemKind::DiscountOutOfRange:
        return {caption, boxName(problem.box) + "要大于 0、不超过 10！" + std::string(kDiscountScale)};
    case ProblemKind::CurrentAboveFull:
        return {caption, "“现价”比“原价”还高，没有打折！请检查两个价格是否填反了。"};
    case ProblemKind::Zero:
        return {caption, zeroDivisor(problem.box)};
    // The only kind whose caption is not kInputCaption.
    case ProblemKind::NotFinite:
        return {"计算错误", "计算结果不是有效的数值，请检查输入的数值是否过大！"};
    }
    // Reached only for a kind outside the enumerators, which leaves the text empty.
    return {caption, {}};
}

} // namespace calculators
