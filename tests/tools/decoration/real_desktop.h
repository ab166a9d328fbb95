#pragma once

// The real things the decoration tool acts on, started for a test on its virtual display: Debian's
// Chromium with a profile of its own that may reach nothing but loopback addresses, and a small window
// manager (openbox) as a user's desktop has one.

#include "child_process.h"
#include "temporary_directory.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// A program started with a temporary folder of its own as its HOME, which also takes its output; the
/// program is ended before the folder goes, so nothing of it lands in the user's home.
class ProgramWithOwnHome {
public:
    /// Starts the first of `candidates` that is installed, with the arguments `arguments` makes for
    /// the home folder and the `environment` entries beside HOME; the error says why it cannot start.
    static std::expected<std::unique_ptr<ProgramWithOwnHome>, std::string>
    start(const std::string& name, const std::vector<std::string>& candidates,
          const std::function<std::vector<std::string>(const std::filesystem::path& home)>& arguments,
          std::vector<std::string> environment = {});
    ProgramWithOwnHome(const ProgramWithOwnHome&) = delete;
    ProgramWithOwnHome& operator=(const ProgramWithOwnHome&) = delete;

    bool running() { return m_process->running(); }
    /// The end of what the program printed, for a test's message.
    std::string logTail() const { return lastLines(logFile()); }

private:
    ProgramWithOwnHome() = default;
    std::filesystem::path logFile() const { return m_home.path() / "output.log"; }

    TemporaryDirectory m_home;
    std::optional<ChildProcess> m_process; ///< ended before its home goes
};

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

    bool running() { return m_program->running(); }
    /// The end of what the browser printed, for a test's message.
    std::string logTail() const { return m_program->logTail(); }

private:
    explicit ChromiumBrowser(std::unique_ptr<ProgramWithOwnHome> program) : m_program(std::move(program)) {}

    std::unique_ptr<ProgramWithOwnHome> m_program; ///< its home is the browser's profile
};

class WindowManager {
public:
    /// Starts openbox and waits (at most `timeout`) until it frames newly mapped windows.
    static std::expected<std::unique_ptr<WindowManager>, std::string>
    start(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    explicit WindowManager(std::unique_ptr<ProgramWithOwnHome> program) : m_program(std::move(program)) {}

    std::unique_ptr<ProgramWithOwnHome> m_program;
};
