// Once warm, making a symbol allocates nothing but the picture it returns. Its own executable: every
// operator new of the process is counted.
#include "qr/detail/qr_encoder.h"
#include "qr/qr_module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// Texts of several versions and modes, the largest among them, at each level.
std::vector<std::pair<std::string, std::string>> texts() {
    return {
        {"https://market.m.taobao.com/markets/qbb/index/phone?itemId=652390117843", "l"},
        {"http://market.m.taobao.com/app/mtb/questions-and-answers/pages/list/index.html?refId=1001", "m"},
        {std::string(2900, 'k'), "L"},
        {"01234567890123456789", "Q"},
        {"HTTP://EXAMPLE.COM/AC-42", "H"}};
}

// Allocations made by one more pass over the texts, after two passes that let every store grow.
template <class Make> long long allocationsOnceWarm(const Make& make) {
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [text, level] : texts())
            make(text, level);
    }
    const auto all = texts();
    const long long before = g_allocations.load();
    for (const auto& [text, level] : all)
        make(text, level);
    return g_allocations.load() - before;
}

TEST(Allocations, EncodingIntoAReusedRecordAllocatesNothing) {
    qr::initModule();
    const qr::detail::QrEncoder encoder;
    qr::detail::QrCode record;
    bool encoded = true;
    const long long allocations = allocationsOnceWarm([&](const std::string& text, const std::string& level) {
        const auto levelFound =
            qr::detail::levelByName(std::string(1, static_cast<char>(std::toupper(level[0]))));
        encoded = encoded && levelFound && encoder.encode(text, *levelFound, record).has_value();
    });
    EXPECT_TRUE(encoded);
    EXPECT_EQ(allocations, 0);
}

TEST(Allocations, APictureIsTheOnlyAllocationOfCreateQrCode) {
    bool made = true;
    const long long allocations = allocationsOnceWarm([&](const std::string& text, const std::string& level) {
        const qr::QrImage image = qr::CreateQrCode(text, level, 200, 200, 0xFFFFFF, 0);
        made = made && static_cast<bool>(image) && image.bmp.size() >= 120054;
    });
    EXPECT_TRUE(made);
    EXPECT_EQ(allocations, static_cast<long long>(texts().size()));
}

} // namespace
