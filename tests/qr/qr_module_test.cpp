/*
 * Tests qr::CreateQrCode from text to a 24-bit BMP file. The checks cover the header, pixel
 * layout, scaling and margins, row padding and colours, against a reference that scales first and
 * paints second. Level letters, failure reports, concurrent calls and the shared record are also
 * covered. After each call, sharedCodeSnapshot returns the last symbol made and moduleState
 * returns the last colours. Many checks read these after the call, so they depend on the calls
 * running in order.
 */
#include "qr/detail/module_state.h"
#include "qr/qr_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0;

// Reads size bytes at offset as a little-endian unsigned value, the byte order of BMP header
// fields.
std::uint32_t field(const std::vector<std::uint8_t>& bmp, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bmp[offset + static_cast<std::size_t>(i)];
    return value;
}

struct Pixel {
    int blue, green, red;
    bool operator==(const Pixel&) const = default;
};

// Pixel (x, y) with (0, 0) the top-left corner of the picture.
Pixel pixelAt(const std::vector<std::uint8_t>& bmp, int x, int y) {
    // Width and height come from the file's own header. Rows are stored bottom-up, and each is
    // padded to a multiple of 4 bytes: 200 pixels take 600 bytes, and 201 take 603 rounded up to
    // 604.
    const auto width = static_cast<int>(field(bmp, 18, 4));
    const auto height = static_cast<int>(field(bmp, 22, 4));
    const std::size_t stride = ((24u * static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t offset =
        54 + stride * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    // Each pixel is stored blue, green, red.
    return Pixel{bmp[offset], bmp[offset + 1], bmp[offset + 2]};
}

const Pixel kWhitePixel{255, 255, 255};
const Pixel kBlackPixel{0, 0, 0};

int lastVersion() {
    // The shared record holds the symbol from the most recent CreateQrCode call.
    return qr::detail::sharedCodeSnapshot().version;
}

TEST(Picture, Version3At200By200) {
    const std::string text(40, 'a'); // 40 bytes: version 3 at L
    const qr::QrImage image = qr::CreateQrCode(text, std::nullopt, 200, 200, kWhite, kBlack);
    ASSERT_TRUE(image);
    ASSERT_EQ(lastVersion(), 3);
    const std::vector<std::uint8_t>& bmp = image.bmp;
    // The file is a 54-byte header plus 200 rows of 600 bytes, which is 120054.
    ASSERT_EQ(bmp.size(), 120054u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // These are the file size, reserved 0, the pixel offset 54, info header size 40, the two
    // dimensions, and zeros for compression, image size, resolution and palette counts.
    const std::vector<std::pair<std::size_t, std::uint32_t>> headerFields{
        {2, 120054}, {6, 0},  {10, 54}, {14, 40}, {18, 200}, {22, 200},
        {30, 0},     {34, 0}, {38, 0},  {42, 0},  {46, 0},   {50, 0}};
    for (const auto& [offset, value] : headerFields)
        EXPECT_EQ(field(bmp, offset, 4), value) << "offset " << offset;
    // There is one plane at 24 bits per pixel.
    EXPECT_EQ(field(bmp, 26, 2), 1u);
    EXPECT_EQ(field(bmp, 28, 2), 24u);
    // 29 modules at 6 pixels: 174 pixels from (13, 13); the finder's dark corner is the first dark pixel.
    EXPECT_EQ(pixelAt(bmp, 12, 13), kWhitePixel);
    EXPECT_EQ(pixelAt(bmp, 13, 12), kWhitePixel);
    EXPECT_EQ(pixelAt(bmp, 13, 13), kBlackPixel);
    EXPECT_EQ(pixelAt(bmp, 13 + 6 * 7 - 1, 13), kBlackPixel); // the finder's top row is 7 modules
    EXPECT_EQ(pixelAt(bmp, 13 + 6 * 7, 13), kWhitePixel);     // then its separator
    // Module (1, 1) is inside the finder's light ring, so its pixel is the background.
    EXPECT_EQ(pixelAt(bmp, 13 + 6, 13 + 6), kWhitePixel);     // the light ring
    EXPECT_EQ(pixelAt(bmp, 13 + 174 - 1, 13), kBlackPixel);   // top-right finder's corner
    EXPECT_EQ(pixelAt(bmp, 13 + 174, 13), kWhitePixel);
    EXPECT_EQ(pixelAt(bmp, 13, 13 + 174 - 1), kBlackPixel); // bottom-left finder's corner
}

TEST(Picture, Version1At100By100HasEightPixelMargins) {
    const qr::QrImage image = qr::CreateQrCode("a", "L", 100, 100, kWhite, kBlack);
    ASSERT_TRUE(image);
    // With 21 + 4 = 25 modules, 100 / 25 gives 4 pixels per module. The symbol spans 84 pixels,
    // and (100 − 84) / 2 = 8 of margin is left on each side.
    ASSERT_EQ(lastVersion(), 1);
    EXPECT_EQ(pixelAt(image.bmp, 7, 8), kWhitePixel);
    EXPECT_EQ(pixelAt(image.bmp, 8, 8), kBlackPixel);
    EXPECT_EQ(pixelAt(image.bmp, 8, 8 + 84 - 1), kBlackPixel); // bottom-left finder's corner
    EXPECT_EQ(pixelAt(image.bmp, 8, 8 + 84), kWhitePixel);
    // The bottom-left finder covers rows 14 to 20, with columns 0 to 6 dark at its edges and
    // column 7 as its separator.
    EXPECT_EQ(pixelAt(image.bmp, 8 + 4 * 7, 8 + 4 * 14), kWhitePixel); // its separator, module (7, 14)
    EXPECT_EQ(pixelAt(image.bmp, 8 + 4 * 6, 8 + 4 * 14), kBlackPixel); // its right edge, module (6, 14)
    EXPECT_EQ(pixelAt(image.bmp, 8 + 84 - 1, 8), kBlackPixel);
    EXPECT_EQ(pixelAt(image.bmp, 8 + 84, 8), kWhitePixel);
}

TEST(Picture, ASymbolLargerThanThePictureIsNotCropped) {
    const std::string text(1200, 'a'); // version 25 at L: 117 modules
    const qr::QrImage image = qr::CreateQrCode(text, "L", 100, 100, kWhite, kBlack);
    ASSERT_TRUE(image);
    ASSERT_EQ(lastVersion(), 25);
    // The whole symbol and its margin: 121 x 121, one pixel per module, two-pixel margins.
    EXPECT_EQ(field(image.bmp, 18, 4), 121u);
    EXPECT_EQ(field(image.bmp, 22, 4), 121u);
    // A 121-pixel row takes 363 bytes, padded to 364.
    EXPECT_EQ(image.bmp.size(), 54u + 364u * 121u);
    EXPECT_EQ(pixelAt(image.bmp, 2, 2), kBlackPixel);
    EXPECT_EQ(pixelAt(image.bmp, 118, 2), kBlackPixel);
    EXPECT_EQ(pixelAt(image.bmp, 2, 118), kBlackPixel);
    // Pixel 119 is module 117, past the last module (116), so it is margin.
    EXPECT_EQ(pixelAt(image.bmp, 119, 119), kWhitePixel);

    // Only the dimension that is too small grows.
    const qr::QrImage wide = qr::CreateQrCode(text, "L", 300, 100, kWhite, kBlack);
    // The width of 300 already fits and stays as it is; only the height grows to 121.
    EXPECT_EQ(field(wide.bmp, 18, 4), 300u);
    EXPECT_EQ(field(wide.bmp, 22, 4), 121u);
}

TEST(Picture, RowsArePaddedToFourBytes) {
    const qr::QrImage image = qr::CreateQrCode("a", "L", 201, 100, kWhite, kBlack);
    ASSERT_TRUE(image);
    // A 201-pixel row takes 603 bytes, padded to 604. The header's file size at offset 2 must
    // count the padding too.
    EXPECT_EQ(image.bmp.size(), 54u + 604u * 100u);
    EXPECT_EQ(field(image.bmp, 2, 4), 54u + 604u * 100u);
}

TEST(Picture, NonPositiveSizesMean100ForThatDimensionOnly) {
    // A zero or negative size falls back to 100 for that dimension alone; the other one is kept.
    for (const auto& [width, height, expectedWidth, expectedHeight] :
         {std::tuple{0, 150, 100u, 150u}, {-5, 0, 100u, 100u}, {150, -1, 150u, 100u}}) {
        const qr::QrImage image = qr::CreateQrCode("a", "L", width, height, kWhite, kBlack);
        ASSERT_TRUE(image);
        EXPECT_EQ(field(image.bmp, 18, 4), expectedWidth);
        EXPECT_EQ(field(image.bmp, 22, 4), expectedHeight);
    }
}

TEST(Picture, ColoursArePacked0x00BBGGRR) {
    const qr::QrImage image = qr::CreateQrCode("a", "L", 100, 100, 0x00332211, 0x00CCBBAA);
    ASSERT_TRUE(image);
    // For 0x00332211, bits 16 to 23 go to the file's blue byte and bits 0 to 7 to red. Blue
    // therefore reads 0x33 and red 0x11.
    EXPECT_EQ(pixelAt(image.bmp, 0, 0), (Pixel{0x33, 0x22, 0x11}));
    EXPECT_EQ(pixelAt(image.bmp, 8, 8), (Pixel{0xCC, 0xBB, 0xAA}));
    // The module state keeps the colours of the last successful call.
    const qr::detail::ModuleState& state = qr::detail::moduleState();
    EXPECT_EQ(state.backgroundColour, 0x00332211);
    EXPECT_EQ(state.foregroundColour, 0x00CCBBAA);
}

// The picture as the two plain steps make it: the modules scaled into a grid of pixel cells, then every
// cell painted into a bitmap one pixel at a time. The module paints straight into the file; its bytes
// must be these, padding included.
std::vector<std::uint8_t> referencePicture(const qr::detail::ByteMatrix& symbol, int width, int height,
                                           std::int32_t background, std::int32_t foreground) {
    const int w = symbol.width();
    // Each dimension is enlarged to fit the symbol with two modules of margin at scale 1, w + 4.
    const int outWidth = std::max(width, w + 4);
    const int outHeight = std::max(height, w + 4);
    // The scale is the largest whole factor that fits w + 4 modules in both dimensions, and never
    // below 1.
    const int scale = std::max(1, std::min(outWidth / (w + 4), outHeight / (w + 4)));
    // The remainder is split by integer division, so an odd leftover puts the extra pixel on the
    // right or at the bottom.
    const int left = (outWidth - w * scale) / 2;
    const int top = (outHeight - w * scale) / 2;
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(outHeight),
                                        std::vector<int>(static_cast<std::size_t>(outWidth), 0));
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < scale; ++b)
                for (int a = 0; a < scale; ++a)
                    cells[top + y * scale + b][left + x * scale + a] = symbol.get(x, y) == 1 ? 1 : 0;

    const std::size_t stride = ((24u * static_cast<std::size_t>(outWidth) + 31) / 32) * 4;
    std::vector<std::uint8_t> file(54 + stride * static_cast<std::size_t>(outHeight), 0);
    // Writes value in little-endian order over the given number of bytes.
    const auto put = [&](std::size_t offset, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(outWidth), 4);
    put(22, static_cast<std::uint32_t>(outHeight), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            // The colour is unpacked as 0x00BBGGRR: bits 16 to 23 go to the first stored byte,
            // which is blue.
            const auto colour = static_cast<std::uint32_t>(cells[y][x] == 1 ? foreground : background);
            const std::size_t offset = 54 + stride * static_cast<std::size_t>(outHeight - 1 - y) + 3u * x;
            file[offset] = static_cast<std::uint8_t>(colour >> 16);
            file[offset + 1] = static_cast<std::uint8_t>(colour >> 8);
            file[offset + 2] = static_cast<std::uint8_t>(colour);
        }
    return file;
}

TEST(Picture, PaintedStraightIntoTheFileAsScalingThenPaintingWould) {
    struct Case {
        const char* name;
        std::string text;
        const char* level;
        int width, height;
        std::int32_t background, foreground;
    };
    // The cases cover lower-case level letters, uneven sizes, padded rows, a scale with a
    // remainder, growth in one or both dimensions, swapped colours and a version 40 symbol.
    const Case cases[] = {
        {"channel size", "https://example.com/?id=7", "q", 200, 200, kWhite, kBlack},
        {"wide and short", "https://example.com/?id=7", "L", 230, 180, kWhite, kBlack},
        {"row padding", "a", "H", 201, 103, 0x00102030, 0x00A0B0C0},
        {"odd scale remainder", std::string(300, 'z'), "M", 257, 333, kBlack, kWhite},
        {"symbol larger than the picture", std::string(1200, 'a'), "L", 100, 100, kWhite, kBlack},
        {"one dimension too small", std::string(1200, 'a'), "L", 300, 50, kWhite, 0x000000FF},
        {"version 40", std::string(2900, 'k'), "L", 400, 400, kWhite, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qr::QrImage image =
            qr::CreateQrCode(c.text, c.level, c.width, c.height, c.background, c.foreground);
        ASSERT_TRUE(image);
        // The snapshot is taken straight after the call, so it holds the matrix this picture was
        // painted from.
        const qr::detail::QrCode code = qr::detail::sharedCodeSnapshot();
        EXPECT_EQ(image.bmp, referencePicture(code.matrix, c.width, c.height, c.background, c.foreground));
    }
}

TEST(Levels, EitherCaseAndNoneMeaningL) {
    for (const auto& [level, expected] : {std::pair{"l", "L"}, {"m", "M"}, {"Q", "Q"}, {"h", "H"}}) {
        // Each lower-case letter must select the same level as its upper-case form.
        ASSERT_TRUE(qr::CreateQrCode("abc", level, 0, 0, kWhite, kBlack));
        EXPECT_EQ(qr::detail::sharedCodeSnapshot().ecLevel.name, expected);
    }
    // No level given means level L.
    ASSERT_TRUE(qr::CreateQrCode("abc", std::nullopt, 0, 0, kWhite, kBlack));
    EXPECT_EQ(qr::detail::sharedCodeSnapshot().ecLevel.name, "L");
}

struct FailureCase {
    const char* name;
    std::string text;
    std::optional<std::string> level;
    int width;
    qr::ErrorReport expected;
};

class Failures : public testing::TestWithParam<FailureCase> {};

TEST_P(Failures, AreReturnedAndLeaveTheModuleAsTheLastGoodCallDid) {
    const FailureCase& row = GetParam();
    // A good call first sets the shared record and colours. The failing call, which passes other
    // colours, must leave both unchanged.
    const qr::QrImage good = qr::CreateQrCode("before", "M", 120, 120, kWhite, kBlack);
    ASSERT_TRUE(good);
    const qr::detail::QrCode before = qr::detail::sharedCodeSnapshot();

    const qr::QrImage failed = qr::CreateQrCode(row.text, row.level, row.width, 100, 0x123456, 0x654321);
    ASSERT_FALSE(failed);
    // A failed call returns no bytes and an error report.
    EXPECT_TRUE(failed.bmp.empty());
    EXPECT_EQ(failed.error->className, row.expected.className);
    EXPECT_EQ(failed.error->methodName, row.expected.methodName);
    EXPECT_EQ(failed.error->message, row.expected.message);

    const qr::detail::QrCode after = qr::detail::sharedCodeSnapshot();
    EXPECT_EQ(after.version, before.version);
    EXPECT_EQ(after.maskPattern, before.maskPattern);
    EXPECT_EQ(after.matrix, before.matrix);
    EXPECT_EQ(qr::detail::moduleState().backgroundColour, kWhite);
    EXPECT_EQ(qr::detail::moduleState().foregroundColour, kBlack);
    // The next call works as if nothing had happened.
    EXPECT_EQ(qr::CreateQrCode("before", "M", 120, 120, kWhite, kBlack).bmp, good.bmp);
}

const qr::ErrorReport kNoContent{"二维码模块", "编码", "没有编码内容"};
const qr::ErrorReport kBadLevel{"二维码模块", "创建二维码", "容错等级必须为L、M、Q、H四个之一。"};

// Text that is only ASCII or ideographic spaces counts as empty. The level must be exactly one
// letter. 1274 bytes at H exceed version 40 with 3 header bytes (1276 data codewords). A width
// over 8192 is refused before encoding.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Failures,
    testing::Values(
        FailureCase{"EmptyText", "", std::nullopt, 100, kNoContent},
        FailureCase{"AsciiSpaces", "   ", "L", 100, kNoContent},
        FailureCase{"IdeographicSpaces", "\xE3\x80\x80 \xE3\x80\x80", "L", 100, kNoContent},
        FailureCase{"UnknownLevel", "abc", "x", 100, kBadLevel},
        FailureCase{"DoubledLevel", "abc", "LL", 100, kBadLevel},
        FailureCase{"EmptyLevel", "abc", "", 100, kBadLevel},
        FailureCase{"TooLongAtH", std::string(1274, 'a'), "H", 100, {"编码类", "初始化二维码", ""}},
        FailureCase{"TooLongNumeric", std::string(7100, '7'), "L", 100, {"编码类", "初始化二维码", ""}},
        FailureCase{"FarTooLong", std::string(100000, 'a'), "L", 100, {"编码类", "初始化二维码", ""}},
        FailureCase{"HugePicture",
                    "abc",
                    "L",
                    100000,
                    {"二维码模块", "创建二维码", "图片宽度和高度不能超过8192像素。"}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Failures, LongestTextAtHStillFits) {
    // 1273 + 3 = 1276, exactly version 40 at H.
    ASSERT_TRUE(qr::CreateQrCode(std::string(1273, 'a'), "H", 0, 0, kWhite, kBlack));
    EXPECT_EQ(lastVersion(), 40);
}

TEST(Describe, NamesSourceMethodAndMessageOnTheirOwnLines) {
    // The report is rendered as three labelled lines, with "()" appended to the method name.
    EXPECT_EQ(qr::describe({"编码类", "结束数据位", "数据无法填充"}),
              "异常来源：[编码类]\n方法名称：结束数据位()\n异常信息：数据无法填充");
    EXPECT_EQ(qr::kErrorTitle, "程序运行异常提示");
}

// Calls on several threads encode at the same time; each gets the picture a lone call makes, and the
// shared record ends as one of the symbols made, whole.
TEST(SharedCode, CallsOnSeveralThreadsGetTheirOwnPictures) {
    // Texts are 48 distinct URLs, encoded first one at a time on this thread as the expected
    // pictures.
    std::vector<std::string> texts;
    for (int i = 0; i < 48; ++i)
        texts.push_back("https://example.com/item?id=" + std::to_string(600000000000LL + 7919LL * i));
    std::vector<std::vector<std::uint8_t>> alone;
    for (const std::string& text : texts)
        alone.push_back(qr::CreateQrCode(text, "M", 200, 200, kWhite, kBlack).bmp);

    constexpr int kThreads = 4;
    std::vector<std::vector<std::uint8_t>> together(texts.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread takes every fourth index from its own start, so no slot of together is
            // written twice.
            for (std::size_t i = static_cast<std::size_t>(t); i < texts.size(); i += kThreads)
                together[i] = qr::CreateQrCode(texts[i], "M", 200, 200, kWhite, kBlack).bmp;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(together[i], alone[i]) << texts[i];

    // Whichever call ends last, the shared record must hold one finished symbol and not a mix of
    // two.
    const qr::detail::QrCode last = qr::detail::sharedCodeSnapshot();
    EXPECT_TRUE(last.isComplete());
    EXPECT_EQ(last.matrix.width(), last.matrixWidth);
}

TEST(SharedCode, HoldsTheLastSymbol) {
    qr::initModule();
    qr::initModule(); // a second call changes nothing
    ASSERT_TRUE(qr::CreateQrCode("https://example.com/a", "L", 200, 200, kWhite, kBlack));
    const qr::detail::QrCode code = qr::detail::sharedCodeSnapshot();
    EXPECT_TRUE(code.isComplete());
    EXPECT_GE(code.maskPattern, 0);
    EXPECT_LE(code.maskPattern, 7);
    // The width must agree with the stored version: 17 + 4 × version.
    EXPECT_EQ(code.matrixWidth, 17 + 4 * code.version);
    EXPECT_EQ(code.matrix.width(), code.matrixWidth);
}

} // namespace
