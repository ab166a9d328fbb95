#include "qr/qr_module.h"

#include "qr/detail/bitmap.h"
#include "qr/detail/ec_level.h"
#include "qr/detail/gf256.h"
#include "qr/detail/module_state.h"
#include "qr/detail/qr_encoder.h"
#include "qr/detail/reed_solomon_encoder.h"
#include "qr/detail/report.h"
#include "text/ascii.h"

#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace qr {

using namespace detail;

std::string describe(const ErrorReport& report) {
    return "异常来源：[" + report.className + "]\n方法名称：" + report.methodName + "()\n异常信息：" +
           report.message;
}

namespace detail {

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

QrCode sharedCodeSnapshot() {
    ModuleState& state = moduleState();
    const std::lock_guard lock(state.mutex);
    return state.sharedCode;
}

namespace {

constexpr int kDefaultSide = 100;
// Larger pictures are refused: a 24-bit picture of 8192 x 8192 pixels is already 192 MiB.
constexpr int kLargestSide = 8192;

// The text without ASCII spaces and ideographic spaces (U+3000, UTF-8 E3 80 80) is empty.
bool onlySpaces(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        if (text[index] == ' ') {
            ++index;
        } else if (text.substr(index, 3) == "\xE3\x80\x80") {
            index += 3;
        } else {
            return false;
        }
    }
    return true;
}

std::expected<EcLevel, ErrorReport> parseLevel(std::optional<std::string_view> level) {
    if (!level)
        return kLevelL;
    if (const auto found = levelByName(text::asciiUpper(*level)))
        return *found;
    return fault(moduleName, "创建二维码", "容错等级必须为L、M、Q、H四个之一。");
}

// The symbol in a record of the call's own, so that calls on other threads can encode at the same time.
std::expected<void, ErrorReport> EncodeToMatrix(std::string_view text, const EcLevel& level, QrCode& code) {
    const QrEncoder encoder;
    return encoder.encode(text, level, code);
}

} // namespace
} // namespace detail

void initModule() {
    static std::once_flag once;
    std::call_once(once, [] {
        qrField();
        sharedReedSolomonEncoder();
        ModuleState& state = moduleState();
        const std::lock_guard lock(state.mutex);
        state.sharedCode.resetNumbers();
    });
}

QrImage CreateQrCode(std::string_view text, std::optional<std::string_view> level, int width, int height,
                     std::int32_t background, std::int32_t foreground) {
    initModule();
    QrImage image;
    const auto fail = [&image](ErrorReport report) {
        image.error = std::move(report);
        return image;
    };
    if (onlySpaces(text))
        return fail(makeReport(moduleName, "编码", "没有编码内容"));
    const std::expected<EcLevel, ErrorReport> chosenLevel = parseLevel(level);
    if (!chosenLevel)
        return fail(chosenLevel.error());
    if (width <= 0)
        width = kDefaultSide;
    if (height <= 0)
        height = kDefaultSide;
    if (width > kLargestSide || height > kLargestSide) {
        return fail(makeReport(moduleName, "创建二维码", "图片宽度和高度不能超过8192像素。"));
    }

    // The symbol is made in a record of its own and replaces the shared one only when the whole call
    // succeeded, so a failed call leaves the module exactly as the last good one did. Only that update
    // takes the lock: the encoding and the painting of calls on other threads go on meanwhile. The record
    // is the thread's own and trades places with the shared one, so its matrix's storage is reused from
    // call to call instead of allocated anew.
    thread_local QrCode code;
    try {
        if (const auto encoded = EncodeToMatrix(text, *chosenLevel, code); !encoded)
            return fail(encoded.error());
        const int side = code.matrix.width();
        image.bmp = MatrixToBitmap(code.matrix.data(), side, ScaleToPixels(side, width, height), background,
                                   foreground);
    } catch (const std::bad_alloc&) {
        // A large picture on a machine short of memory: a report like any other, nothing half-changed.
        return fail(makeReport(moduleName, "创建二维码", "内存不足，无法生成图片。"));
    }
    ModuleState& state = moduleState();
    const std::lock_guard lock(state.mutex);
    state.backgroundColour = background;
    state.foregroundColour = foreground;
    std::swap(state.sharedCode, code);
    return image;
}

} // namespace qr
