#pragma once

// A program a test starts (a browser, a window manager) in a process group of its own, with its
// output in a file, and ends by its id: the group gets SIGTERM, then SIGKILL if it does not go.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess {
public:
    /// Starts `program` with `arguments` in the test's environment, where the `environment` entries
    /// ("NAME=value") replace or add to the test's own. Standard output and error go to `logFile`.
    static std::expected<ChildProcess, std::string> start(const std::filesystem::path& program,
                                                          const std::vector<std::string>& arguments,
                                                          const std::vector<std::string>& environment,
                                                          const std::filesystem::path& logFile);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    /// False once the program has ended (it is then reaped).
    bool running();
    /// Ends the program's process group; waits for the program at most `grace` before killing it.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

private:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    pid_t m_pid = -1;
};

/// The first of `names` found as an executable in PATH (or given as an absolute path).
std::optional<std::filesystem::path> findProgram(const std::vector<std::string>& names);

/// The last `lines` lines of a text file, for a test's message.
std::string lastLines(const std::filesystem::path& file, int lines = 15);
