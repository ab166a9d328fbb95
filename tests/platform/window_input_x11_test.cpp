// Runs under Xvfb: finds, keys and clicks fake browser windows through the real X11 layer.
#include "fake_target_window.h"
#include "platform/window_input.h"

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include "platform/x11_display.h"
#include "x11_probe.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

using platform::Activation;
using platform::KeyKind;
using Options = FakeTargetWindow::Options;

class WindowInputTest : public testing::Test {
protected:
    void SetUp() override {
        m_display = platform::x11::openDisplay();
        ASSERT_NE(m_display, nullptr) << "run under xvfb-run";
        auto opened = platform::openWindowInput();
        ASSERT_TRUE(opened.has_value()) << opened.error().detail;
        m_input = std::move(*opened);
    }
    void TearDown() override {
        if (m_display) {
            XDeleteProperty(m_display, DefaultRootWindow(m_display), atom("_NET_CLIENT_LIST_STACKING"));
            XDeleteProperty(m_display, DefaultRootWindow(m_display), atom("_NET_SUPPORTING_WM_CHECK"));
            if (m_checkWindow != None)
                XDestroyWindow(m_display, m_checkWindow);
            XCloseDisplay(m_display);
        }
    }

    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

    void setWindowProperty(Window window, const char* name, std::vector<unsigned long> windows) {
        XChangeProperty(m_display, window, atom(name), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(windows.data()),
                        static_cast<int>(windows.size()));
        XSync(m_display, False);
    }

    // Stands in for a window manager: its check window and its stacking list, bottom first.
    void setStackingList(std::vector<unsigned long> bottomFirst) {
        if (m_checkWindow == None) {
            m_checkWindow =
                XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, 0);
            setWindowProperty(m_checkWindow, "_NET_SUPPORTING_WM_CHECK", {m_checkWindow});
            setWindowProperty(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", {m_checkWindow});
        }
        setWindowProperty(DefaultRootWindow(m_display), "_NET_CLIENT_LIST_STACKING", std::move(bottomFirst));
    }

    // The window manager ends and leaves its root properties behind.
    void endWindowManager() {
        XDestroyWindow(m_display, m_checkWindow);
        m_checkWindow = None;
        XSync(m_display, False);
    }

    void moveCursor(int x, int y) {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
        XSync(m_display, False);
    }

    std::pair<int, int> cursor() { return cursorPosition(m_display); }

    unsigned int keycodeOf(KeySym keysym) { return XKeysymToKeycode(m_display, keysym); }

    // The server's keyboard map, every keycode's keysyms.
    std::vector<KeySym> keyboardMap() {
        int first = 0;
        int last = 0;
        XDisplayKeycodes(m_display, &first, &last);
        int perKeycode = 0;
        KeySym* keysyms =
            XGetKeyboardMapping(m_display, static_cast<KeyCode>(first), last - first + 1, &perKeycode);
        std::vector<KeySym> map(keysyms, keysyms + (last - first + 1) * perKeycode);
        XFree(keysyms);
        return map;
    }

    // The listed windows, top first (Xvfb has none of its own).
    std::vector<platform::WindowId> ids() {
        std::vector<platform::WindowId> list;
        for (const platform::TopLevelWindow& window : m_input->topLevelWindows())
            list.push_back(window.id);
        return list;
    }

    Window focus() { return inputFocus(m_display); }

    Display* m_display = nullptr;
    Window m_checkWindow = None;
    std::unique_ptr<platform::WindowInput> m_input;
};

TEST_F(WindowInputTest, ListsWindowsWithClassAndTitle) {
    FakeTargetWindow chrome;
    FakeTargetWindow chromium(Options{.title = "旺铺-商品装修 - GOOGLE Chrome - Chromium",
                                      .instance = "chromium",
                                      .windowClass = "Chromium",
                                      .titleInNetWmName = false,
                                      .x = 600});
    FakeTargetWindow untitled(Options{.title = "", .windowClass = "Firefox", .x = 300});
    const auto windows = m_input->topLevelWindows();
    EXPECT_EQ(windows, (std::vector<platform::TopLevelWindow>{
                           {untitled.id(), "Firefox", ""},
                           {chromium.id(), "Chromium", "旺铺-商品装修 - GOOGLE Chrome - Chromium"},
                           {chrome.id(), "Google-chrome", "旺铺-商品装修 - Google Chrome"},
                       }))
        << "top first, the title from _NET_WM_NAME or else WM_NAME";
}

