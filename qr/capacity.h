#pragma once

#include "qr/qr_module.h"

#include <cstddef>
#include <string_view>

namespace qr {

/// The most bytes of text one symbol (the largest version) holds at `level` ("L", "M", "Q" or "H", either
/// case) in byte mode, the mode of every text with a lower-case letter or a Chinese character; 0 for a
/// text that names no level.
std::size_t byteModeCapacity(std::string_view level);

/// Whether `report` is the module's way of saying that a text is longer than the largest symbol holds.
bool reportsTextTooLong(const ErrorReport& report);

} // namespace qr
