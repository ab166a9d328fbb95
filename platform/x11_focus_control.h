#pragma once

// Giving a window the keyboard focus the way the desktop expects it: through the window manager where
// one runs (it also raises the window and brings it back from the task bar), directly where none does.
// A browser on X11 takes keys only while it holds the focus.

#include <X11/Xlib.h>

namespace platform::x11 {

class FocusControl {
public:
    explicit FocusControl(Display* display);

    /// True when the keyboard focus is on `window` or on one of its descendants.
    bool focusIsIn(Window window);

    /// Asks for `window` to become the active window and does not wait; false when that cannot be
    /// asked (no window manager and the window is not shown).
    bool request(Window window);

    /// The focus as the server has it: a window, None, or PointerRoot.
    Window focus();

    /// Puts the focus back to what focus() returned earlier, if that window still exists.
    void giveBack(Window previous);

private:
    bool windowManagerActivates();
    void askWindowManager(Window window);
    // The window manager's client (from its client list) that holds `window`; None if there is none.
    Window managedClientHolding(Window window);

    Display* m_display;
    Window m_root;
    Atom m_activeWindowAtom;
    Atom m_supportedAtom;
    Atom m_clientListAtom;
};

} // namespace platform::x11
