/*
 * Starts a program with posix_spawn with input from /dev/null, output and errors written to a log
 * file, and a process group of its own whose id is the program's id. Stopping signals that whole
 * group with SIGTERM, polls every 20 ms for up to the grace period, sends SIGKILL to whatever
 * remains and then reaps the program. running() checks for an end without reaping, so the id
 * cannot be reused while stop() still signals the group. findProgram searches PATH, and lastLines
 * gives a log's tail for messages.
 */
#include "child_process.h"

#include "wait_until.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

std::expected<ChildProcess, std::string> ChildProcess::start(const std::filesystem::path& program,
                                                             const std::vector<std::string>& arguments,
                                                             const std::vector<std::string>& environment,
                                                             const std::filesystem::path& logFile) {
    // argv[0] is the program's own path, and the argv pointers point into `argumentTexts`, which
    // lives until the spawn returns.
    std::vector<std::string> argumentTexts{program.string()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // The test's own environment, less what `environment` sets anew (a program reads the first entry).
    const auto setAnew = [&](std::string_view entry) {
        // The prefix keeps the '=', so for "PATH=/bin" the prefix "PATH=" does not match an entry
        // such as "PATHEXT=x"; an entry with no '=' gives an empty prefix, which every entry of
        // `environment` starts with.
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        return std::ranges::any_of(environment,
                                   [&](const std::string& mine) { return mine.starts_with(name); });
    };
    // The caller's entries come first, followed by each inherited entry they do not replace.
    std::vector<std::string> environmentTexts(environment);
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!setAnew(*entry))
            environmentTexts.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& text : environmentTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in order, so stderr is duplicated from the log file just opened as stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group id 0 makes the child's group id equal its own id, which is what kill(-m_pid, ...)
    // reaches.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0); // a group of its own, named by the program's id

    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    // Both objects are destroyed whether or not the spawn worked.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return std::unexpected("cannot start " + program.string() + ": " + std::strerror(error));
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid) {
    // The moved-from object gets -1, so its destructor's stop() returns at once.
    other.m_pid = -1;
}

ChildProcess::~ChildProcess() {
    stop();
}

namespace {

// True once the program has ended, without reaping it: until it is reaped its id, and so its group's,
// cannot be given to another process.
bool hasEnded(pid_t pid) {
    // With WNOHANG, waitid also returns 0 while the program still runs, leaving the zeroed si_pid,
    // so the id comparison is what tells an end apart.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

} // namespace

bool ChildProcess::running() {
    if (m_pid <= 0)
        return false;
    if (!hasEnded(m_pid))
        return true;
    // stop() on an ended program reaps it and still sends the group's remaining members SIGTERM
    // and SIGKILL.
    stop();
    return false;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (m_pid <= 0)
        return;
    ::kill(-m_pid, SIGTERM);
    waitUntil(
        deadlineIn(grace), [this] { return hasEnded(m_pid); }, std::chrono::milliseconds(20));
    // Whatever is left of the group (helpers of the program, or the program itself) goes now.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::optional<std::filesystem::path> findProgram(const std::vector<std::string>& names) {
    const char* path = std::getenv("PATH");
    for (const std::string& name : names) {
        // A name starting with '/' is only checked where it is and never searched for in PATH.
        if (name.starts_with('/')) {
            if (::access(name.c_str(), X_OK) == 0)
                return std::filesystem::path(name);
            continue;
        }
        // Without PATH, only /usr/bin and /bin are searched.
        std::string directories = path ? path : "/usr/bin:/bin";
        // `start <= size` lets the last segment be read, and `end > start` skips empty segments
        // such as those in "::" or after a trailing ':'.
        for (std::size_t start = 0; start <= directories.size();) {
            const std::size_t end = std::min(directories.find(':', start), directories.size());
            const std::filesystem::path candidate =
                std::filesystem::path(directories.substr(start, end - start)) / name;
            if (end > start && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return std::nullopt;
}

std::string lastLines(const std::filesystem::path& file, int lines) {
    std::ifstream input(file);
    std::deque<std::string> kept;
    // The deque keeps a window of the last `lines` lines; a missing file, or `lines` of zero or
    // less, gives an empty text.
    for (std::string line; std::getline(input, line);) {
        kept.push_back(line);
        if (static_cast<int>(kept.size()) > lines)
            kept.pop_front();
    }
    std::string text;
    for (const std::string& line : kept)
        text += line + "\n";
    return text;
}
