/*
 * Implements the test window. The constructor registers a class whose procedure finds the
 * Win32TestWindow through GWLP_USERDATA and hands each message to receive(). receive() records key
 * and mouse-button messages and swallows the private marker message. settle() posts a numbered
 * marker and pumps until receive() has seen that number. All waiting goes through
 * pumpMessagesUntil, which dispatches the thread's queue before each check.
 */
#include "win32_test_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "wait_until.h"

#include <string>

namespace {

// A private message number in the application range; its wParam carries the marker's sequence
// number.
constexpr UINT kMarker = WM_APP + 0x51;

// A buffer sized to the byte count is enough, because UTF-8 never gives more UTF-16 units than
// bytes: a 3-byte character becomes one unit. A failed conversion yields an empty string.
std::wstring widen(const std::string& utf8) {
    std::wstring wide(utf8.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                           wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

bool isRecorded(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return true;
    default:
        return false;
    }
}

} // namespace

struct Win32TestWindowProcedure {
    static LRESULT CALLBACK call(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The pointer is null until the constructor stores it and again once the destructor clears
        // it. Messages arriving then get only the default handling.
        auto* self = reinterpret_cast<Win32TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self &&
            self->receive({message, static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam)}))
            return 0;
        // A system key must not open the window menu and wait in a modal loop.
        if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR)
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

Win32TestWindow::Win32TestWindow(Options options) {
    const std::wstring className = widen(options.windowClass);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32TestWindowProcedure::call;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW(&windowClass); // fails harmlessly for a second window of the class
    HWND window = CreateWindowExW(WS_EX_TOPMOST, className.c_str(), widen(options.title).c_str(),
                                  WS_POPUP | WS_VISIBLE, options.x, options.y, options.width, options.height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return;
    m_window = window;
    // Messages sent during CreateWindowExW arrive before this line and are not recorded.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    pumpPendingMessages();
}

Win32TestWindow::~Win32TestWindow() {
    if (!m_window)
        return;
    // Cleared before DestroyWindow, so messages sent during destruction no longer reach this
    // object.
    SetWindowLongPtrW(static_cast<HWND>(m_window), GWLP_USERDATA, 0);
    DestroyWindow(static_cast<HWND>(m_window));
    pumpPendingMessages();
}

std::uint64_t Win32TestWindow::id() const {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m_window));
}

void Win32TestWindow::raise() {
    SetWindowPos(static_cast<HWND>(m_window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pumpPendingMessages();
}

bool Win32TestWindow::receive(const Message& message) {
    if (message.message == kMarker) {
        // Keeps the latest marker number seen.
        m_markersSeen = static_cast<long>(message.wParam);
        return true;
    }
    if (isRecorded(message.message))
        m_messages.push_back(message);
    // Returning false lets the procedure pass recorded messages on to the default handling, apart
    // from system keys.
    return false;
}

bool Win32TestWindow::settle(std::chrono::milliseconds timeout) {
    // Marker numbers increase with each call. Since the check is >=, a later marker also satisfies
    // an earlier wait.
    const long marker = ++m_markersSent;
    PostMessageW(static_cast<HWND>(m_window), kMarker, static_cast<WPARAM>(marker), 0);
    return waitFor([marker](const Win32TestWindow& window) { return window.m_markersSeen >= marker; },
                   timeout);
}

bool Win32TestWindow::waitFor(const std::function<bool(const Win32TestWindow&)>& done,
                              std::chrono::milliseconds timeout) {
    return pumpMessagesUntil([&] { return done(*this); }, timeout);
}

void pumpPendingMessages() {
    MSG message;
    // No TranslateMessage: the records show exactly what was posted, without characters made from keys.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// Pumps before every check, and waitUntil checks once more after the deadline, so messages that
// arrived during the last wait still count.
bool pumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return waitUntil(
        deadlineIn(timeout),
        [&] {
            pumpPendingMessages();
            return done();
        },
        // Sleeps until a message arrives (or a short while passes), then looks again.
        [] { MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT); });
}
