#pragma once

// Measures how long a program's UI thread keeps its windows waiting, from outside the program's event
// loop: the way a window manager checks that a window still answers (_NET_WM_PING), over an X
// connection and a thread of its own. Qt answers the ping from its GUI event loop, so an answer comes
// only once the UI thread is free again.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

struct _XDisplay; // Xlib's Display; its header stays out of the Qt code that uses this

class WindowPinger {
public:
    using Clock = std::chrono::steady_clock;

    /// Starts pinging `target` (a top-level window's X id, Qt's winId()) every `interval`.
    /// `uiThreadClock` is the CPU-time clock of the thread that answers (pthread_getcpuclockid), read as
    /// each ping leaves and as its answer comes.
    static std::expected<std::unique_ptr<WindowPinger>, std::string>
    start(unsigned long target, clockid_t uiThreadClock, std::chrono::milliseconds interval);
    ~WindowPinger();
    WindowPinger(const WindowPinger&) = delete;
    WindowPinger& operator=(const WindowPinger&) = delete;

    struct Stall {
        Clock::duration wait{};   ///< the longest a ping waited for its answer
        Clock::duration uiBusy{}; ///< the most CPU time the UI thread used while one ping waited
    };

    /// True once every ping sent up to `to` has been answered.
    bool answeredUntil(Clock::time_point to);
    /// The stalls of the pings that were waiting at some time in [from, to]: how long the UI thread kept
    /// its window waiting at most, and what of that it spent working (the rest it waited for the CPU,
    /// on a machine shared with other work). A ping still unanswered counts until now.
    Stall longest(Clock::time_point from, Clock::time_point to);

private:
    struct Ping {
        Clock::time_point sent;
        Clock::time_point answered; // epoch while unanswered
        Clock::duration uiCpuAtSend;
        Clock::duration uiCpuAtAnswer;
    };

    WindowPinger(_XDisplay* display, unsigned long target, clockid_t uiThreadClock,
                 std::chrono::milliseconds interval);
    Clock::duration uiCpuTime() const;
    void run();
    void sendPing();
    void takeAnswers();

    _XDisplay* m_display;
    unsigned long m_target; // Window
    unsigned long m_root;
    unsigned long m_protocols; // Atom
    unsigned long m_ping;
    clockid_t m_uiClock;
    std::chrono::milliseconds m_interval;

    std::mutex m_mutex;
    std::vector<Ping> m_pings; // by sequence number
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
