#include "platform/x11_client_message.h"

#include "platform/x11_error_trap.h"
#include "platform/x11_events.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>

namespace platform::x11 {

void sendClientMessage(Display* display, Window destination, Window window, Atom type,
                       std::initializer_list<long> data, long eventMask) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 5), event.xclient.data.l);
    XSendEvent(display, destination, False, eventMask, &event);
}

namespace {

bool takesProtocol(Display* display, Window window, Atom protocol) {
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    const bool found = std::find(protocols, protocols + count, protocol) != protocols + count;
    XFree(protocols);
    return found;
}

// Sends the ping; false when the window does not take pings or is gone.
bool sendPing(Display* display, Window window, Atom protocols, Atom ping, long token) {
    ErrorTrap trap(display);
    if (!takesProtocol(display, window, ping))
        return false;
    // The answer goes to the root window, to those who watch its children's structure.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    sendClientMessage(display, window, window, protocols,
                      {static_cast<long>(ping), token, static_cast<long>(window)}, NoEventMask);
    return trap.sync() == 0;
}

} // namespace

bool pingAnswered(Display* display, Window window, std::chrono::steady_clock::time_point deadline) {
    // Told apart from the window manager's own pings, which also come back to the root.
    static std::atomic<long> lastToken{0};
    const long token = ++lastToken;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(display);
    std::optional<XEvent> answer;
    if (sendPing(display, window, protocols, ping, token))
        answer = takeEvent(
            display,
            [&](const XEvent& event) {
                return event.type == ClientMessage && event.xclient.message_type == protocols &&
                       static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == token;
            },
            deadline);
    // Nothing of the root's goings-on stays queued for a connection that does not ask for them.
    XSelectInput(display, root, NoEventMask);
    XSync(display, False);
    while (takeEvent(
        display, [&](const XEvent& event) { return event.xany.window == root; },
        std::chrono::steady_clock::now()))
        ;
    return answer.has_value();
}

} // namespace platform::x11
