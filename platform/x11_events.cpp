#include "platform/x11_events.h"

#include <poll.h>

namespace platform::x11 {
namespace {

Bool matchesPredicate(Display*, XEvent* event, XPointer predicate) {
    return (*reinterpret_cast<const std::function<bool(const XEvent&)>*>(predicate))(*event) ? True : False;
}

} // namespace

std::optional<XEvent> takeEvent(Display* display, const std::function<bool(const XEvent&)>& matches,
                                std::chrono::steady_clock::time_point deadline) {
    auto* predicate = reinterpret_cast<XPointer>(const_cast<std::function<bool(const XEvent&)>*>(&matches));
    for (;;) {
        XEvent event;
        // Looks at what is queued and what has arrived, after sending what is still buffered.
        if (XCheckIfEvent(display, &event, matchesPredicate, predicate))
            return event;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left.count()));
    }
}

} // namespace platform::x11
