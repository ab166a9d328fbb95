#pragma once

// Whether a window manager that has just started really manages new windows. Openbox names its check
// window on the root before it handles map requests: a window mapped in between is never framed and
// stays unmapped. Only a window of our own that it has framed shows that it is ready.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

namespace platform::x11 {

/// Maps a small window of its own until the window manager frames it (asking again now and then, as a
/// request made while the manager starts is lost), then destroys it. False once `deadline` has passed
/// or `managerRuns` says the manager is gone.
bool waitUntilWindowManagerFramesWindows(Display* display, std::chrono::steady_clock::time_point deadline,
                                         const std::function<bool()>& managerRuns);

} // namespace platform::x11
