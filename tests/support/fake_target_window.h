#pragma once

// A plain X11 top-level window dressed as a browser (by default Google Chrome's WM_CLASS and the
// decoration page's title, and answering pings as browsers do) that records the key events and mouse
// buttons it receives. Its own connection and
// a small thread keep recording while the test thread waits.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;
union _XEvent;

class FakeTargetWindow {
public:
    struct Options {
        std::string title = "旺铺-商品装修 - Google Chrome";
        std::string instance = "google-chrome"; ///< the first part of WM_CLASS
        std::string windowClass = "Google-chrome";
        bool titleInNetWmName = true; ///< else only in WM_NAME
        bool answersPings = true;     ///< takes _NET_WM_PING
        int x = 100;
        int y = 100;
        int width = 400;
        int height = 300;
    };

    struct KeyEvent {
        bool press = false;
        unsigned int keycode = 0;
        unsigned int state = 0;
        bool synthetic = false; ///< sent with XSendEvent rather than typed
        unsigned long keysym =
            0; ///< the first level of the key, as the window's copy of the map read it then
    };

    struct ButtonEvent {
        bool press = false;
        unsigned int button = 0;
        int x = 0; ///< in the window
        int y = 0;
    };

    explicit FakeTargetWindow(Options options);
    FakeTargetWindow() : FakeTargetWindow(Options{}) {}
    ~FakeTargetWindow();
    FakeTargetWindow(const FakeTargetWindow&) = delete;
    FakeTargetWindow& operator=(const FakeTargetWindow&) = delete;

    unsigned long id() const { return m_window; }
    /// Puts the window on top of its siblings and waits until the server has done it.
    void raise();

    std::vector<KeyEvent> keys() const;
    std::vector<ButtonEvent> buttons() const;
    void clearRecords();

    /// Sends the window a marker through the X server and waits until it is recorded, at most `timeout`:
    /// once this returns true, every event the server made for the window before the call (a click of
    /// another program that has synced, say) is in the records. What must NOT happen is checked so.
    bool settle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// Waits until `done` holds (checked against the records), at most `timeout`.
    bool waitFor(const std::function<bool(const FakeTargetWindow&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void pump();
    void answerPing(_XEvent ping);

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    mutable std::mutex m_mutex;
    std::vector<KeyEvent> m_keys;
    std::vector<ButtonEvent> m_buttons;
    unsigned long m_markerType = 0; ///< the atom of the markers' client messages
    unsigned long m_protocolsAtom = 0;
    unsigned long m_pingAtom = 0;
    long m_markersSent = 0; ///< guarded by m_mutex
    std::atomic<long> m_markersSeen{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
