#pragma once

// Reading what other programs put on their windows: lists, titles, classes and the window tree. Every
// call may meet a window that has just vanished, so callers run them inside an ErrorTrap.

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

/// A property of 32-bit window items (such as _NET_CLIENT_LIST_STACKING); empty when it is missing
/// or of another type.
std::vector<Window> windowListProperty(Display* display, Window window, Atom property);

/// A property holding one window (such as _NET_ACTIVE_WINDOW); None when it is missing.
Window windowProperty(Display* display, Window window, Atom property);

/// A property of atoms (such as _NET_SUPPORTED); empty when it is missing.
std::vector<Atom> atomListProperty(Display* display, Window window, Atom property);

/// The check window of the EWMH window manager that runs now; None when none does. A window manager
/// that has ended leaves its root properties behind, so the check window must still name itself.
Window runningWindowManagerCheck(Display* display);

/// The window's title in UTF-8: _NET_WM_NAME, else the ICCCM WM_NAME (Latin-1 or compound text).
std::string windowTitle(Display* display, Window window);

/// The class part of WM_CLASS; empty when the hint has none, nothing without a class hint.
std::optional<std::string> windowClass(Display* display, Window window);

/// The direct children of `window`, bottom of the stacking order first.
std::vector<Window> childrenBottomFirst(Display* display, Window window);

/// The parent of `window`; None for the root or a window that is gone.
Window parentOf(Display* display, Window window);

/// A reparenting window manager puts each program's window inside a frame: the program's window is
/// the first one below `topLevel` (or `topLevel` itself) that carries a class hint; None if there is none.
Window clientWindowOf(Display* display, Window topLevel);

} // namespace platform::x11
