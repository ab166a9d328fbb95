#include "qr/detail/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qr::detail {

PixelLayout ScaleToPixels(int modules, int width, int height) {
    const int quietWidth = modules + 4;
    const int quietHeight = modules + 4;
    PixelLayout layout;
    layout.width = std::max(width, quietWidth);
    layout.height = std::max(height, quietHeight);
    layout.scale = std::max(1, std::min(layout.width / quietWidth, layout.height / quietHeight));
    layout.left = (layout.width - modules * layout.scale) / 2;
    layout.top = (layout.height - modules * layout.scale) / 2;
    return layout;
}

namespace {

void putLittleEndian(std::uint8_t* target, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        target[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

using Bgr = std::array<std::uint8_t, 3>;

// 0x00BBGGRR colours, stored blue, green, red.
Bgr bgrOf(std::int32_t colour) {
    const auto value = static_cast<std::uint32_t>(colour);
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

void paint(std::uint8_t* target, const Bgr& colour, int pixels) {
    for (int i = 0; i < pixels; ++i, target += 3) {
        target[0] = colour[0];
        target[1] = colour[1];
        target[2] = colour[2];
    }
}

// One pixel, then doubling copies: a row of one colour without a pixel loop.
void fillRow(std::uint8_t* row, const Bgr& colour, int pixels) {
    if (pixels <= 0)
        return;
    paint(row, colour, 1);
    const auto total = static_cast<std::size_t>(pixels) * 3;
    for (std::size_t done = 3; done < total;) {
        const std::size_t step = std::min(done, total - done);
        std::memcpy(row + done, row, step);
        done += step;
    }
}

} // namespace

std::vector<std::uint8_t> MatrixToBitmap(std::span<const std::uint8_t> modules, int side,
                                         const PixelLayout& layout, std::int32_t background,
                                         std::int32_t foreground) {
    const int width = layout.width;
    const int height = layout.height;
    const auto stride = static_cast<std::size_t>(bmpRowStride(width));
    const std::size_t fileSize = kBmpHeaderSize + stride * static_cast<std::size_t>(height);
    // The picture is the only allocation: pixels are painted straight into it, a module row once and
    // then copied for the other pixel rows of its scale. Row padding stays zero.
    std::vector<std::uint8_t> file(fileSize, 0);

    std::uint8_t* header = file.data();
    header[0] = 'B';
    header[1] = 'M';
    putLittleEndian(header + 2, static_cast<std::uint32_t>(fileSize), 4);
    putLittleEndian(header + 10, kBmpHeaderSize, 4);
    putLittleEndian(header + 14, 40, 4);
    putLittleEndian(header + 18, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(header + 22, static_cast<std::uint32_t>(height), 4); // positive: rows bottom-up
    putLittleEndian(header + 26, 1, 2);
    putLittleEndian(header + 28, 24, 2);
    if (height == 0)
        return file;

    std::uint8_t* const pixels = file.data() + kBmpHeaderSize;
    const auto rowAt = [&](int y) { return pixels + stride * static_cast<std::size_t>(height - 1 - y); };
    const auto rowBytes = static_cast<std::size_t>(width) * 3;

    const Bgr dark = bgrOf(foreground);

    // The top pixel row lies in the margin (the layout keeps two modules free around the symbol), so it is
    // painted first and is the background every other row starts from.
    const std::uint8_t* const plain = rowAt(0);
    fillRow(rowAt(0), bgrOf(background), width);
    const int symbolBottom = layout.top + side * layout.scale;
    for (int y = 1; y < height; ++y) {
        std::uint8_t* row = rowAt(y);
        if (y < layout.top || y >= symbolBottom) {
            std::memcpy(row, plain, rowBytes);
            continue;
        }
        if ((y - layout.top) % layout.scale != 0) {
            std::memcpy(row, rowAt(y - 1), rowBytes);
            continue;
        }
        std::memcpy(row, plain, rowBytes);
        const std::uint8_t* moduleRow =
            modules.data() + static_cast<std::size_t>((y - layout.top) / layout.scale) * side;
        for (int x = 0; x < side;) {
            if ((moduleRow[x] & 1) == 0) {
                ++x;
                continue;
            }
            const int runStart = x;
            while (x < side && (moduleRow[x] & 1) != 0)
                ++x;
            paint(row + 3 * static_cast<std::size_t>(layout.left + runStart * layout.scale), dark,
                  (x - runStart) * layout.scale);
        }
    }
    return file;
}

} // namespace qr::detail
