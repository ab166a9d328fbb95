// The floating window's start-up balloon tip on a real X server whose screen is 1024 x 768 (Xvfb), under
// a real window manager (openbox), measured on the X server itself.
#include "app/shell/floating_window.h"
#include "real_desktop.h"
#include "shown_balloon_tip.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// Xlib last: its macros (None, Bool, KeyPress, ...) would break the headers above.
#include "platform/x11_display.h"
#include "platform/x11_window_properties.h"

#include <X11/Xlib.h>

namespace {

// Where the X server shows `widget`'s window and all around it (the window manager's frame, if any);
// nothing while it is not on the screen.
std::optional<QRect> shownOnX(Display* display, const QWidget& widget) {
    Window window = static_cast<Window>(widget.windowHandle()->winId());
    const Window root = DefaultRootWindow(display);
    for (Window parent; (parent = platform::x11::parentOf(display, window)) != 0 && parent != root;)
        window = parent;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    const int border = attributes.border_width;
    return QRect(attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border);
}

// The tip stands above the floating window where the screen has room, pointing at it, and below it at
// the screen's top edge: never over the picture the user is told to double-click, never off the screen.
TEST(FloatingWindowOnADesktop, TheBalloonTipStandsClearOfTheWindowAndOnTheScreen) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::unique_ptr<Display, int (*)(Display*)> display(platform::x11::openDisplay(), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1024, 768));

    // Shown before the window manager starts, which takes over the windows it finds: a window mapped
    // while openbox is still starting up may be left unmanaged and unmapped.
    FloatingWindow floating;
    floating.setMainWindowRunner([] {});
    floating.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&floating));
    auto manager = WindowManager::start();
    ASSERT_TRUE(manager.has_value()) << manager.error();
    const auto client = static_cast<Window>(floating.windowHandle()->winId());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return platform::x11::parentOf(display.get(), client) != DefaultRootWindow(display.get()); },
        5000))
        << "openbox frames the window";
    QWidget* picture = floating.findChild<QWidget*>(QStringLiteral("图片框1"));
    ASSERT_NE(picture, nullptr);
    for (const int top : {50, 0}) { // as placed on this screen, and at its very top
        SCOPED_TRACE("window top " + std::to_string(top));
        floating.move(0, top);
        std::optional<QRect> window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Both where the X server shows it and where Qt, which places the tip, has learnt it is.
                window = shownOnX(display.get(), floating);
                return window && window->top() == top && floating.frameGeometry().top() == top;
            },
            5000));

        floating.showBalloonTip();
        std::optional<QRect> tip;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QWidget* shown = shownBalloonTip();
                tip = shown ? shownOnX(display.get(), *shown) : std::nullopt;
                return tip.has_value();
            },
            5000));
        const std::string where = "tip at " + std::to_string(tip->x()) + ", " + std::to_string(tip->y());
        EXPECT_FALSE(tip->intersects(*window)) << where;
        EXPECT_TRUE(screen.contains(*tip)) << where;
        if (top > 0) {
            EXPECT_EQ(tip->bottomLeft(), QPoint(20, top - 5)) << where;
        } else {
            EXPECT_GT(tip->top(), window->bottom()) << where;
        }

        QTest::mouseClick(picture, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return shownBalloonTip() == nullptr; }, 5000));
    }
}

} // namespace
