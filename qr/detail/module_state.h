#pragma once

#include "qr/detail/qr_code.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace qr::detail {

/// The module's process-wide state. A call updates it under `mutex` once its picture is made (the work
/// itself runs outside the lock, so calls on several threads encode at the same time); a call that
/// fails leaves it as it was.
struct ModuleState {
    std::mutex mutex;
    std::int32_t backgroundColour = 0;
    std::int32_t foregroundColour = 0;
    QrCode sharedCode; // the last symbol made
};

/// The source of the module entry's own reports.
inline constexpr std::string_view moduleName = "二维码模块";

ModuleState& moduleState();

/// A copy of the last symbol made, read under the module lock.
QrCode sharedCodeSnapshot();

} // namespace qr::detail
