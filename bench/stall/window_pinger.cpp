/*
 * A background thread on an X connection of its own sends _NET_WM_PING messages to the target
 * window every interval, each numbered by its index in m_pings. It then reads the answers the
 * program sends to the root window and stamps each one with its arrival time and the UI thread's
 * CPU clock. m_pings is shared with callers under m_mutex: answeredUntil lets a caller wait until
 * the pings have been answered, and longest reduces the pings that overlap a span to the greatest
 * wait and CPU use. The destructor stops and joins the thread before closing the connection the
 * thread uses.
 */
#include "window_pinger.h"

#include "platform/x11_client_message.h"
#include "platform/x11_display.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <poll.h>

WindowPinger::WindowPinger(Display* display, unsigned long target, clockid_t uiThreadClock,
                           std::chrono::milliseconds interval)
    : m_display(display), m_target(target), m_root(DefaultRootWindow(display)),
      m_protocols(XInternAtom(display, "WM_PROTOCOLS", False)),
      m_ping(XInternAtom(display, "_NET_WM_PING", False)), m_uiClock(uiThreadClock), m_interval(interval) {
    // The answer goes to the root window: for those who watch its children (a window manager does), and
    // as Qt sends it, for those who watch the root itself.
    XSelectInput(m_display, m_root, SubstructureNotifyMask | StructureNotifyMask);
    XFlush(m_display);
    // The thread starts last, once every member it reads has been set.
    m_thread = std::thread([this] { run(); });
}

std::expected<std::unique_ptr<WindowPinger>, std::string>
WindowPinger::start(unsigned long target, clockid_t uiThreadClock, std::chrono::milliseconds interval) {
    Display* display = platform::x11::openDisplay();
    if (!display)
        return std::unexpected("cannot connect to the X display");
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<WindowPinger>(new WindowPinger(display, target, uiThreadClock, interval));
}

WindowPinger::~WindowPinger() {
    m_stop = true;
    m_thread.join();
    XCloseDisplay(m_display);
}

void WindowPinger::sendPing() {
    long sequence = 0;
    {
        const std::lock_guard lock(m_mutex);
        // The sequence is the index this ping gets in the push_back below, taken under the same
        // lock, so an answer finds its record directly.
        sequence = static_cast<long>(m_pings.size());
        m_pings.push_back({Clock::now(), {}, uiCpuTime(), {}});
    }
    // As a window manager sends it; the fourth item, which the program sends back as it came, numbers it.
    platform::x11::sendClientMessage(
        m_display, m_target, m_target, m_protocols,
        {static_cast<long>(m_ping), CurrentTime, static_cast<long>(m_target), sequence}, NoEventMask);
    XFlush(m_display);
}

void WindowPinger::takeAnswers() {
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != ClientMessage || event.xclient.message_type != m_protocols ||
            static_cast<Atom>(event.xclient.data.l[0]) != m_ping || event.xclient.window != m_root)
            continue;
        const auto sequence = static_cast<std::size_t>(event.xclient.data.l[3]);
        const std::lock_guard lock(m_mutex);
        // An out-of-range number is ignored, and only the first answer to a ping is recorded.
        if (sequence < m_pings.size() && m_pings[sequence].answered == Clock::time_point{}) {
            m_pings[sequence].answered = Clock::now();
            m_pings[sequence].uiCpuAtAnswer = uiCpuTime();
        }
    }
}

void WindowPinger::run() {
    auto next = Clock::now();
    while (!m_stop) {
        const auto now = Clock::now();
        if (now >= next) {
            sendPing();
            // A late turn of this thread does not bunch the pings up afterwards.
            next = std::max(next + m_interval, now);
        }
        takeAnswers();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 10)));
    }
}

WindowPinger::Clock::duration WindowPinger::uiCpuTime() const {
    timespec time{};
    ::clock_gettime(m_uiClock, &time);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(time.tv_sec) +
                                                       std::chrono::nanoseconds(time.tv_nsec));
}

bool WindowPinger::answeredUntil(Clock::time_point to) {
    const std::lock_guard lock(m_mutex);
    return std::ranges::none_of(
        m_pings, [&](const Ping& ping) { return ping.sent <= to && ping.answered == Clock::time_point{}; });
}

WindowPinger::Stall WindowPinger::longest(Clock::time_point from, Clock::time_point to) {
    const std::lock_guard lock(m_mutex);
    Stall stall;
    for (const Ping& ping : m_pings) {
        const bool unanswered = ping.answered == Clock::time_point{};
        const auto answered = unanswered ? Clock::now() : ping.answered;
        // A ping counts when its waiting span [sent, answered] overlaps [from, to].
        if (ping.sent > to || answered < from)
            continue;
        stall.wait = std::max(stall.wait, answered - ping.sent);
        const auto cpuAtAnswer = unanswered ? uiCpuTime() : ping.uiCpuAtAnswer;
        // This maximum is taken apart from the wait, so the two figures may come from different
        // pings.
        stall.uiBusy = std::max(stall.uiBusy, cpuAtAnswer - ping.uiCpuAtSend);
    }
    return stall;
}
