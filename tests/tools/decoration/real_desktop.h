#pragma once

// The real things the decoration tool acts on, started for a test on its virtual display: Debian's
// Chromium with a profile of its own that may reach nothing but loopback addresses, and a small window
// manager (openbox) as a user's desktop has one.

#include "child_process.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

class ChromiumBrowser {
public:
    struct Options {
        std::string url;
        int x = 40;
        int y = 40;
        int width = 900;
        int height = 700;
    };

    /// Starts the browser showing `options.url`; the error says why it cannot start here.
    static std::expected<std::unique_ptr<ChromiumBrowser>, std::string> start(const Options& options);
    ~ChromiumBrowser();
    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

    bool running() { return m_process.running(); }
    /// The end of what the browser printed, for a test's message.
    std::string logTail() const { return lastLines(m_profile / "chromium.log"); }

private:
    ChromiumBrowser(std::filesystem::path profile, ChildProcess process)
        : m_profile(std::move(profile)), m_process(std::move(process)) {}

    std::filesystem::path m_profile;
    ChildProcess m_process;
};

class WindowManager {
public:
    /// Starts openbox and waits (at most `timeout`) until it has taken over the display.
    static std::expected<std::unique_ptr<WindowManager>, std::string>
    start(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    WindowManager(std::filesystem::path directory, ChildProcess process)
        : m_directory(std::move(directory)), m_process(std::move(process)) {}

    std::filesystem::path m_directory;
    ChildProcess m_process;
};
