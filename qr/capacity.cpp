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

// The data bits of each mode: ten for three digits (four or seven for the last one or two), eleven for
// two alphanumeric characters (six for a last one), eight for a byte.
std::size_t charactersIn(TextMode mode, std::size_t bits) {
    switch (mode) {
    case TextMode::Numeric:
        return 3 * (bits / 10) + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0);
    case TextMode::Alphanumeric:
        return 2 * (bits / 11) + (bits % 11 >= 6 ? 1 : 0);
    case TextMode::Byte:
        break;
    }
    return bits / 8;
}

} // namespace

TextMode textMode(std::string_view text) {
    const detail::QrMode mode = detail::QrEncoder().pickMode(text);
    if (mode.sameAs(detail::kNumericMode))
        return TextMode::Numeric;
    if (mode.sameAs(detail::kAlphanumericMode))
        return TextMode::Alphanumeric;
    return TextMode::Byte;
}

std::size_t capacity(TextMode mode, std::string_view level) {
    const auto found = detail::levelByName(text::asciiUpper(level));
    if (!found)
        return 0;
    const detail::QrVersion& largest = detail::kVersionTable.back();
    const int dataBytes = largest.layoutFor(*found).dataCodewords() - kHeaderBytes;
    return charactersIn(mode, static_cast<std::size_t>(dataBytes) * 8);
}

bool reportsTextTooLong(const ErrorReport& report) {
    if (report.className != detail::QrEncoder::kClassName)
        return false;
    return report.methodName == "初始化二维码" ||
           (report.methodName == "追加长度信息" && report.message == "要添加信息过多");
}

} // namespace qr
