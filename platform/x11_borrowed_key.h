#pragma once

// Characters no key of the keyboard map types (every Chinese character, full-width punctuation, emoji)
// are typed on a borrowed key: a keycode the map leaves unused is bound to the character's keysym for
// one keystroke, and the map is put back afterwards.

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <vector>

namespace platform::x11 {

class BorrowedKey {
public:
    /// Binds an unused keycode to `keysym` at every level and waits (until `deadline` at most) until the
    /// server has told its clients. Nothing when the map has no unused keycode or the change is not
    /// confirmed in time (the map is then put back).
    static std::optional<BorrowedKey> bind(Display* display, KeySym keysym,
                                           std::chrono::steady_clock::time_point deadline);

    /// Puts the keycode's old keysyms back and waits (briefly) until the server has told its clients, so
    /// that the next binding waits for its own notice, not for this one.
    ~BorrowedKey();
    BorrowedKey(BorrowedKey&& other) noexcept;
    BorrowedKey& operator=(BorrowedKey&&) = delete;
    BorrowedKey(const BorrowedKey&) = delete;
    BorrowedKey& operator=(const BorrowedKey&) = delete;

    KeyCode keycode() const { return m_keycode; }

private:
    BorrowedKey(Display* display, KeyCode keycode, std::vector<KeySym> previous);

    Display* m_display;
    KeyCode m_keycode;
    std::vector<KeySym> m_previous; ///< the keycode's keysyms before, all levels
};

/// Waits until this connection hears that the keyboard map changed at `keycode`; false at `deadline`.
/// Other changes heard meanwhile are taken into Xlib's own copy of the map.
bool waitForKeyboardMapping(Display* display, KeyCode keycode,
                            std::chrono::steady_clock::time_point deadline);

} // namespace platform::x11
