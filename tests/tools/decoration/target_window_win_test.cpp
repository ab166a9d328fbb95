// Runs under Wine: the decoration run's choice of window among real top-level windows made by the test.
#include "tools/decoration/target_window.h"
#include "win32_test_window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Options = Win32TestWindow::Options;

class TargetWindowWinTest : public testing::Test {
protected:
    // Asserting Win32 makes these tests fail outright if the input opens on another window system.
    void SetUp() override {
        auto opened = platform::openWindowInput();
        ASSERT_TRUE(opened.has_value()) << opened.error().detail;
        m_input = std::move(*opened);
        ASSERT_EQ(m_input->windowSystem(), platform::WindowSystem::Win32);
    }

    // 0 means no window matched.
    platform::WindowId target() { return decoration::findTargetWindow(*m_input); }

    std::unique_ptr<platform::WindowInput> m_input;
};

TEST_F(TargetWindowWinTest, TheBrowsersClassAndTheDecorationTitleBothCount) {
    // One window has the title but the wrong class, the other the browser class but another page.
    // Neither is taken.
    Win32TestWindow otherProgram({.windowClass = "Notepad", .title = "旺铺-商品装修 - Google Chrome"});
    Win32TestWindow otherPage({.title = "新标签页 - Google Chrome"});
    ASSERT_NE(otherProgram.id(), 0u);
    EXPECT_EQ(target(), 0u);

    // Text before the page name in the title still matches.
    Win32TestWindow browser({.title = "批量投放 - 旺铺-商品装修 - Google Chrome"});
    EXPECT_EQ(target(), browser.id());
}

TEST_F(TargetWindowWinTest, TheTitleMatchIgnoresAsciiCase) {
    Win32TestWindow browser({.title = "旺铺-商品装修 - GOOGLE chrome"});
    EXPECT_EQ(target(), browser.id());
}

TEST_F(TargetWindowWinTest, OfTwoBrowserWindowsTheUppermostIsTaken) {
    // Default options make two matching browser windows. Each raise changes which is uppermost,
    // and that one is chosen.
    Win32TestWindow first;
    Win32TestWindow second;
    first.raise();
    EXPECT_EQ(target(), first.id());
    second.raise();
    EXPECT_EQ(target(), second.id());
}

} // namespace
