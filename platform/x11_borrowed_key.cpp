#include "platform/x11_borrowed_key.h"

#include "platform/x11_error_trap.h"
#include "platform/x11_events.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <utility>

namespace platform::x11 {
namespace {

// How long the put-back map may take to be announced; the server answers at once.
constexpr auto kRestoreTimeout = std::chrono::seconds(1);

struct KeyboardMap {
    int firstKeycode = 0;
    int perKeycode = 0;
    std::vector<KeySym> keysyms; ///< perKeycode of them for each keycode from firstKeycode on
};

KeyboardMap readKeyboardMap(Display* display) {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    KeyboardMap map{first, 0, {}};
    const int count = last - first + 1;
    KeySym* keysyms = XGetKeyboardMapping(display, static_cast<KeyCode>(first), count, &map.perKeycode);
    if (keysyms == nullptr)
        return {};
    map.keysyms.assign(keysyms, keysyms + static_cast<std::size_t>(count) * map.perKeycode);
    XFree(keysyms);
    return map;
}

bool isModifier(Display* display, KeyCode keycode) {
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (modifiers == nullptr)
        return false;
    const KeyCode* begin = modifiers->modifiermap;
    const bool found = std::find(begin, begin + 8 * modifiers->max_keypermod, keycode) !=
                       begin + 8 * modifiers->max_keypermod;
    XFreeModifiermap(modifiers);
    return found;
}

// The highest keycode without any keysym: real keyboards leave the top of the range unused, so a key
// the user presses meanwhile is least likely to be the borrowed one.
std::optional<KeyCode> unusedKeycode(Display* display, const KeyboardMap& map) {
    if (map.perKeycode <= 0)
        return std::nullopt;
    const int count = static_cast<int>(map.keysyms.size()) / map.perKeycode;
    for (int index = count - 1; index >= 0; --index) {
        const auto keysyms = map.keysyms.begin() + static_cast<std::ptrdiff_t>(index) * map.perKeycode;
        const auto keycode = static_cast<KeyCode>(map.firstKeycode + index);
        if (std::all_of(keysyms, keysyms + map.perKeycode,
                        [](KeySym keysym) { return keysym == NoSymbol; }) &&
            !isModifier(display, keycode))
            return keycode;
    }
    return std::nullopt;
}

// Sets the keysyms of one keycode; false when the server refused.
bool changeKeycode(Display* display, KeyCode keycode, std::vector<KeySym> keysyms) {
    ErrorTrap trap(display);
    XChangeKeyboardMapping(display, keycode, static_cast<int>(keysyms.size()), keysyms.data(), 1);
    return trap.sync() == 0;
}

bool isMappingNotice(const XEvent& event) {
    return event.type == MappingNotify;
}

// Mapping notices already queued are old news for the change about to be made.
void takeQueuedMappingNotices(Display* display) {
    while (std::optional<XEvent> notice =
               takeEvent(display, isMappingNotice, std::chrono::steady_clock::now()))
        XRefreshKeyboardMapping(&notice->xmapping);
}

} // namespace

bool waitForKeyboardMapping(Display* display, KeyCode keycode,
                            std::chrono::steady_clock::time_point deadline) {
    while (std::optional<XEvent> event = takeEvent(display, isMappingNotice, deadline)) {
        XMappingEvent& notice = event->xmapping;
        XRefreshKeyboardMapping(&notice);
        if (notice.request == MappingKeyboard && keycode >= notice.first_keycode &&
            keycode < notice.first_keycode + notice.count)
            return true;
    }
    return false;
}

std::optional<BorrowedKey> BorrowedKey::bind(Display* display, KeySym keysym,
                                             std::chrono::steady_clock::time_point deadline) {
    const KeyboardMap map = readKeyboardMap(display);
    const std::optional<KeyCode> keycode = unusedKeycode(display, map);
    if (!keycode)
        return std::nullopt;
    takeQueuedMappingNotices(display);
    // Both levels, so that a Shift the target believes held still gives the character.
    if (!changeKeycode(display, *keycode, {keysym, keysym}))
        return std::nullopt;
    const auto keysymsOf = map.keysyms.begin() + (*keycode - map.firstKeycode) * map.perKeycode;
    BorrowedKey borrowed(display, *keycode, std::vector<KeySym>(keysymsOf, keysymsOf + map.perKeycode));
    if (!waitForKeyboardMapping(display, *keycode, deadline))
        return std::nullopt; // put back by the destructor
    return borrowed;
}

BorrowedKey::BorrowedKey(Display* display, KeyCode keycode, std::vector<KeySym> previous)
    : m_display(display), m_keycode(keycode), m_previous(std::move(previous)) {}

BorrowedKey::BorrowedKey(BorrowedKey&& other) noexcept
    : m_display(std::exchange(other.m_display, nullptr)), m_keycode(other.m_keycode),
      m_previous(std::move(other.m_previous)) {}

BorrowedKey::~BorrowedKey() {
    if (m_display == nullptr)
        return;
    if (changeKeycode(m_display, m_keycode, m_previous))
        waitForKeyboardMapping(m_display, m_keycode, std::chrono::steady_clock::now() + kRestoreTimeout);
}

} // namespace platform::x11