TEST_F(WindowInputTest, TheStackingOrderDecidesWhichComesFirst) {
    FakeTargetWindow first;
    FakeTargetWindow second(Options{.x = 600});
    EXPECT_EQ(ids(), (std::vector<platform::WindowId>{second.id(), first.id()})) << "mapped last, so on top";
    first.raise();
    EXPECT_EQ(ids(), (std::vector<platform::WindowId>{first.id(), second.id()}));

    // A window manager's list, bottom first, is the desktop's own word on the order.
    setStackingList({first.id(), second.id()});
    EXPECT_EQ(ids(), (std::vector<platform::WindowId>{second.id(), first.id()}));
    setStackingList({second.id(), 0x7FFFFF, first.id() + 100000}); // stale entries of windows that are gone
    EXPECT_EQ(ids(), (std::vector<platform::WindowId>{second.id()}));

    endWindowManager();
    EXPECT_EQ(ids(), (std::vector<platform::WindowId>{first.id(), second.id()}))
        << "the list of a window manager that has ended is not used";
}

TEST_F(WindowInputTest, WindowExists) {
    std::optional<FakeTargetWindow> window(std::in_place);
    const platform::WindowId id = window->id();
    EXPECT_TRUE(m_input->windowExists(id));
    window.reset();
    EXPECT_FALSE(m_input->windowExists(id));
    EXPECT_FALSE(m_input->windowExists(0));
}

TEST_F(WindowInputTest, PostedKeysReachTheTargetNotTheFocus) {
    FakeTargetWindow target;
    FakeTargetWindow focused(Options{.title = "别的窗口", .x = 600});
    XSetInputFocus(m_display, focused.id(), RevertToParent, CurrentTime);
    XSync(m_display, False);

    struct Row {
        const char* name;
        std::uint32_t code;
        KeyKind kind;
        bool systemKey;
        KeySym keysym;
        std::vector<bool> pressThenRelease;
        unsigned int state;
    };
    const Row rows[] = {
        {"press of A", 0x41, KeyKind::Press, false, XK_a, {true, false}, 0},
        {"down of numpad 3", 0x63, KeyKind::Down, false, XK_KP_3, {true}, Mod2Mask},
        {"up of Tab", 0x09, KeyKind::Up, false, XK_Tab, {false}, 0},
        {"system press of F", 0x46, KeyKind::Press, true, XK_f, {true, false}, Mod1Mask},
        {"character x", 'x', KeyKind::Character, false, XK_x, {true, false}, 0},
        {"character colon is shifted", ':', KeyKind::Character, false, XK_colon, {true, false}, ShiftMask},
    };
    for (const Row& row : rows) {
        target.clearRecords();
        m_input->postKey(target.id(), row.code, row.kind, row.systemKey);
        ASSERT_TRUE(target.waitFor([&](const FakeTargetWindow& w) {
            return w.keys().size() >= row.pressThenRelease.size();
        })) << row.name;
        const auto keys = target.keys();
        ASSERT_EQ(keys.size(), row.pressThenRelease.size()) << row.name;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].press, row.pressThenRelease[i]) << row.name;
            EXPECT_EQ(keys[i].keycode, keycodeOf(row.keysym)) << row.name;
            EXPECT_EQ(keys[i].state, row.state) << row.name;
            EXPECT_TRUE(keys[i].synthetic) << row.name;
        }
    }
    EXPECT_TRUE(focused.keys().empty()) << "the focused window must not see the keys";
}

