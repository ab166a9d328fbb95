#pragma once

// A top-level Win32 window made by a test, dressed as a browser by default (the browser's window class
// and the decoration page's title), that records the keyboard and mouse-button messages it receives.
// It belongs to the thread that makes it, which pumps its messages while it waits.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// Dispatches what waits in the thread's message queue, for every window of the thread.
void pumpPendingMessages();

/// Pumps the thread's messages until `done` holds, at most `timeout`.
bool pumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

class Win32TestWindow {
public:
    struct Options {
        std::string windowClass = "Chrome_WidgetWin_1";
        std::string title = "旺铺-商品装修 - Google Chrome";
        int x = 100;
        int y = 100;
        int width = 400;
        int height = 300;
    };

    /// A message as the window procedure received it.
    struct Message {
        std::uint32_t message = 0;
        std::uint64_t wParam = 0;
        std::int64_t lParam = 0;
        friend bool operator==(const Message&, const Message&) = default;
    };

    explicit Win32TestWindow(Options options);
    Win32TestWindow() : Win32TestWindow(Options{}) {}
    ~Win32TestWindow();
    Win32TestWindow(const Win32TestWindow&) = delete;
    Win32TestWindow& operator=(const Win32TestWindow&) = delete;

    /// The window's handle as a number; 0 when it could not be made.
    std::uint64_t id() const;
    /// Puts the window on top of all others.
    void raise();

    /// Key messages (WM_KEYDOWN to WM_SYSKEYUP, WM_CHAR) and mouse-button messages, in order.
    std::vector<Message> messages() const { return m_messages; }
    void clearMessages() { m_messages.clear(); }

    /// Posts the window a marker and pumps until it arrives, at most `timeout`: once this returns true,
    /// every message posted to the window before the call is in the records.
    bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// Pumps the thread's messages until `done` holds (checked against the records), at most `timeout`.
    bool waitFor(const std::function<bool(const Win32TestWindow&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    friend struct Win32TestWindowProcedure;
    /// Records what the window procedure is given; true for the messages it handles itself.
    bool receive(const Message& message);

    void* m_window = nullptr;
    std::vector<Message> m_messages;
    long m_markersSent = 0;
    long m_markersSeen = 0;
};
