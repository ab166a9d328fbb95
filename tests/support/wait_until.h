#pragma once

// Waiting for an event in a test: the test asks whether it has happened until it has or a generous
// deadline has passed, never sleeping a fixed time in the hope that it has.

#include <chrono>
#include <concepts>
#include <thread>

using Deadline = std::chrono::steady_clock::time_point;

/// The moment `timeout` from now.
inline Deadline deadlineIn(std::chrono::steady_clock::duration timeout) {
    return std::chrono::steady_clock::now() + timeout;
}

/// Asks `done()` until it holds or `deadline` has passed, running `between()` between two looks (reading
/// the events the test waits on, say); true once it held. It is asked once more after the deadline, so
/// an event that came during the last pause still counts.
template <class Done, std::invocable Between>
bool waitUntil(Deadline deadline, Done&& done, Between&& between) {
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        between();
    }
}

/// waitUntil, resting `pause` between two looks.
template <class Done>
bool waitUntil(Deadline deadline, Done&& done,
               std::chrono::steady_clock::duration pause = std::chrono::milliseconds(1)) {
    return waitUntil(deadline, done, [pause] { std::this_thread::sleep_for(pause); });
}
