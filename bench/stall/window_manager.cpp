#include "window_manager.h"

#include "platform/x11_display.h"
#include "platform/x11_error_trap.h"
#include "platform/x11_window_properties.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "ui_stall_probe: %s\n", why);
    std::exit(1);
}

bool windowManagerRuns(Display* display) {
    // A check window left behind by an earlier window manager may be gone: reading it must not end us.
    platform::x11::ErrorTrap trap(display);
    return platform::x11::runningWindowManagerCheck(display) != None;
}

} // namespace

WindowManager::WindowManager(const std::filesystem::path& home) {
    m_process = ::fork();
    if (m_process == 0) {
        ::setenv("HOME", home.c_str(), 1);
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!windowManagerRuns(display)) {
        if (std::chrono::steady_clock::now() > deadline ||
            ::waitpid(m_process, nullptr, WNOHANG) == m_process)
            fail("openbox did not take over the display (is it installed?)");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
}

WindowManager::~WindowManager() {
    ::kill(m_process, SIGTERM);
    ::waitpid(m_process, nullptr, 0);
}
