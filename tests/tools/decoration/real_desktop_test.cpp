// The real window manager a test starts is ready for the test's windows once start() returns: openbox
// names its check window before it handles map requests, and a window mapped in between stayed unmapped.

// GoogleTest before Xlib, whose macros (None, Bool) break its headers.
#include <gtest/gtest.h>

#include "real_desktop.h"

#include "platform/x11_display.h"
#include "platform/x11_window_properties.h"
#include "wait_until.h"

#include <X11/Xlib.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Mapped at once, as a light window of a program whose toolkit is already running would be.
TEST(WindowManagerStart, AWindowMappedRightAfterwardsIsFramed) {
    const std::unique_ptr<Display, int (*)(Display*)> display(platform::x11::openDisplay(), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    const auto manager = WindowManager::start();
    ASSERT_TRUE(manager.has_value()) << manager.error();

    const Window root = DefaultRootWindow(display.get());
    const Window window = XCreateSimpleWindow(display.get(), root, 10, 10, 200, 100, 0, 0, 0);
    XMapWindow(display.get(), window);
    XFlush(display.get());
    EXPECT_TRUE(waitUntil(
        deadlineIn(10s), [&] { return platform::x11::parentOf(display.get(), window) != root; },
        [] { std::this_thread::sleep_for(10ms); }))
        << "openbox frames the window";
    XDestroyWindow(display.get(), window);
}

} // namespace
