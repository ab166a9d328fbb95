#pragma once

// Client messages: how X programs ask each other for something through the server (a window manager
// to activate a window, say).

#include <X11/Xlib.h>

#include <chrono>
#include <initializer_list>

namespace platform::x11 {

/// Sends `destination` a client message of `type` about `window` with up to five 32-bit items. With
/// an empty `eventMask` it goes to the program that made `destination`; else to those selecting it.
void sendClientMessage(Display* display, Window destination, Window window, Atom type,
                       std::initializer_list<long> data, long eventMask);

/// Pings the program that owns `window` (when the window takes pings, as browsers' windows do) and waits
/// until it answers or `deadline` passes. A program answers after handling everything sent to it before,
/// so an answer means it has taken those events. False when the window takes no pings, is gone, or no
/// answer came in time.
bool pingAnswered(Display* display, Window window, std::chrono::steady_clock::time_point deadline);

} // namespace platform::x11
