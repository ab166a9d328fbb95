#include "qr/capacity.h"

#include "qr/detail/ec_level.h"
#include "qr/detail/qr_encoder.h"
#include "qr/detail/qr_version.h"
#include "text/ascii.h"

namespace qr {

namespace {

// What a version keeps free for the header: four mode bits and a count of up to sixteen, with room for
// the terminator (the encoder's rule for choosing a version).
constexpr int kHeaderBytes = 3;

} // namespace

std::size_t byteModeCapacity(std::string_view level) {
    const auto found = detail::levelByName(text::asciiUpper(level));
    if (!found)
        return 0;
    const detail::QrVersion& largest = detail::kVersionTable.back();
    return static_cast<std::size_t>(largest.layoutFor(*found).dataCodewords() - kHeaderBytes);
}

bool reportsTextTooLong(const ErrorReport& report) {
    if (report.className != detail::QrEncoder::kClassName)
        return false;
    return report.methodName == "初始化二维码" ||
           (report.methodName == "追加长度信息" && report.message == "要添加信息过多");
}

} // namespace qr
