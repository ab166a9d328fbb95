// Window finding and input on X11: Xlib for windows and keys sent to the window, XTest for the mouse.
#include "platform/window_input.h"
#include "platform/x11_borrowed_key.h"
#include "platform/x11_client_message.h"
#include "platform/x11_display.h"
#include "platform/x11_error_trap.h"
#include "platform/x11_focus_control.h"
#include "platform/x11_keysyms.h"
#include "platform/x11_window_properties.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// How long the desktop gets to confirm an activation; a busy window manager answers within
// milliseconds, a window that stays minimised never does.
constexpr auto kActivationTimeout = std::chrono::seconds(3);
// How long the server may take to announce a changed keyboard map; it does so at once.
constexpr auto kMappingTimeout = std::chrono::seconds(1);
// How long a window may take to answer a ping; a browser answers at once unless it is busy.
constexpr auto kAnswerTimeout = std::chrono::seconds(3);
// How long a window manager may hold back the buttons of a click; it lets them through at once.
constexpr auto kButtonsTimeout = std::chrono::seconds(1);

class X11WindowInput final : public WindowInput {
public:
    explicit X11WindowInput(Display* display)
        : m_display(display), m_root(DefaultRootWindow(display)), m_screen(DefaultScreen(display)),
          m_stackingAtom(XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False)), m_focus(display) {}

    ~X11WindowInput() override { XCloseDisplay(m_display); }
    X11WindowInput(const X11WindowInput&) = delete;
    X11WindowInput& operator=(const X11WindowInput&) = delete;

    WindowSystem windowSystem() const override { return WindowSystem::X11; }

    std::vector<TopLevelWindow> topLevelWindows() override {
        x11::ErrorTrap trap(m_display);
        std::vector<TopLevelWindow> windows;
        for (Window window : topLevelsTopFirst()) {
            trap.clear();
            std::optional<std::string> windowClass = x11::windowClass(m_display, window);
            if (!windowClass)
                continue;
            std::string title = x11::windowTitle(m_display, window);
            // A window that vanished while it was read is left out.
            if (trap.sync() == 0)
                windows.push_back({window, std::move(*windowClass), std::move(title)});
        }
        return windows;
    }

    bool windowExists(WindowId window) override {
        if (window == 0)
            return false;
        x11::ErrorTrap trap(m_display);
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) != 0 && trap.sync() == 0;
    }

    Activation activate(WindowId window) override {
        if (!windowExists(window))
            return Activation::Failed;
        {
            x11::ErrorTrap trap(m_display);
            if (m_focus.focusIsIn(window))
                return Activation::AlreadyActive;
            if (!m_focus.request(window))
                return Activation::Failed;
        }
        // Each look takes the process's one error trap only briefly: the UI thread needs it for the
        // hotkeys meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + kActivationTimeout;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                x11::ErrorTrap trap(m_display);
                const bool focused = m_focus.focusIsIn(window);
                if (trap.sync() == 0 && focused)
                    return Activation::Activated;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return Activation::Failed;
        }
    }

    FocusMark currentFocus() override {
        x11::ErrorTrap trap(m_display);
        return FocusMark{m_focus.focus()};
    }

    void restoreFocus(FocusMark mark) override {
        x11::ErrorTrap trap(m_display);
        m_focus.giveBack(static_cast<Window>(mark.value));
        trap.sync();
    }

    void postKey(WindowId window, std::uint32_t code, KeyKind kind, bool systemKey) override {
        if (window == 0)
            return;
        const std::uint32_t keysym =
            kind == KeyKind::Character ? x11::keysymForCharacter(code) : x11::keysymForVirtualKey(code);
        if (keysym == 0)
            return;
        const KeyCode mapped = XKeysymToKeycode(m_display, keysym);
        // A character no key types (Chinese, full-width punctuation, emoji) goes on a key borrowed for
        // this keystroke; the map is put back once the key has been sent.
        const std::optional<x11::BorrowedKey> borrowed =
            mapped != 0 ? std::nullopt
                        : x11::BorrowedKey::bind(m_display, keysym,
                                                 std::chrono::steady_clock::now() + kMappingTimeout);
        const KeyCode keycode = borrowed ? borrowed->keycode() : mapped;
        if (keycode == 0)
            return; // no key is free to carry it
        unsigned int state = modifiersFor(keycode, keysym);
        if (systemKey)
            state |= Mod1Mask;
        // A program reads the changed map when it handles the server's notice, and some (Chromium) ask
        // for it only then: the key goes once the window has answered a ping sent after the notice.
        if (borrowed)
            x11::pingAnswered(m_display, window, std::chrono::steady_clock::now() + kAnswerTimeout);
        {
            x11::ErrorTrap trap(m_display);
            if (kind != KeyKind::Up)
                sendKey(window, KeyPress, keycode, state);
            if (kind != KeyKind::Down)
                sendKey(window, KeyRelease, keycode, state);
        }
        // It looks the key up in its copy of the map when it handles it, which may be after the map is
        // back: the borrowed key stays until the window has answered a ping sent after the key.
        if (borrowed)
            x11::pingAnswered(m_display, window, std::chrono::steady_clock::now() + kAnswerTimeout);
    }

    void clickInWindow(WindowId window, std::optional<int> x, std::optional<int> y, int kind) override {
        const Pointer start = pointer();
        const int cursorX = start.x;
        const int cursorY = start.y;
        if (kind == 0)
            kind = static_cast<int>(ClickKind::Left);
        if (kind < 1 || kind > 3)
            return;
        int screenX = x.value_or(cursorX);
        int screenY = y.value_or(cursorY);
        if (window != 0) {
            x11::ErrorTrap trap(m_display);
            Window child = None;
            int cursorInWindowX = 0;
            int cursorInWindowY = 0;
            XTranslateCoordinates(m_display, m_root, window, cursorX, cursorY, &cursorInWindowX,
                                  &cursorInWindowY, &child);
            XTranslateCoordinates(m_display, window, m_root, x.value_or(cursorInWindowX),
                                  y.value_or(cursorInWindowY), &screenX, &screenY, &child);
            // A window that is gone has no client area; clicking somewhere else would be worse.
            if (trap.sync() != 0)
                return;
        }
        XTestFakeMotionEvent(m_display, m_screen, screenX, screenY, CurrentTime);
        unsigned int buttonsLeftDown = 0;
        switch (static_cast<ClickKind>(kind)) {
        case ClickKind::Left:
            clickButton(Button1);
            break;
        case ClickKind::Right:
            clickButton(Button3);
            break;
        case ClickKind::LeftDownAndMove:
            XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
            buttonsLeftDown = Button1Mask;
            break;
        }
        waitForButtons(Button1Mask | Button3Mask, buttonsLeftDown);
        XTestFakeMotionEvent(m_display, m_screen, cursorX, cursorY, CurrentTime);
        XSync(m_display, False);
    }

    void clickOnScreen(int x, int y) override {
        XTestFakeMotionEvent(m_display, m_screen, x, y, CurrentTime);
        clickButton(Button1);
        XSync(m_display, False);
    }