TEST_F(WindowInputTest, CharactersNoKeyTypesArriveOnABorrowedKeyAndTheMapComesBack) {
    FakeTargetWindow target;
    FakeTargetWindow withoutPings(Options{.answersPings = false, .x = 600});
    const std::vector<KeySym> mapBefore = keyboardMap();
    struct Row {
        const char* name;
        char32_t character;
        KeySym keysym;
    };
    const Row rows[] = {
        {"Chinese", U'你', 0x1004F60},
        {"full-width comma", U'，', 0x100FF0C},
        {"emoji beyond the first plane", U'😀', 0x101F600},
        {"Latin-1 letter the US map lacks", U'é', XK_eacute},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(keycodeOf(row.keysym), 0u) << row.name << " must lack a key for the test to mean anything";
        target.clearRecords();
        m_input->postKey(target.id(), row.character, KeyKind::Character, false);
        ASSERT_TRUE(target.waitFor([](const FakeTargetWindow& w) { return w.keys().size() >= 2; }))
            << row.name;
        const auto keys = target.keys();
        ASSERT_EQ(keys.size(), 2u) << row.name;
        EXPECT_TRUE(keys[0].press && !keys[1].press) << row.name;
        EXPECT_EQ(keys[0].keycode, keys[1].keycode) << row.name;
        // Read by the window as it took the keys: the key was still borrowed then.
        EXPECT_EQ(keys[0].keysym, row.keysym) << row.name;
        EXPECT_EQ(keys[1].keysym, row.keysym) << row.name;
        EXPECT_EQ(keyboardMap(), mapBefore) << row.name << ": the map is put back";
    }

    // A window that cannot say when it has taken the key still gets it, and the map still comes back.
    m_input->postKey(withoutPings.id(), U'你', KeyKind::Character, false);
    ASSERT_TRUE(withoutPings.waitFor([](const FakeTargetWindow& w) { return w.keys().size() >= 2; }));
    EXPECT_EQ(keyboardMap(), mapBefore);
}

TEST_F(WindowInputTest, KeysForNothingAreIgnored) {
    FakeTargetWindow target;
    std::optional<FakeTargetWindow> gone(std::in_place, Options{.x = 600});
    const platform::WindowId goneId = gone->id();
    gone.reset();
    m_input->postKey(goneId, 0x41, KeyKind::Press, false); // must not end the process
    m_input->postKey(0, 0x41, KeyKind::Press, false);
    m_input->postKey(target.id(), 0x07, KeyKind::Press, false); // no such key
    m_input->postKey(target.id(), 0x42, KeyKind::Press, false);
    ASSERT_TRUE(target.waitFor([](const FakeTargetWindow& w) { return w.keys().size() >= 2; }));
    EXPECT_EQ(target.keys().front().keycode, keycodeOf(XK_b)) << "only B arrived";
}

TEST_F(WindowInputTest, ClickInWindowPutsTheCursorBack) {
    FakeTargetWindow target(Options{.x = 100, .y = 100});
    struct Row {
        const char* name;
        std::optional<int> x;
        std::optional<int> y;
        int kind;
        std::vector<FakeTargetWindow::ButtonEvent> expected;
    };
    // The cursor starts at (150, 20) on the screen, that is (50, -80) in the window.
    const Row rows[] = {
        {"left click", 40, 60, 1, {{true, 1, 40, 60}, {false, 1, 40, 60}}},
        {"kind 0 is a left click", 10, 20, 0, {{true, 1, 10, 20}, {false, 1, 10, 20}}},
        {"right click", 200, 150, 2, {{true, 3, 200, 150}, {false, 3, 200, 150}}},
        {"x not given keeps the cursor's x", std::nullopt, 30, 1, {{true, 1, 50, 30}, {false, 1, 50, 30}}},
        {"left down without release", 70, 80, 3, {{true, 1, 70, 80}}},
        {"other kinds do nothing", 40, 60, 4, {}},
        {"negative kinds do nothing", 40, 60, -1, {}},
    };
    for (const Row& row : rows) {
        target.clearRecords();
        moveCursor(150, 20);
        m_input->clickInWindow(target.id(), row.x, row.y, row.kind);
        XSync(m_display, False);
        ASSERT_TRUE(target.settle()) << row.name; // every click made so far has reached the window
        const auto buttons = target.buttons();
        ASSERT_EQ(buttons.size(), row.expected.size()) << row.name;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].press, row.expected[i].press) << row.name;
            EXPECT_EQ(buttons[i].button, row.expected[i].button) << row.name;
            EXPECT_EQ(buttons[i].x, row.expected[i].x) << row.name;
            EXPECT_EQ(buttons[i].y, row.expected[i].y) << row.name;
        }
        EXPECT_EQ(cursor(), std::make_pair(150, 20)) << row.name;
        if (row.kind == 3) { // let go of the button the row left down
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
            XSync(m_display, False);
            // The window holds the pointer while the button is down, so the release comes to it.
            ASSERT_TRUE(target.waitFor([](const FakeTargetWindow& w) { return w.buttons().size() >= 2; }));
        }
    }
}

