#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qr::detail {

/// Size of the BMP file header and info header before the pixel rows.
inline constexpr int kBmpHeaderSize = 54;

/// Bytes per stored pixel row: three per pixel, rounded up to a multiple of four.
constexpr std::int64_t bmpRowStride(int width) {
    return ((24LL * width + 31) / 32) * 4;
}

/// Where a symbol's modules land in the picture: its pixel size (the requested one, or larger where
/// the symbol and a margin of two modules need more, so a symbol is never cropped), the pixels per
/// module and the top-left pixel of the first module.
struct PixelLayout {
    int width = 0;
    int height = 0;
    int scale = 1;
    int left = 0;
    int top = 0;
};

/// The layout of a symbol of `modules` x `modules` in a picture of width x height pixels.
PixelLayout ScaleToPixels(int modules, int width, int height);

/// The 24-bit BMP file of a square symbol painted at `layout`: a module is dark (foreground) when the
/// lowest bit of its byte is set, everything else is background; colours are 0x00BBGGRR. `modules`
/// holds the symbol row after row.
std::vector<std::uint8_t> MatrixToBitmap(std::span<const std::uint8_t> modules, int side,
                                         const PixelLayout& layout, std::int32_t background,
                                         std::int32_t foreground);

} // namespace qr::detail
