#pragma once

// Client messages: how X programs ask each other for something through the server (a window manager
// to activate a window, say).

#include <X11/Xlib.h>

#include <initializer_list>

namespace platform::x11 {

/// Sends `destination` a client message of `type` about `window` with up to five 32-bit items. With
/// an empty `eventMask` it goes to the program that made `destination`; else to those selecting it.
void sendClientMessage(Display* display, Window destination, Window window, Atom type,
                       std::initializer_list<long> data, long eventMask);

} // namespace platform::x11
