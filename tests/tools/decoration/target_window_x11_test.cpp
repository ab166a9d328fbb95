// Runs under Xvfb: the decoration tool's choice of window among windows of the real X11 layer.
#include "fake_target_window.h"
#include "tools/decoration/target_window.h"

#include <gtest/gtest.h>

namespace {

using Options = FakeTargetWindow::Options;

std::unique_ptr<platform::WindowInput> openInput() {
    auto opened = platform::openWindowInput();
    // EXPECT rather than ASSERT, because ASSERT returns void and cannot leave a function that
    // returns a value. Callers then assert on nullptr.
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error().detail) << " (run under xvfb-run)";
    return opened ? std::move(*opened) : nullptr;
}

TEST(TargetWindowX11Test, FindsTheBrowserByItsRealClassAndTitle) {
    const auto input = openInput();
    ASSERT_NE(input, nullptr);
    struct Row {
        const char* name;
        Options options;
        bool found;
    };
    // Default Options are a matching browser window. The Chromium row puts its title only in
    // WM_NAME, so the lookup must read that as well. The Windows class is not accepted on X11.
    const Row rows[] = {
        {"Google Chrome", Options{}, true},
        {"Chromium, title only in WM_NAME",
         Options{.title = "旺铺-商品装修 - google chrome - Chromium",
                 .instance = "chromium",
                 .windowClass = "Chromium",
                 .titleInNetWmName = false},
         true},
        {"Microsoft Edge", Options{.instance = "microsoft-edge", .windowClass = "Microsoft-edge"}, true},
        {"the Windows class", Options{.instance = "browser", .windowClass = "Chrome_WidgetWin_1"}, false},
        {"Firefox", Options{.instance = "Navigator", .windowClass = "firefox"}, false},
        {"other page", Options{.title = "淘宝网 - Google Chrome"}, false},
    };
    for (const Row& row : rows) {
        // Each window is destroyed at the end of its iteration, so only one row's window exists at
        // a time.
        FakeTargetWindow window(row.options);
        EXPECT_EQ(decoration::findTargetWindow(*input), row.found ? window.id() : 0) << row.name;
    }
    // Once the loop has ended every window is gone, so nothing is found.
    EXPECT_EQ(decoration::findTargetWindow(*input), 0u) << "all windows are gone";
}

TEST(TargetWindowX11Test, OfTwoMatchingWindowsTheTopOneIsUsed) {
    const auto input = openInput();
    ASSERT_NE(input, nullptr);
    FakeTargetWindow first;
    FakeTargetWindow second(Options{.x = 600});
    // The decoy has the browser class but another page's title, so it is never chosen.
    FakeTargetWindow decoy(Options{.title = "其他 - Google Chrome", .x = 300});
    // Of the two matching windows, the one mapped last is on top until first is raised.
    EXPECT_EQ(decoration::findTargetWindow(*input), second.id()) << "mapped after the first";
    first.raise();
    EXPECT_EQ(decoration::findTargetWindow(*input), first.id());
}

} // namespace
