/*
 * Creates a mapped top-level X window on its own display connection, then hands that connection to
 * a pump thread that drains events into key and button records, answers pings and counts marker
 * messages. After the constructor, every use of the connection (the pump, raise, settle) happens
 * under m_mutex, and the destructor's teardown waits until the thread is joined, so two threads
 * never call Xlib on the one Display at once. settle and waitFor look only at the records and the
 * atomic marker count, so a waiting test thread never holds the pump up.
 */
#include "fake_target_window.h"

#include "wait_until.h"

#include "platform/x11_client_message.h"
#include "platform/x11_display.h"
#include <X11/Xatom.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdexcept>

namespace {

void setUtf8Property(Display* display, Window window, const char* name, const std::string& text) {
    XChangeProperty(display, window, XInternAtom(display, name, False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

} // namespace

FakeTargetWindow::FakeTargetWindow(Options options) {
    m_display = platform::x11::openDisplay();
    // Without a connection the object cannot exist, so construction throws before any window is
    // made.
    if (!m_display)
        throw std::runtime_error("FakeTargetWindow needs an X display");
    Display* display = m_display;
    XSetWindowAttributes attributes{};
    // No window manager runs under Xvfb; override-redirect is not needed, the position is kept as is.
    attributes.event_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    m_window =
        XCreateWindow(display, DefaultRootWindow(display), options.x, options.y,
                      static_cast<unsigned>(options.width), static_cast<unsigned>(options.height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
    // options is this constructor's own copy, so data() yields the writable char pointers that
    // XClassHint's fields take.
    XClassHint hint{options.instance.data(), options.windowClass.data()};
    XSetClassHint(display, m_window, &hint);
    if (options.titleInNetWmName)
        setUtf8Property(display, m_window, "_NET_WM_NAME", options.title);
    else
        setUtf8Property(display, m_window, "WM_NAME", options.title);
    m_markerType = XInternAtom(display, "VARROW_TEST_MARKER", False);
    m_protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    m_pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    // Only a window that lists _NET_WM_PING in WM_PROTOCOLS announces that it takes pings; without
    // the list it looks like a window that never answers.
    if (options.answersPings) {
        Atom ping = m_pingAtom;
        XSetWMProtocols(display, m_window, &ping, 1);
    }
    // StructureNotifyMask brings the MapNotify waited for below; the wait runs on this thread
    // before the pump exists, so the window is viewable when the constructor returns.
    XMapWindow(display, m_window);
    for (;;) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window == m_window)
            break;
    }
    // A round trip, so the window and its properties are in place at the server before the pump
    // thread shares the connection.
    XSync(display, False);
    // Started last: from here on the connection is shared and touched only under m_mutex.
    m_thread = std::thread([this] { pump(); });
}

FakeTargetWindow::~FakeTargetWindow() {
    // The pump checks m_stop at least every 5 ms (its poll time-out), so the join returns
    // promptly; the window and connection are released only after the thread no longer uses them.
    m_stop = true;
    m_thread.join();
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void FakeTargetWindow::raise() {
    std::lock_guard lock(m_mutex);
    XRaiseWindow(m_display, m_window);
    XSync(m_display, False);
}

void FakeTargetWindow::pump() {
    // Polls the connection's socket, so the thread sleeps until the server sends something or 5 ms
    // pass.
    pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
    while (!m_stop) {
        {
            std::lock_guard lock(m_mutex);
            // Every event already queued is drained under one lock before the thread sleeps again.
            while (XPending(m_display) > 0) {
                XEvent event{};
                XNextEvent(m_display, &event);
                // Keysyms are looked up on arrival (XLookupKeysym, index 0); MappingNotify
                // refreshes Xlib's copy of the keyboard map so later lookups see a changed layout,
                // and a marker message stores its number in m_markersSeen.
                if (event.type == KeyPress || event.type == KeyRelease)
                    m_keys.push_back({event.type == KeyPress, event.xkey.keycode, event.xkey.state,
                                      event.xkey.send_event != 0, XLookupKeysym(&event.xkey, 0)});
                else if (event.type == MappingNotify)
                    XRefreshKeyboardMapping(&event.xmapping);
                else if (event.type == ClientMessage && event.xclient.message_type == m_protocolsAtom &&
                         static_cast<Atom>(event.xclient.data.l[0]) == m_pingAtom)
                    answerPing(event);
                else if (event.type == ButtonPress || event.type == ButtonRelease)
                    m_buttons.push_back(
                        {event.type == ButtonPress, event.xbutton.button, event.xbutton.x, event.xbutton.y});
                else if (event.type == ClientMessage && event.xclient.message_type == m_markerType)
                    m_markersSeen = event.xclient.data.l[0];
            }
        }
        // Waits outside the lock, so raise and settle can take the connection meanwhile.
        poll(&descriptor, 1, 5);
    }
}

// As a window manager expects the answer: the ping itself, sent back to the root window.
void FakeTargetWindow::answerPing(XEvent ping) {
    // The reply goes to the root window with its window field set to the root, the form in which a
    // ping's sender takes it back.
    const Window root = DefaultRootWindow(m_display);
    ping.xclient.window = root;
    XSendEvent(m_display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &ping);
    XFlush(m_display);
}

bool FakeTargetWindow::settle(std::chrono::milliseconds timeout) {
    long marker = 0;
    {
        std::lock_guard lock(m_mutex);
        // Markers count up from 1 under the lock, so each call waits for a larger number: the
        // third settle sends 3 and returns once m_markersSeen reaches 3.
        marker = ++m_markersSent;
        // An empty mask sends it to the window's creator: this connection, after what came before.
        platform::x11::sendClientMessage(m_display, m_window, m_window, m_markerType, {marker}, NoEventMask);
        // Synced so the marker is at the server before the wait starts.
        XSync(m_display, False);
    }
    // The predicate reads only the atomic counter, without m_mutex, so the pump is never blocked
    // by the wait.
    return waitFor([marker](const FakeTargetWindow& window) { return window.m_markersSeen.load() >= marker; },
                   timeout);
}

std::vector<FakeTargetWindow::KeyEvent> FakeTargetWindow::keys() const {
    std::lock_guard lock(m_mutex);
    // A copy taken under the lock, so the caller's vector does not change while the pump appends.
    return m_keys;
}

std::vector<FakeTargetWindow::ButtonEvent> FakeTargetWindow::buttons() const {
    std::lock_guard lock(m_mutex);
    return m_buttons;
}

void FakeTargetWindow::clearRecords() {
    std::lock_guard lock(m_mutex);
    // The marker counters are kept, so a settle after clearing still waits for its own new marker.
    m_keys.clear();
    m_buttons.clear();
}

bool FakeTargetWindow::waitFor(const std::function<bool(const FakeTargetWindow&)>& done,
                               std::chrono::milliseconds timeout) const {
    // done is checked against the records through waitUntil with a 2 ms step, up to the deadline
    // timeout from now.
    return waitUntil(
        deadlineIn(timeout), [&] { return done(*this); }, std::chrono::milliseconds(2));
}
