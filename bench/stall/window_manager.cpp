/*
 * Starts openbox in a forked child, with HOME set to the given folder and its output discarded,
 * and keeps the constructor waiting until openbox frames a new window, for at most 30 seconds. Any
 * failure ends the whole probe through fail. The destructor sends SIGTERM and reaps the child, so
 * openbox runs exactly as long as this object lives.
 */
#include "window_manager.h"

#include "platform/x11_display.h"
#include "platform/x11_window_manager_probe.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "ui_stall_probe: %s\n", why);
    std::exit(1);
}

} // namespace

WindowManager::WindowManager(const std::filesystem::path& home) {
    m_process = ::fork();
    if (m_process == 0) {
        ::setenv("HOME", home.c_str(), 1);
        // A failed redirect or exec ends the child with _exit, so it never returns into the
        // probe's own code and never flushes stdio buffers it inherited from the parent.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            ::_exit(126);
        ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (m_process < 0)
        fail("cannot start openbox");
    Display* display = platform::x11::openDisplay();
    if (!display)
        fail("no X display");
    // Its check window on the root comes before it handles new windows; only a framed window shows it does.
    const bool frames = platform::x11::waitUntilWindowManagerFramesWindows(
        display, std::chrono::steady_clock::now() + std::chrono::seconds(30),
        [&] { return ::waitpid(m_process, nullptr, WNOHANG) != m_process; });
    // The callback above reports false once waitpid finds that openbox has exited.
    XCloseDisplay(display);
    if (!frames)
        fail("openbox did not frame a new window (is it installed?)");
}

WindowManager::~WindowManager() {
    ::kill(m_process, SIGTERM);
    ::waitpid(m_process, nullptr, 0);
}
