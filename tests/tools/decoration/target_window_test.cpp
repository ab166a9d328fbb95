/*
 * Tests the matching rules on their own, without a desktop. isTargetWindow needs two things: a
 * browser class known for the given window system, and a title that titleMatchesTarget accepts.
 * titleMatchesTarget looks for the decoration page's name followed by the browser's suffix, where
 * only ASCII letters may differ in case.
 */
#include "tools/decoration/target_window.h"

#include <gtest/gtest.h>

namespace {

using platform::WindowSystem;

// A class counts only for its own system: the Win32 class is refused on X11, and an X11 class is
// refused on Win32. An empty class always fails.
TEST(TargetWindowTest, AChromiumFamilyClassOfTheWindowSystemAndTheTitle) {
    constexpr const char* kTitle = "旺铺-商品装修 - Google Chrome";
    struct Row {
        const char* name;
        WindowSystem system;
        const char* windowClass;
        const char* title;
        bool matches;
    };
    // The classes are those the browsers really set; the Windows class means nothing on X11.
    const Row rows[] = {
        {"Google Chrome on X11", WindowSystem::X11, "Google-chrome", kTitle, true},
        {"class in other case", WindowSystem::X11, "google-chrome", kTitle, true},
        {"Chrome beta", WindowSystem::X11, "Google-chrome-beta", kTitle, true},
        {"Chromium through its launcher", WindowSystem::X11, "Chromium",
         "旺铺-商品装修 - Google Chrome - Chromium", true},
        {"Chromium started directly", WindowSystem::X11, "Chromium-browser", kTitle, true},
        {"Microsoft Edge", WindowSystem::X11, "Microsoft-edge", kTitle, true},
        {"Windows class on X11", WindowSystem::X11, "Chrome_WidgetWin_1", kTitle, false},
        {"Firefox", WindowSystem::X11, "firefox", kTitle, false},
        {"an editor with the title", WindowSystem::X11, "Gedit", kTitle, false},
        {"another page", WindowSystem::X11, "Google-chrome", "新标签页 - Google Chrome", false},
        {"Chrome on Windows", WindowSystem::Win32, "Chrome_WidgetWin_1", kTitle, true},
        {"X11 class on Windows", WindowSystem::Win32, "Google-chrome", kTitle, false},
        {"no class", WindowSystem::Win32, "", kTitle, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(decoration::isTargetWindow({1, row.windowClass, row.title}, row.system), row.matches)
            << row.name;
}

TEST(TargetWindowTest, TitleMatchIgnoresAsciiCaseOnly) {
    struct Row {
        const char* title;
        bool matches;
    };
    // Text before the page name or after the browser name is allowed. Changed spacing, a
    // full-width hyphen, a missing suffix, another page or an empty title all fail.
    const Row rows[] = {
        {"旺铺-商品装修 - Google Chrome", true},
        {"批量投放 - 旺铺-商品装修 - Google Chrome", true},
        {"旺铺-商品装修 - google chrome", true},
        {"旺铺-商品装修 - GOOGLE CHROME", true},
        {"旺铺-商品装修 - Google Chrome - 用户1", true},
        {"旺铺-商品装修 - Chromium", false},
        {"旺铺 -商品装修 - Google Chrome", false},
        {"旺铺－商品装修 - Google Chrome", false}, // full-width hyphen is not ASCII
        {"旺铺-商品装修 -  Google Chrome", false},
        {"旺铺-商品装修", false},
        {"", false},
        {"新标签页 - Google Chrome", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(decoration::titleMatchesTarget(row.title), row.matches) << row.title;
}

} // namespace
