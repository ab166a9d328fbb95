// The channel-qr command on 1,000 product IDs (10,000 pictures) as a user runs it, beside its floor: a
// program that writes, flushes and renames as many files of the same size, in as many folders, on as
// many threads as the command has cores. Each runs as a fresh process in a fresh folder on the same file
// system, for several rounds taken in turn; the fastest of each gives the ratio, in elapsed time (the
// flushes wait for the disk) with the CPU time beside it. The command's output is checked once: every
// file there and nothing else, and three products byte for byte against a lone product's pictures.
//
//   channel_qr_batch_bench [--ids N] [--rounds N] [--dir FOLDER]
#include "tools/channel_qr/channel_pictures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPictureBytes = 54 + 600 * 200; // a 200 x 200 picture

struct Options {
    std::size_t ids = 1000;
    int rounds = 3;
    fs::path dir = fs::temp_directory_path();
};

struct Timing {
    double seconds = std::numeric_limits<double>::infinity();
    double cpuSeconds = 0;
};

unsigned threadCount() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs a program to its end with its output discarded; its elapsed and CPU time, or nothing on failure.
std::optional<Timing> runTimed(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return Timing{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// The floor, in a child process: a folder per product and in each ten files of a picture's size, each
// written to a temporary name, flushed and renamed, on as many threads as the command uses.
int runFloor(const fs::path& out, std::size_t products) {
    const std::vector<char> bytes(kPictureBytes, 'x');
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t product = next++; product < products; product = next++) {
            const fs::path folder = out / std::to_string(product);
            std::error_code error;
            fs::create_directories(folder, error);
            for (std::size_t channel = 0; channel < channel_qr::kChannelCount; ++channel) {
                const fs::path file = folder / (std::to_string(channel) + ".jpg");
                const fs::path temporary = folder / (std::to_string(channel) + ".tmp");
                const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                const bool ok =
                    fd >= 0 &&
                    ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fsync(fd) == 0;
                if (fd >= 0)
                    ::close(fd);
                if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0)
                    failed = true;
            }
        }
    };
    std::vector<std::jthread> pool;
    for (unsigned worker = 1; worker < threadCount(); ++worker)
        pool.emplace_back(work);
    work();
    pool.clear();
    return failed ? 1 : 0;
}

std::vector<std::string> randomIds(std::size_t count) {
    std::mt19937_64 generator(1000);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count; ++i)
        ids.push_back(std::to_string(500'000'000'000ULL + generator() % 400'000'000'000ULL));
    return ids;
}

std::size_t filesUnder(const fs::path& folder, bool& hiddenFound) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        hiddenFound = hiddenFound || entry.path().filename().string().starts_with(".");
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every picture there and nothing else; three products byte for byte as a lone product gets them.
bool commandOutputIsRight(const fs::path& out, const std::vector<std::string>& ids) {
    bool hidden = false;
    if (filesUnder(out, hidden) != ids.size() * channel_qr::kChannelCount || hidden) {
        std::fprintf(stderr, "the command's output has missing, extra or hidden entries\n");
        return false;
    }
    for (const std::string& id : {ids.front(), ids[ids.size() / 2], ids.back()}) {
        const auto pictures = channel_qr::generatePictures(channel_qr::channelLinks(id).value());
        if (!pictures)
            return false;
        for (const channel_qr::ChannelPicture& picture : *pictures) {
            const std::string bytes = readFile(out / id / channel_qr::pictureFileName(picture.caption));
            if (bytes != std::string(picture.bmp.begin(), picture.bmp.end())) {
                std::fprintf(stderr, "product %s, %s: not the lone product's picture\n", id.c_str(),
                             picture.caption.c_str());
                return false;
            }
        }
    }
    return true;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--ids")
            options.ids = std::stoul(argv[i + 1]);
        else if (name == "--rounds")
            options.rounds = std::stoi(argv[i + 1]);
        else if (name == "--dir")
            options.dir = argv[i + 1];
        else
            return std::nullopt;
    }
    if ((argc - 1) % 2 != 0 || options.ids < 3 || options.rounds < 1)
        return std::nullopt;
    return options;
}

// A fresh folder under `dir` holding an ID file of `ids`, or nothing after saying why.
std::optional<fs::path> makeWorkFolder(const fs::path& dir, const std::vector<std::string>& ids) {
    std::string pattern = (dir / "varrow-batch-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return std::nullopt;
    }
    const fs::path work = pattern;
    std::ofstream file(work / "ids.txt", std::ios::binary);
    for (const std::string& id : ids)
        file << id << "\r\n";
    return work;
}

// The fastest of the rounds of the command and of the floor.
struct Fastest {
    Timing command;
    Timing floor;
};

// Runs the command and the floor on the IDs in `work` once per round, the command's pictures checked in
// the first; nothing, after saying which failed, when one did.
std::optional<Fastest> measureRounds(const fs::path& work, const std::vector<std::string>& ids, int rounds) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path commandOut = work / "command";
    const fs::path floorOut = work / "floor";
    Fastest fastest;
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(commandOut);
        fs::remove_all(floorOut);
        const auto commandRun = runTimed(
            {VARROW_TOOLBOX, "channel-qr", "-o", commandOut.string(), "-i", (work / "ids.txt").string()});
        if (!commandRun || (round == 0 && !commandOutputIsRight(commandOut, ids))) {
            std::fprintf(stderr, "the channel-qr command failed\n");
            return std::nullopt;
        }
        const auto floorRun = runTimed({self, "--floor", floorOut.string(), std::to_string(ids.size())});
        bool hidden = false;
        if (!floorRun || filesUnder(floorOut, hidden) != ids.size() * channel_qr::kChannelCount) {
            std::fprintf(stderr, "the floor failed\n");
            return std::nullopt;
        }
        if (commandRun->seconds < fastest.command.seconds)
            fastest.command = *commandRun;
        if (floorRun->seconds < fastest.floor.seconds)
            fastest.floor = *floorRun;
        std::printf("round %d: command %.2f s, floor %.2f s\n", round + 1, commandRun->seconds,
                    floorRun->seconds);
    }
    return fastest;
}

void report(const Options& options, std::size_t idCount, const Fastest& fastest) {
    const Timing& command = fastest.command;
    const Timing& floor = fastest.floor;
    std::printf("\nchannel-qr, %zu IDs (%zu pictures) on %u cores, fastest of %d rounds, in %s:\n", idCount,
                idCount * channel_qr::kChannelCount, threadCount(), options.rounds, options.dir.c_str());
    std::printf("  %-44s %8.2f s elapsed %8.2f s CPU\n", "the command", command.seconds, command.cpuSeconds);
    std::printf("  %-44s %8.2f s elapsed %8.2f s CPU\n", "floor: write, flush, rename as many files",
                floor.seconds, floor.cpuSeconds);
    const double ratio = command.seconds / floor.seconds;
    std::printf("  ratio %.2fx the floor (aim <= 1.5x: %s)\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
        return runFloor(argv[2], std::stoul(argv[3]));
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--ids N] [--rounds N] [--dir FOLDER]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> ids = randomIds(options->ids);
    const std::optional<fs::path> work = makeWorkFolder(options->dir, ids);
    if (!work)
        return 1;
    const std::optional<Fastest> fastest = measureRounds(*work, ids, options->rounds);
    fs::remove_all(*work);
    if (!fastest)
        return 1;
    report(*options, ids.size(), *fastest);
    return 0;
}