private:
    // Top first, as Windows enumerates: the stacking list of the window manager that runs, else the
    // root's children (XQueryTree lists them bottom first).
    std::vector<Window> topLevelsTopFirst() {
        std::vector<Window> windows;
        if (x11::runningWindowManagerCheck(m_display) != None)
            windows = x11::windowListProperty(m_display, m_root, m_stackingAtom);
        if (windows.empty()) {
            for (Window frame : x11::childrenBottomFirst(m_display, m_root))
                if (Window client = x11::clientWindowOf(m_display, frame); client != None)
                    windows.push_back(client);
        }
        std::ranges::reverse(windows);
        return windows;
    }

    // A window manager that raises a window when it is clicked holds the pointer's events back until it
    // has done so. The cursor must not move on before the server has let the buttons through: the
    // release would move along with it. Waits until the `buttons` of the pointer are as `down` says.
    void waitForButtons(unsigned int buttons, unsigned int down) {
        const auto deadline = std::chrono::steady_clock::now() + kButtonsTimeout;
        while ((pointer().buttons & buttons) != down && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    struct Pointer {
        int x = 0;
        int y = 0;
        unsigned int buttons = 0; ///< Button1Mask and the like
    };

    Pointer pointer() {
        Window rootReturn = None;
        Window child = None;
        Pointer pointer;
        int windowX = 0;
        int windowY = 0;
        XQueryPointer(m_display, m_root, &rootReturn, &child, &pointer.x, &pointer.y, &windowX, &windowY,
                      &pointer.buttons);
        return pointer;
    }

    // The modifiers that make `keycode` produce `keysym`: none at the first level, Shift (or NumLock
    // for the keypad) at the second.
    unsigned int modifiersFor(KeyCode keycode, std::uint32_t keysym) {
        if (XkbKeycodeToKeysym(m_display, keycode, 0, 0) == keysym)
            return 0;
        if (XkbKeycodeToKeysym(m_display, keycode, 0, 1) == keysym)
            return IsKeypadKey(keysym) ? numLockMask() : ShiftMask;
        return 0;
    }

    unsigned int numLockMask() {
        const KeyCode numLock = XKeysymToKeycode(m_display, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(m_display);
        unsigned int mask = 0;
        for (int modifier = 0; map && modifier < 8 && numLock != 0; ++modifier)
            for (int i = 0; i < map->max_keypermod; ++i)
                if (map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                    mask = 1u << modifier;
        if (map)
            XFreeModifiermap(map);
        return mask ? mask : Mod2Mask;
    }

    void sendKey(Window window, int type, KeyCode keycode, unsigned int state) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = m_display;
        event.xkey.window = window;
        event.xkey.root = m_root;
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.x = event.xkey.y = event.xkey.x_root = event.xkey.y_root = 1;
        event.xkey.same_screen = True;
        event.xkey.keycode = keycode;
        event.xkey.state = state;
        // Sent to the window itself: only the program that owns it sees the key, whatever the user types
        // meanwhile, and the modifiers are exactly those of the step. The browser takes it once
        // activate has given it the focus.
        XSendEvent(m_display, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    void clickButton(unsigned int button) {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }

    Display* m_display;
    Window m_root;
    int m_screen;
    Atom m_stackingAtom;
    x11::FocusControl m_focus;
};

} // namespace

std::expected<std::unique_ptr<WindowInput>, DesktopError> openWindowInput() {
    const auto opened = x11::openDesktopDisplay();
    if (!opened)
        return std::unexpected(opened.error());
    Display* display = *opened;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return std::unexpected(DesktopError{DesktopError::Kind::NoDesktop, "X server without XTEST"});
    }
    return std::make_unique<X11WindowInput>(display);
}

} // namespace platform
