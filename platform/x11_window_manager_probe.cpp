#include "platform/x11_window_manager_probe.h"

#include "platform/x11_events.h"
#include "platform/x11_window_properties.h"

#include <algorithm>

namespace platform::x11 {

namespace {

class ProbeWindow {
public:
    explicit ProbeWindow(Display* display) : m_display(display) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = StructureNotifyMask;
        m_window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWEventMask, &attributes);
        XStoreName(display, m_window, "window manager probe");
    }
    ~ProbeWindow() {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    Window id() const { return m_window; }
    bool framed() const { return parentOf(m_display, m_window) != DefaultRootWindow(m_display); }

private:
    Display* m_display;
    Window m_window;
};

} // namespace

bool waitUntilWindowManagerFramesWindows(Display* display, std::chrono::steady_clock::time_point deadline,
                                         const std::function<bool()>& managerRuns) {
    using namespace std::chrono_literals;
    const ProbeWindow probe(display);
    const auto reparented = [&](const XEvent& event) {
        return event.type == ReparentNotify && event.xreparent.window == probe.id();
    };
    // A manager that has not started to handle map requests swallows them; one that is merely slow under
    // load frames the probe late. Asking again ever less often serves both.
    auto askAgainAfter = 50ms;
    for (;;) {
        XMapWindow(display, probe.id());
        XFlush(display);
        const auto nextAsk = std::min(deadline, std::chrono::steady_clock::now() + askAgainAfter);
        takeEvent(display, reparented, nextAsk);
        if (probe.framed())
            return true;
        if (std::chrono::steady_clock::now() >= deadline || !managerRuns())
            return false;
        askAgainAfter = std::min<std::chrono::milliseconds>(askAgainAfter * 2, 1s);
    }
}

} // namespace platform::x11
