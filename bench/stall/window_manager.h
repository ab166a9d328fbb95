#pragma once

// A real window manager for the probe's display: openbox, with a home folder of its own.

#include <filesystem>
#include <sys/types.h>

class WindowManager {
public:
    /// Starts openbox and waits until it frames newly mapped windows; exits the probe when it cannot.
    explicit WindowManager(const std::filesystem::path& home);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t m_process;
};