TEST_F(WindowInputTest, ClickInWindowZeroUsesScreenCoordinates) {
    FakeTargetWindow target(Options{.x = 100, .y = 100});
    moveCursor(5, 5);
    m_input->clickInWindow(0, 130, 140, 1);
    ASSERT_TRUE(target.waitFor([](const FakeTargetWindow& w) { return w.buttons().size() >= 2; }));
    EXPECT_EQ(target.buttons().front().x, 30);
    EXPECT_EQ(target.buttons().front().y, 40);
    EXPECT_EQ(cursor(), std::make_pair(5, 5));
}

TEST_F(WindowInputTest, ClickInAWindowThatIsGoneDoesNothing) {
    FakeTargetWindow below(Options{.x = 0, .y = 0, .width = 800, .height = 600});
    std::optional<FakeTargetWindow> gone(std::in_place, Options{.x = 100, .y = 100});
    const platform::WindowId goneId = gone->id();
    gone.reset();
    moveCursor(5, 5);
    m_input->clickInWindow(goneId, 10, 10, 1);
    XSync(m_display, False);
    EXPECT_TRUE(below.buttons().empty()) << "no click landed anywhere";
    EXPECT_EQ(cursor(), std::make_pair(5, 5));
}

TEST_F(WindowInputTest, ClickOnScreenLeavesTheCursorThere) {
    FakeTargetWindow target(Options{.x = 100, .y = 100});
    moveCursor(5, 5);
    m_input->clickOnScreen(300, 250);
    ASSERT_TRUE(target.waitFor([](const FakeTargetWindow& w) { return w.buttons().size() >= 2; }));
    const auto buttons = target.buttons();
    EXPECT_TRUE(buttons[0].press);
    EXPECT_FALSE(buttons[1].press);
    EXPECT_EQ(buttons[0].button, 1u);
    EXPECT_EQ(buttons[0].x, 200);
    EXPECT_EQ(buttons[0].y, 150);
    EXPECT_EQ(cursor(), std::make_pair(300, 250));
}

TEST_F(WindowInputTest, ActivateGivesTheFocusAndRestoreGivesItBack) {
    FakeTargetWindow browser;
    FakeTargetWindow editor(
        Options{.title = "记事本", .instance = "gedit", .windowClass = "Gedit", .x = 600});
    XSetInputFocus(m_display, editor.id(), RevertToParent, CurrentTime);
    XSync(m_display, False);
    const platform::FocusMark before = m_input->currentFocus();

    ASSERT_EQ(m_input->activate(browser.id()), Activation::Activated);
    EXPECT_EQ(focus(), browser.id());
    EXPECT_EQ(ids().front(), browser.id()) << "raised as well";
    EXPECT_EQ(m_input->activate(browser.id()), Activation::AlreadyActive);

    m_input->restoreFocus(before);
    XSync(m_display, False);
    EXPECT_EQ(focus(), editor.id());

    // Focus that followed the pointer comes back as such.
    XSetInputFocus(m_display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
    const platform::FocusMark pointerRoot = m_input->currentFocus();
    ASSERT_EQ(m_input->activate(browser.id()), Activation::Activated);
    m_input->restoreFocus(pointerRoot);
    XSync(m_display, False);
    EXPECT_EQ(focus(), static_cast<Window>(PointerRoot));
}

TEST_F(WindowInputTest, WindowsThatCannotTakeTheFocus) {
    FakeTargetWindow hidden;
    XUnmapWindow(m_display, hidden.id()); // without a window manager nobody would show it again
    XSync(m_display, False);
    EXPECT_EQ(m_input->activate(hidden.id()), Activation::Failed);

    std::optional<FakeTargetWindow> gone(std::in_place);
    const platform::WindowId goneId = gone->id();
    const platform::FocusMark onGone = [&] {
        XSetInputFocus(m_display, goneId, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
        return m_input->currentFocus();
    }();
    gone.reset();
    EXPECT_EQ(m_input->activate(goneId), Activation::Failed);
    EXPECT_EQ(m_input->activate(0), Activation::Failed);
    m_input->restoreFocus(onGone); // must not end the process
    XSync(m_display, False);
}

} // namespace
