#pragma once

// What a test asks the X server directly, beside the code under test: where the cursor is and which
// window has the keyboard focus.

#include <X11/Xlib.h>

#include <utility>

inline std::pair<int, int> cursorPosition(Display* display) {
    Window root = None;
    Window child = None;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    return {x, y};
}

/// The focus window, or None or PointerRoot.
inline Window inputFocus(Display* display) {
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    return focus;
}
