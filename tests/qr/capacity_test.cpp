#include "qr/capacity.h"

#include <gtest/gtest.h>

#include <string>

// The largest symbol's byte-mode capacity at each level (the standard's 2953, 2331, 1663 and 1273 bytes):
// a text of exactly that many bytes is encoded, one byte more gets the module's too-long report.
TEST(QrCapacity, IsWhatTheLargestSymbolHolds) {
    struct Case {
        const char* level;
        std::size_t bytes;
    };
    for (const Case c : {Case{"L", 2953}, Case{"m", 2331}, Case{"Q", 1663}, Case{"h", 1273}}) {
        EXPECT_EQ(qr::byteModeCapacity(c.level), c.bytes) << c.level;
        const std::string fits(c.bytes, 'a'); // a lower-case letter makes the text byte mode
        EXPECT_TRUE(qr::CreateQrCode(fits, c.level, 200, 200, 0xFFFFFF, 0)) << c.level;
        const qr::QrImage tooLong = qr::CreateQrCode(fits + "a", c.level, 200, 200, 0xFFFFFF, 0);
        ASSERT_FALSE(tooLong) << c.level;
        EXPECT_TRUE(qr::reportsTextTooLong(*tooLong.error)) << c.level;
    }
    EXPECT_EQ(qr::byteModeCapacity("X"), 0u);
    EXPECT_FALSE(qr::reportsTextTooLong({"二维码模块", "编码", "没有编码内容"}));
}
