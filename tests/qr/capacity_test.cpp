#include "qr/capacity.h"

#include <gtest/gtest.h>

#include <string>

// What the largest symbol holds at each level in each mode (in byte mode the standard's 2953, 2331, 1663
// and 1273 bytes): a text of exactly that many characters is encoded, one more gets the module's too-long
// report.
TEST(QrCapacity, IsWhatTheLargestSymbolHoldsInEachMode) {
    struct Case {
        const char* level;
        qr::TextMode mode;
        char character; // a text of it is in the mode
        std::size_t characters;
    };
    const Case cases[] = {
        {"L", qr::TextMode::Byte, 'a', 2953},         {"m", qr::TextMode::Byte, 'a', 2331},
        {"Q", qr::TextMode::Byte, 'a', 1663},         {"h", qr::TextMode::Byte, 'a', 1273},
        {"L", qr::TextMode::Numeric, '7', 7087},      {"H", qr::TextMode::Numeric, '7', 3055},
        {"L", qr::TextMode::Alphanumeric, 'A', 4295}, {"Q", qr::TextMode::Alphanumeric, 'A', 2418},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.character);
        EXPECT_EQ(qr::capacity(c.mode, c.level), c.characters);
        const std::string fits(c.characters, c.character);
        EXPECT_EQ(qr::textMode(fits), c.mode);
        EXPECT_TRUE(qr::CreateQrCode(fits, c.level, 200, 200, 0xFFFFFF, 0));
        const qr::QrImage tooLong = qr::CreateQrCode(fits + c.character, c.level, 200, 200, 0xFFFFFF, 0);
        ASSERT_FALSE(tooLong);
        EXPECT_TRUE(qr::reportsTextTooLong(*tooLong.error));
    }
    EXPECT_EQ(qr::capacity(qr::TextMode::Byte, "X"), 0u);
    EXPECT_EQ(qr::textMode("12AB"), qr::TextMode::Alphanumeric);
    EXPECT_EQ(qr::textMode("商品12"), qr::TextMode::Byte);
    EXPECT_FALSE(qr::reportsTextTooLong({"二维码模块", "编码", "没有编码内容"}));
}
