#include "platform/x11_window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <deque>
#include <utility>

namespace platform::x11 {
namespace {

// One XGetWindowProperty of `type` in `format`; the items are handed to `take` while the data lives.
template <class Take>
void readProperty(Display* display, Window window, Atom property, Atom type, int format, Take take) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &actualFormat,
                           &count, &bytesAfter, &data) == Success &&
        data != nullptr && actualType == type && actualFormat == format)
        take(data, count);
    if (data)
        XFree(data);
}

// Xlib hands 32-bit items back as longs.
template <class Item> std::vector<Item> longItems(Display* display, Window window, Atom property, Atom type) {
    std::vector<Item> items;
    readProperty(display, window, property, type, 32, [&](const unsigned char* data, unsigned long count) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    });
    return items;
}

std::string utf8Property(Display* display, Window window, Atom property) {
    std::string text;
    readProperty(display, window, property, XInternAtom(display, "UTF8_STRING", False), 8,
                 [&](const unsigned char* data, unsigned long count) {
                     text.assign(reinterpret_cast<const char*>(data), count);
                 });
    return text;
}

std::string legacyTitle(Display* display, Window window) {
    XTextProperty property{};
    std::string text;
    if (!XGetWMName(display, window, &property) || property.value == nullptr)
        return text;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i)
            text += list[i];
        XFreeStringList(list);
    }
    XFree(property.value);
    return text;
}

} // namespace

std::vector<Window> windowListProperty(Display* display, Window window, Atom property) {
    return longItems<Window>(display, window, property, XA_WINDOW);
}

Window windowProperty(Display* display, Window window, Atom property) {
    const std::vector<Window> windows = windowListProperty(display, window, property);
    return windows.empty() ? None : windows.front();
}

std::vector<Atom> atomListProperty(Display* display, Window window, Atom property) {
    return longItems<Atom>(display, window, property, XA_ATOM);
}

Window runningWindowManagerCheck(Display* display) {
    const Atom checkAtom = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window check = windowProperty(display, DefaultRootWindow(display), checkAtom);
    return check != None && windowProperty(display, check, checkAtom) == check ? check : None;
}

std::string windowTitle(Display* display, Window window) {
    std::string title = utf8Property(display, window, XInternAtom(display, "_NET_WM_NAME", False));
    return title.empty() ? legacyTitle(display, window) : title;
}

std::optional<std::string> windowClass(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return std::nullopt;
    std::string windowClass = hint.res_class ? hint.res_class : "";
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return windowClass;
}

std::vector<Window> childrenBottomFirst(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children)
        XFree(children);
    return list;
}

Window parentOf(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return None;
    if (children)
        XFree(children);
    return parent;
}

Window clientWindowOf(Display* display, Window topLevel) {
    std::deque<std::pair<Window, int>> queue{{topLevel, 0}};
    while (!queue.empty()) {
        const auto [window, depth] = queue.front();
        queue.pop_front();
        if (windowClass(display, window).has_value())
            return window;
        if (depth < 3)
            for (Window child : childrenBottomFirst(display, window))
                queue.emplace_back(child, depth + 1);
    }
    return None;
}

} // namespace platform::x11
