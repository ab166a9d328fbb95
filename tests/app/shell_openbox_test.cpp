// The program on a real desktop: fresh starts of the real executable under a window manager (openbox)
// on a virtual X server, its windows opened as a user opens them, and their frames (title bar included)
// measured on the X server. The screen's size and Qt's scale come from how CTest runs it.

// GoogleTest before Xlib, whose macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "child_process.h"
#include "real_desktop.h"
#include "temporary_directory.h"
#include "wait_until.h"

#include "platform/x11_display.h"
#include "platform/x11_error_trap.h"
#include "platform/x11_window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace x11 = platform::x11;

const std::string kMainTitle = "Varrow电商综合工具箱 V0.1   By：Varrow";

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(const Rect& other) const {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
               other.y + other.height <= y + height;
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << rect.width << "x" << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

class Desktop {
public:
    explicit Desktop(Display* display) : m_display(display) {}

    Rect screen() const {
        const Screen* screen = DefaultScreenOfDisplay(m_display);
        return {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    }

    // The viewable windows the window manager manages for process `pid` whose title passes `wanted`.
    std::optional<Window> managedWindow(pid_t pid, const std::function<bool(const std::string&)>& wanted) {
        x11::ErrorTrap trap(m_display);
        const Window root = DefaultRootWindow(m_display);
        for (const Window window : x11::windowListProperty(m_display, root, atom("_NET_CLIENT_LIST"))) {
            if (processOf(window) != pid || !viewable(window) || !wanted(x11::windowTitle(m_display, window)))
                continue;
            return window;
        }
        return std::nullopt;
    }

    // The window's frame as the window manager drew it: the top-level window that holds it.
    std::optional<Rect> frameOf(Window client) {
        x11::ErrorTrap trap(m_display);
        Window top = client;
        for (Window parent;
             (parent = x11::parentOf(m_display, top)) != None && parent != DefaultRootWindow(m_display);)
            top = parent;
        if (top == client && !hasFrameExtents(client))
            return std::nullopt; // not framed yet
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, top, &attributes))
            return std::nullopt;
        const int border = attributes.border_width;
        return Rect{attributes.x, attributes.y, attributes.width + 2 * border,
                    attributes.height + 2 * border};
    }

    void doubleClick(int x, int y) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        }
        XFlush(m_display);
    }

    void rightClick(int x, int y) {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, 3, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 3, False, CurrentTime);
        XFlush(m_display);
    }

    void press(KeySym key) {
        const KeyCode code = XKeysymToKeycode(m_display, key);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Atom atom(const char* name) const { return XInternAtom(m_display, name, False); }

    bool viewable(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }

    bool hasFrameExtents(Window window) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found =
            XGetWindowProperty(m_display, window, atom("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            count == 4;
        if (data)
            XFree(data);
        return found;
    }

    pid_t processOf(Window window) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = -1;
        if (XGetWindowProperty(m_display, window, atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display* m_display;
};

class ShellOnADesktop : public testing::Test {
protected:
    void SetUp() override {
        const char* program = std::getenv("VARROW_TOOLBOX");
        ASSERT_NE(program, nullptr) << "VARROW_TOOLBOX names the program";
        m_program = program;
        m_display = x11::openDisplay();
        ASSERT_NE(m_display, nullptr);
        auto manager = WindowManager::start();
        ASSERT_TRUE(manager.has_value()) << manager.error();
        m_manager = std::move(*manager);
    }
    void TearDown() override {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // A fresh start of the program with its own empty configuration; ended when the result goes.
    std::expected<ChildProcess, std::string> startProgram() {
        return ChildProcess::start(m_program, {},
                                   {"QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + m_config.path().string(),
                                    "VARROW_RUN_DIR=" + m_config.path().string()},
                                   m_config.path() / "program.log");
    }

    std::string programLog() const { return lastLines(m_config.path() / "program.log"); }

    std::string m_program;
    Display* m_display = nullptr;
    std::unique_ptr<WindowManager> m_manager;
    TemporaryDirectory m_config;
};

// The floating window's frame; the program shows it first, and nothing else is managed then.
std::optional<Rect> floatingWindow(Desktop& desktop, pid_t pid) {
    std::optional<Rect> frame;
    waitUntil(
        deadlineIn(10s),
        [&] {
            const auto window =
                desktop.managedWindow(pid, [](const std::string& title) { return title != kMainTitle; });
            frame = window ? desktop.frameOf(*window) : std::nullopt;
            return frame.has_value();
        },
        20ms);
    return frame;
}

// Waits for the window titled `title` and for its frame to lie wholly on the screen; the frame last
// seen when it does not within the deadline.
std::optional<Rect> frameOnScreen(Desktop& desktop, pid_t pid, const std::string& title, bool& whole) {
    std::optional<Rect> frame;
    const auto shown = [&] {
        const auto window =
            desktop.managedWindow(pid, [&](const std::string& seen) { return seen == title; });
        frame = window ? desktop.frameOf(*window) : std::nullopt;
        return frame.has_value();
    };
    if (!waitUntil(deadlineIn(10s), shown, 20ms))
        return std::nullopt;
    // A window manager may still move a window it has just framed: give the frame a moment to come on
    // the screen, and only fail when it stays off it.
    whole = waitUntil(
        deadlineIn(1500ms), [&] { return shown() && desktop.screen().contains(*frame); }, 20ms);
    return frame;
}

// Every start opens the main window as a user does, by a double-click on the floating window; it must
// show its whole frame, title bar included, from the first moment. Qt placed the main window by centring it
// on the small floating window near the top of the screen and, not knowing the title bar's height before the
// window manager had framed the window, kept only the inside of the window on the screen: in most starts the
// title bar stood above the screen. Whether it did depended on how soon Qt learnt where the floating window
// was, so the check makes several starts.
TEST_F(ShellOnADesktop, EveryFreshStartOpensItsWindowsWhollyOnTheScreen) {
    Desktop desktop(m_display);
    constexpr int kStarts = 6;
    for (int start = 1; start <= kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto program = startProgram();
        ASSERT_TRUE(program.has_value()) << program.error();
        const auto floating = floatingWindow(desktop, program->pid());
        ASSERT_TRUE(floating.has_value()) << programLog();
        EXPECT_TRUE(desktop.screen().contains(*floating)) << *floating;
        // The lower left corner, where a user would double-click.
        const int clickX = floating->x + floating->width / 6;
        const int clickY = floating->y + floating->height * 5 / 6;

        bool whole = false;
        desktop.doubleClick(clickX, clickY);
        const auto main = frameOnScreen(desktop, program->pid(), kMainTitle, whole);
        ASSERT_TRUE(main.has_value()) << "the main window did not open\n" << programLog();
        EXPECT_TRUE(whole) << "main window frame " << *main << " on a screen of " << desktop.screen();
        program->stop();
    }
}

} // namespace
