#include "platform/x11_client_message.h"

#include <algorithm>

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

} // namespace platform::x11
