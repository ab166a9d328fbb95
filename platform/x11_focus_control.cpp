#include "platform/x11_focus_control.h"

#include "platform/x11_client_message.h"
#include "platform/x11_window_properties.h"

#include <algorithm>

namespace platform::x11 {
namespace {

// EWMH source indication of a pager: window managers follow such requests without applying their
// focus-stealing prevention, which is what a user's explicit start of a run asks for.
constexpr long kSourcePager = 2;

} // namespace

FocusControl::FocusControl(Display* display)
    : m_display(display), m_root(DefaultRootWindow(display)),
      m_activeWindowAtom(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      m_supportedAtom(XInternAtom(display, "_NET_SUPPORTED", False)),
      m_clientListAtom(XInternAtom(display, "_NET_CLIENT_LIST", False)) {}

bool FocusControl::focusIsIn(Window window) {
    for (Window current = focus(); current != None && current != PointerRoot;
         current = parentOf(m_display, current))
        if (current == window)
            return true;
    return false;
}

bool FocusControl::request(Window window) {
    if (windowManagerActivates()) {
        askWindowManager(window);
        return true;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XRaiseWindow(m_display, window);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    return true;
}

Window FocusControl::focus() {
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_display, &focus, &revertTo);
    return focus;
}

void FocusControl::giveBack(Window previous) {
    if (previous == focus())
        return;
    const bool windowManager = windowManagerActivates();
    if (previous == None || previous == PointerRoot) {
        // Under a window manager the focus is its business once no program of ours holds it.
        if (!windowManager)
            XSetInputFocus(m_display, previous, RevertToPointerRoot, CurrentTime);
        return;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, previous, &attributes))
        return; // gone meanwhile
    if (windowManager)
        if (const Window client = managedClientHolding(previous); client != None) {
            askWindowManager(client);
            return;
        }
    if (attributes.map_state == IsViewable)
        XSetInputFocus(m_display, previous, RevertToParent, CurrentTime);
}

bool FocusControl::windowManagerActivates() {
    if (runningWindowManagerCheck(m_display) == None)
        return false;
    const std::vector<Atom> supported = atomListProperty(m_display, m_root, m_supportedAtom);
    return std::ranges::find(supported, m_activeWindowAtom) != supported.end();
}

void FocusControl::askWindowManager(Window window) {
    const auto active = static_cast<long>(windowProperty(m_display, m_root, m_activeWindowAtom));
    sendClientMessage(m_display, m_root, window, m_activeWindowAtom, {kSourcePager, CurrentTime, active},
                      SubstructureRedirectMask | SubstructureNotifyMask);
}

Window FocusControl::managedClientHolding(Window window) {
    const std::vector<Window> clients = windowListProperty(m_display, m_root, m_clientListAtom);
    for (Window current = window; current != None && current != m_root;
         current = parentOf(m_display, current))
        if (std::ranges::find(clients, current) != clients.end())
            return current;
    return None;
}

} // namespace platform::x11
