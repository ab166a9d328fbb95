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

// Eight pixels of one colour (0x00BBGGRR, stored blue, green, red) and the first eight bytes again: a run of
// pixels is filled eight bytes at a time from offsets 0, 8 and 16, the colours staying in step.
using Stripe = std::array<std::uint8_t, 32>;

Stripe stripeOf(std::int32_t colour) {
    const auto value = static_cast<std::uint32_t>(colour);
    const std::array<std::uint8_t, 3> bgr{static_cast<std::uint8_t>(value >> 16),
                                          static_cast<std::uint8_t>(value >> 8),
                                          static_cast<std::uint8_t>(value)};
    Stripe stripe;
    for (std::size_t i = 0; i < stripe.size(); ++i)
        stripe[i] = bgr[i % 3];
    return stripe;
}

// Fills `bytes` bytes (whole pixels) from a pixel boundary with the stripe's colour, writing up to seven
// bytes more, which continue the same colour.
void fillPixels(std::uint8_t* target, const Stripe& stripe, std::size_t bytes) {
    for (std::size_t done = 0; done < bytes; done += 8)
        std::memcpy(target + done, stripe.data() + done % 24, 8);
}

// Paints a row of modules of at most eight pixels each: every module is its colour's first `Stores` times
// eight bytes, whose bytes past the module are painted over by the next one.
template <int Stores>
void paintSmallModules(std::uint8_t* target, const std::uint8_t* cells, int side, std::size_t moduleBytes,
                       const Stripe& light, const Stripe& dark) {
    // The colour is picked by address, not by a branch: modules are as good as random, and a mispredicted
    // branch per module would cost more than painting it.
    std::array<std::uint8_t, 2 * sizeof(Stripe)> colours;
    std::memcpy(colours.data(), light.data(), sizeof(Stripe));
    std::memcpy(colours.data() + sizeof(Stripe), dark.data(), sizeof(Stripe));
    for (int x = 0; x < side; ++x, target += moduleBytes) {
        const std::uint8_t* colour =
            colours.data() + sizeof(Stripe) * (cells[x] & 1u); // dark: lowest bit set
        for (int store = 0; store < Stores; ++store)
            std::memcpy(target + 8 * store, colour + 8 * store, 8);
    }
}

void paintModules(std::uint8_t* target, const std::uint8_t* cells, int side, std::size_t moduleBytes,
                  const Stripe& light, const Stripe& dark) {
    switch ((moduleBytes + 7) / 8) {
    case 1:
        return paintSmallModules<1>(target, cells, side, moduleBytes, light, dark);
    case 2:
        return paintSmallModules<2>(target, cells, side, moduleBytes, light, dark);
    case 3:
        return paintSmallModules<3>(target, cells, side, moduleBytes, light, dark);
    default:
        for (int x = 0; x < side; ++x, target += moduleBytes)
            fillPixels(target, (cells[x] & 1u) != 0 ? dark : light, moduleBytes);
    }
}

// One pixel row being made, with room for the bytes fillPixels writes past its end.
class PixelRow {
public:
    explicit PixelRow(std::size_t stride) : m_stride(stride) {
        if (stride + kSlack > m_fixed.size())
            m_large.resize(stride + kSlack);
        m_bytes = m_large.empty() ? m_fixed.data() : m_large.data();
    }
    PixelRow(const PixelRow&) = delete;
    PixelRow& operator=(const PixelRow&) = delete;

    std::uint8_t* bytes() { return m_bytes; }
    const std::uint8_t* begin() const { return m_bytes; }
    const std::uint8_t* end() const { return m_bytes + m_stride; }

private:
    static constexpr std::size_t kSlack = 8;
    std::size_t m_stride;
    std::array<std::uint8_t, 3 * 1024 + kSlack>
        m_fixed; // rows up to 1,024 pixels, the channel pictures among them
    std::vector<std::uint8_t> m_large;
    std::uint8_t* m_bytes;
};

} // namespace

std::vector<std::uint8_t> MatrixToBitmap(std::span<const std::uint8_t> modules, int side,
                                         const PixelLayout& layout, std::int32_t background,
                                         std::int32_t foreground) {
    const int width = layout.width;
    const int height = layout.height;
    const auto stride = static_cast<std::size_t>(bmpRowStride(width));
    const std::size_t fileSize = kBmpHeaderSize + stride * static_cast<std::size_t>(height);

    // The picture is the only allocation, and every byte of it is written once: no row is cleared first.
    std::vector<std::uint8_t> file;
    file.reserve(fileSize);
    file.resize(kBmpHeaderSize);
    std::uint8_t* const header = file.data();
    header[0] = 'B';
    header[1] = 'M';
    putLittleEndian(header + 2, static_cast<std::uint32_t>(fileSize), 4);
    putLittleEndian(header + 10, kBmpHeaderSize, 4);
    putLittleEndian(header + 14, 40, 4);
    putLittleEndian(header + 18, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(header + 22, static_cast<std::uint32_t>(height), 4); // positive: rows bottom-up
    putLittleEndian(header + 26, 1, 2);
    putLittleEndian(header + 28, 24, 2);

    const Stripe light = stripeOf(background);
    const Stripe dark = stripeOf(foreground);
    const std::size_t pixelBytes = 3 * static_cast<std::size_t>(width);
    const std::size_t moduleBytes = 3 * static_cast<std::size_t>(layout.scale);
    const std::size_t symbolStart = 3 * static_cast<std::size_t>(layout.left);
    const std::size_t symbolEnd = symbolStart + moduleBytes * static_cast<std::size_t>(side);
    PixelRow row(stride);
    const auto clearPadding = [&] {
        std::fill(row.bytes() + pixelBytes, row.bytes() + stride, std::uint8_t{0});
    };
    fillPixels(row.bytes(), light, pixelBytes);
    clearPadding();

    // The symbol lies inside the picture with a margin (ScaleToPixels): a pixel row is made again only where
    // the module row changes, and each stored row is a copy of the one being made. Rows go bottom-up.
    int shown = -1; // the module row the pixel row holds, -1 for the margin
    for (int y = height - 1; y >= 0; --y) {
        const int moduleRow =
            y >= layout.top && y < layout.top + side * layout.scale ? (y - layout.top) / layout.scale : -1;
        if (moduleRow != shown) {
            if (moduleRow < 0) {
                fillPixels(row.bytes() + symbolStart, light, symbolEnd - symbolStart);
            } else {
                const std::uint8_t* cells =
                    modules.data() + static_cast<std::size_t>(moduleRow) * static_cast<std::size_t>(side);
                paintModules(row.bytes() + symbolStart, cells, side, moduleBytes, light, dark);
                // The bytes written past the last module belong to the margin.
                fillPixels(row.bytes() + symbolEnd, light, 3);
            }
            clearPadding();
            shown = moduleRow;
        }
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

} // namespace qr::detail
