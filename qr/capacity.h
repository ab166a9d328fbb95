#pragma once

#include "qr/qr_module.h"

#include <cstddef>
#include <string_view>

namespace qr {

/// How the module packs a text into a symbol: digits only; digits, capital letters, the space and
/// "$%*+-./:"; or byte by byte (every other text, one with a lower-case letter or a Chinese character
/// among them).
enum class TextMode { Numeric, Alphanumeric, Byte };

/// The mode the module packs `text` in.
TextMode textMode(std::string_view text);

/// The most characters of `mode` (bytes, in byte mode) that one symbol, the largest, holds at `level`
/// ("L", "M", "Q" or "H", either case); 0 for a text that names no level.
std::size_t capacity(TextMode mode, std::string_view level);

/// Whether `report` is the module's way of saying that a text is longer than the largest symbol holds.
bool reportsTextTooLong(const ErrorReport& report);

} // namespace qr
