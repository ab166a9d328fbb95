#pragma once

// Waiting on one connection for an event the server sends it, with a deadline: the server's answers to
// what this program asked of it or of another program come as events, at no fixed time.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>

namespace platform::x11 {

/// Takes the first event of this connection that `matches`, waiting for one until `deadline` at most;
/// nothing then. Other events stay queued.
std::optional<XEvent> takeEvent(Display* display, const std::function<bool(const XEvent&)>& matches,
                                std::chrono::steady_clock::time_point deadline);

} // namespace platform::x11
