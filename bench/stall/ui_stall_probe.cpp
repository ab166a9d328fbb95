// The longest stall of the UI thread per job, measured from outside its event loop: the real main
// window under a real window manager (openbox) on Xvfb, pinged every 10 ms as a window manager pings
// (_NET_WM_PING) over a connection of its own, in three fresh runs of the program's windows. A job's
// stall is the longest any ping waited for its answer while the job ran. Nothing here is asserted:
// the figures are for reading.
//
//   ui_stall_probe            starts Xvfb (through xvfb-run) when there is no display, then openbox
//
// The jobs: the window at rest; switching into the two 1113-pixel pages; opening the import's file
// dialog; a million IDs arriving in the list; scrolling them; exporting them; generating and saving the
// channel codes twenty times; tracking answers of 1 MB from a local server, at once and dripped.
#include "local_answer_server.h"
#include "stall_jobs.h"
#include "window_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr int kRows = 1'000'000;

void writeIds(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    for (int row = 0; row < kRows; ++row)
        out << 600000000000LL + row * 7919LL % 99999999999LL << '\n';
    if (!out)
        failProbe("cannot write " + file.string());
}

// What the runs found for one job.
struct JobFigures {
    std::vector<double> waits; // milliseconds, one per run
    std::vector<double> busy;
    std::vector<double> longestPass;       // CPU time of the longest pass of the UI thread's event loop
    std::map<std::string, double> slowest; // delivery: its longest own CPU time in any run, ms
};

struct Results {
    std::vector<std::string> order;
    std::map<std::string, JobFigures> jobs;

    JobFigures& of(const std::string& job) {
        if (!jobs.contains(job))
            order.push_back(job);
        return jobs[job];
    }
};

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> found;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        found.push_back(line.substr(from, tab - from));
    found.push_back(line.substr(from, line.find_last_not_of('\n') + 1 - from));
    return found;
}

// One fresh run of the windows in a child process; its figures are added to `results`.
void runOnce(const fs::path& fixture, Results& results) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    FILE* output = ::popen(("'" + self + "' --run '" + fixture.string() + "'").c_str(), "r");
    if (!output)
        failProbe("cannot start a run");
    char line[4096];
    while (std::fgets(line, sizeof line, output)) {
        const std::vector<std::string> parts = fields(line);
        if (parts.size() != 4)
            continue;
        JobFigures& job = results.of(parts[1]);
        if (parts[0] == "STALL") {
            job.waits.push_back(std::stod(parts[2]) / 1000.0);
            job.busy.push_back(std::stod(parts[3]) / 1000.0);
        } else if (parts[0] == "PASS") {
            job.longestPass.push_back(std::stod(parts[2]) / 1000.0);
        } else if (parts[0] == "SLOW") {
            double& slowest = job.slowest[parts[3]];
            slowest = std::max(slowest, std::stod(parts[2]) / 1000.0);
        }
    }
    if (::pclose(output) != 0)
        failProbe("a run failed");
}

void printResults(Results& results) {
    std::printf(
        "\nThe UI thread's longest stall per job, in ms, in %d fresh runs: the longest a _NET_WM_PING\n"
        "(one every 10 ms, openbox on Xvfb) waited for its answer, and in brackets the CPU time the UI\n"
        "thread used meanwhile (the rest it waited for a processor). A frame is 16 ms.\n\n",
        kRuns);
    std::printf("%-54s %-17s %-17s %-17s\n", "job", "run 1", "run 2", "run 3");
    for (const std::string& name : results.order) {
        const JobFigures& job = results.jobs[name];
        std::printf("%-54s", name.c_str());
        for (std::size_t run = 0; run < job.waits.size(); ++run) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "%.1f (%.1f)", job.waits[run], job.busy[run]);
            std::printf(" %-17s", cell);
        }
        std::printf("\n");
    }
    std::printf(
        "\nThe UI thread's longest single pass of its event loop per job: the CPU time it worked without\n"
        "looking at its input once, in ms.\n\n");
    std::printf("%-54s %-9s %-9s %-9s\n", "job", "run 1", "run 2", "run 3");
    for (const std::string& name : results.order) {
        std::printf("%-54s", name.c_str());
        for (const double pass : results.jobs[name].longestPass)
            std::printf(" %-9.1f", pass);
        std::printf("\n");
    }
    std::printf("\nThe UI thread's slowest event deliveries per job (own CPU time over 3 ms, the most of any "
                "run):\n");
    for (const std::string& name : results.order) {
        std::vector<std::pair<double, std::string>> slowest;
        for (const auto& [what, milliseconds] : results.jobs[name].slowest)
            slowest.emplace_back(milliseconds, what);
        std::ranges::sort(slowest, std::greater<>());
        if (slowest.empty())
            continue;
        std::printf("  %s\n", name.c_str());
        for (std::size_t i = 0; i < std::min<std::size_t>(slowest.size(), 3); ++i)
            std::printf("    %6.1f ms  %s\n", slowest[i].first, slowest[i].second.c_str());
    }
}

int probe() {
    const fs::path fixture = fs::temp_directory_path() / ("ui_stall_probe." + std::to_string(::getpid()));
    fs::create_directories(fixture / "home");
    fs::create_directories(fixture / "run");
    fs::create_directories(fixture / "config");
    writeIds(fixture / "ids.txt");
    Results results;
    {
        const WindowManager manager(fixture / "home");
        for (int run = 0; run < kRuns; ++run)
            runOnce(fixture, results);
    }
    printResults(results);
    fs::remove_all(fixture);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--run") {
        const fs::path fixture = argv[2];
        auto server = LocalAnswerServer::start();
        if (!server)
            failProbe(server.error());
        // The program's outputs, settings and services stay inside the fixture and on 127.0.0.1.
        ::setenv("VARROW_RUN_DIR", (fixture / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (fixture / "config").c_str(), 1);
        ::setenv("VARROW_TRACKING_API_HOST", (*server)->baseUrl().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        return runStallJobs(fixture, **server);
    }
    if (!std::getenv("DISPLAY")) {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        ::execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", self.c_str(),
                 static_cast<char*>(nullptr));
        failProbe("cannot start xvfb-run (is it installed?)");
    }
    return probe();
}
