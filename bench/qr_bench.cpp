// Encoding speed of the module beside libqrencode, measured two ways in one run:
// - warm loops (Google Benchmark): text to module matrix and text to a 200 x 200 BMP picture, on 1,000
//   channel links of different product IDs and on long texts near the top versions;
// - fresh processes, as a user meets the module: the binary runs itself once per measure, and each child
//   makes the codes of 1,000 different channel links from a cold start, timed in process CPU time. The
//   fastest of several rounds of each gives the two ratios (whole picture, matrix only).
// libqrencode's symbols are painted by the module's own renderer, so the picture ratio compares the
// encoders, not two renderers. Every measure checks its results with zbar, so a fast wrong answer cannot
// count.
#include "qr/detail/bitmap.h"
#include "qr/detail/qr_code.h"
#include "qr/detail/qr_encoder.h"
#include "qr/qr_module.h"
#include "tools/channel_qr/channels.h"
#include "zbar_decoder.h"

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0;
constexpr int kChannelSide = 200;
constexpr std::size_t kLinkCount = 1000;
constexpr int kFreshRounds = 7;

struct Job {
    std::string level; // "l" or "m" as the channel tool asks, or "L", "M", "H"
    std::string text;
};

// One channel link for each of 1,000 random product IDs, the channels taken in turn: every text differs,
// as in a batch of products.
std::vector<Job> channelLinks() {
    std::mt19937_64 generator(2024);
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        const std::string id = std::to_string(500'000'000'000ULL + generator() % 400'000'000'000ULL);
        const channel_qr::ChannelLink link =
            channel_qr::channelLinks(id).value()[i % channel_qr::kChannelCount];
        jobs.push_back({std::string(link.level), link.link});
    }
    return jobs;
}

std::string longText(std::size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::string text(length, 'a');
    for (std::size_t i = 1; i < length; ++i)
        text[i] = static_cast<char>(' ' + generator() % 95);
    return text;
}

// Near the top: version 40 at L (2950 bytes) and at H (1270 bytes), version 36 at M.
std::vector<Job> longTexts() {
    return {{"L", longText(2950, 7)}, {"M", longText(1900, 8)}, {"H", longText(1270, 9)}};
}

const std::vector<Job>& jobSet(int which) {
    static const std::vector<Job> links = channelLinks();
    static const std::vector<Job> longs = longTexts();
    return which == 0 ? links : longs;
}

QRecLevel qrencodeLevel(const std::string& level) {
    switch (level[0]) {
    case 'M':
    case 'm':
        return QR_ECLEVEL_M;
    case 'Q':
    case 'q':
        return QR_ECLEVEL_Q;
    case 'H':
    case 'h':
        return QR_ECLEVEL_H;
    default:
        return QR_ECLEVEL_L;
    }
}

qr::detail::EcLevel ownLevel(const std::string& level) {
    return *qr::detail::levelByName(std::string(1, static_cast<char>(std::toupper(level[0]))));
}

using QrcodePtr = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

QrcodePtr qrencode(const Job& job) {
    return QrcodePtr(QRcode_encodeData(static_cast<int>(job.text.size()),
                                       reinterpret_cast<const unsigned char*>(job.text.data()), 0,
                                       qrencodeLevel(job.level)),
                     &QRcode_free);
}

// The module's own renderer on a matrix of one byte per module (libqrencode marks dark modules in the
// lowest bit, as the module's matrix does).
std::vector<std::uint8_t> render(const std::uint8_t* modules, int side, int pictureSide) {
    const auto count = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    return qr::detail::MatrixToBitmap(
        {modules, count}, side, qr::detail::ScaleToPixels(side, pictureSide, pictureSide), kWhite, kBlack);
}

std::vector<std::uint8_t> pictureOf(const QRcode& code, int pictureSide = kChannelSide) {
    return render(code.data, code.width, pictureSide);
}

std::vector<std::uint8_t> pictureOf(const qr::detail::QrCode& code, int pictureSide = kChannelSide) {
    return render(code.matrix.data().data(), code.matrix.width(), pictureSide);
}

bool decodesTo(const std::vector<std::uint8_t>& bmp, const std::string& text) {
    return qrtest::decodeBmpWithZbar(bmp) == text;
}

// Checked at two pixels per module or more, which zbar reads reliably.
int pictureSide(int which) {
    return which == 0 ? kChannelSide : 2 * 181;
}

void BM_EncodeMatrix_Varrow(benchmark::State& state) {
    qr::initModule();
    const auto& jobs = jobSet(static_cast<int>(state.range(0)));
    const qr::detail::QrEncoder encoder;
    {
        qr::detail::QrCode code;
        if (!encoder.encode(jobs[0].text, ownLevel(jobs[0].level), code).has_value() ||
            !decodesTo(pictureOf(code, pictureSide(static_cast<int>(state.range(0)))), jobs[0].text))
            state.SkipWithError("the module's symbol does not decode");
    }
    for (auto _ : state) {
        for (const Job& job : jobs) {
            qr::detail::QrCode code;
            const auto status = encoder.encode(job.text, ownLevel(job.level), code);
            benchmark::DoNotOptimize(status.has_value());
            benchmark::DoNotOptimize(code.matrix.data().data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * jobs.size()));
}

void BM_EncodeMatrix_Libqrencode(benchmark::State& state) {
    const auto& jobs = jobSet(static_cast<int>(state.range(0)));
    {
        const QrcodePtr code = qrencode(jobs[0]);
        if (!code ||
            !decodesTo(pictureOf(*code, pictureSide(static_cast<int>(state.range(0)))), jobs[0].text))
            state.SkipWithError("libqrencode's symbol does not decode");
    }
    for (auto _ : state) {
        for (const Job& job : jobs) {
            const QrcodePtr code = qrencode(job);
            benchmark::DoNotOptimize(code.get());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * jobs.size()));
}

void BM_CreatePicture_Varrow(benchmark::State& state) {
    qr::initModule();
    const auto& jobs = jobSet(static_cast<int>(state.range(0)));
    const int side = pictureSide(static_cast<int>(state.range(0)));
    if (!decodesTo(qr::CreateQrCode(jobs[0].text, jobs[0].level, side, side, kWhite, kBlack).bmp,
                   jobs[0].text))
        state.SkipWithError("the module's picture does not decode");
    for (auto _ : state) {
        for (const Job& job : jobs) {
            const qr::QrImage image =
                qr::CreateQrCode(job.text, job.level, kChannelSide, kChannelSide, kWhite, kBlack);
            benchmark::DoNotOptimize(image.bmp.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * jobs.size()));
}

void BM_CreatePicture_Libqrencode(benchmark::State& state) {
    const auto& jobs = jobSet(static_cast<int>(state.range(0)));
    const int side = pictureSide(static_cast<int>(state.range(0)));
    if (!decodesTo(pictureOf(*qrencode(jobs[0]), side), jobs[0].text))
        state.SkipWithError("libqrencode's picture does not decode");
    for (auto _ : state) {
        for (const Job& job : jobs) {
            const QrcodePtr code = qrencode(job);
            const std::vector<std::uint8_t> bmp = pictureOf(*code);
            benchmark::DoNotOptimize(bmp.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * jobs.size()));
}

// Argument 0: 1,000 channel links of different products; 1: long texts near version 40.
BENCHMARK(BM_EncodeMatrix_Varrow)->Arg(0)->Arg(1)->ArgName("longTexts")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeMatrix_Libqrencode)->Arg(0)->Arg(1)->ArgName("longTexts")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreatePicture_Varrow)->Arg(0)->Arg(1)->ArgName("longTexts")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreatePicture_Libqrencode)->Arg(0)->Arg(1)->ArgName("longTexts")->Unit(benchmark::kMicrosecond);

// ---- Fresh processes ----

// What one child measures.
enum class Fresh { Picture, Matrix, PeerPicture, PeerMatrix };
constexpr const char* kFreshNames[] = {"picture", "matrix", "peer-picture", "peer-matrix"};

double processCpuMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The child: makes every code once, from a cold start, and prints its CPU time per code in
// microseconds. The links are made before the clock starts; the module's one-time set-up is timed, as a
// user's first code pays for it. The first and last results are kept and read back with zbar afterwards.
int runFreshChild(Fresh kind) {
    const std::vector<Job>& jobs = jobSet(0);
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> last;
    const auto keep = [&](std::size_t index, auto&& makePicture) {
        if (index == 0)
            first = makePicture();
        else if (index + 1 == jobs.size())
            last = makePicture();
    };

    const double start = processCpuMicroseconds();
    switch (kind) {
    case Fresh::Picture:
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            qr::QrImage image =
                qr::CreateQrCode(jobs[i].text, jobs[i].level, kChannelSide, kChannelSide, kWhite, kBlack);
            benchmark::DoNotOptimize(image.bmp.data());
            keep(i, [&] { return std::move(image.bmp); });
        }
        break;
    case Fresh::Matrix: {
        qr::initModule();
        const qr::detail::QrEncoder encoder;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            qr::detail::QrCode code;
            const auto status = encoder.encode(jobs[i].text, ownLevel(jobs[i].level), code);
            benchmark::DoNotOptimize(status.has_value());
            benchmark::DoNotOptimize(code.matrix.data().data());
            keep(i, [&] { return pictureOf(code); });
        }
        break;
    }
    case Fresh::PeerPicture:
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const QrcodePtr code = qrencode(jobs[i]);
            std::vector<std::uint8_t> bmp = pictureOf(*code);
            benchmark::DoNotOptimize(bmp.data());
            keep(i, [&] { return std::move(bmp); });
        }
        break;
    case Fresh::PeerMatrix:
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const QrcodePtr code = qrencode(jobs[i]);
            benchmark::DoNotOptimize(code.get());
            keep(i, [&] { return pictureOf(*code); });
        }
        break;
    }
    const double spent = processCpuMicroseconds() - start;

    if (!decodesTo(first, jobs.front().text) || !decodesTo(last, jobs.back().text)) {
        std::fprintf(stderr, "%s: a code does not read back as its link\n",
                     kFreshNames[static_cast<int>(kind)]);
        return 1;
    }
    std::printf("%.3f\n", spent / static_cast<double>(jobs.size()));
    return 0;
}

// Runs this binary as a child for one measure; the child's answer, or a negative number when it failed.
double freshMeasure(Fresh kind) {
    const std::string command = std::string("/proc/") + std::to_string(::getpid()) + "/exe --fresh " +
                                kFreshNames[static_cast<int>(kind)];
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return -1;
    double perCode = -1;
    if (std::fscanf(child, "%lf", &perCode) != 1)
        perCode = -1;
    const int status = ::pclose(child);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? perCode : -1;
}

int reportFreshProcesses() {
    std::array<double, 4> fastest;
    fastest.fill(std::numeric_limits<double>::infinity());
    // Rounds take the four measures in turn, so a busy moment of the machine falls on all of them alike.
    for (int round = 0; round < kFreshRounds; ++round) {
        for (int kind = 0; kind < 4; ++kind) {
            const double perCode = freshMeasure(static_cast<Fresh>(kind));
            if (perCode < 0) {
                std::fprintf(stderr, "the fresh-process measure '%s' failed\n", kFreshNames[kind]);
                return 1;
            }
            fastest[kind] = std::min(fastest[kind], perCode);
        }
    }
    const auto row = [&](const char* what, Fresh own, Fresh peer, double aim) {
        const double ratio = fastest[static_cast<int>(peer)] / fastest[static_cast<int>(own)];
        std::printf("  %-22s %10.1f us %12.1f us %8.2fx   (aim >= %.0fx: %s)\n", what,
                    fastest[static_cast<int>(own)], fastest[static_cast<int>(peer)], ratio, aim,
                    ratio >= aim ? "met" : "NOT met");
    };
    std::printf("\nFresh processes, %zu channel links of different product IDs, CPU time per code "
                "(fastest of %d rounds):\n",
                kLinkCount, kFreshRounds);
    std::printf("  %-22s %13s %15s %9s\n", "", "this module", "libqrencode", "ratio");
    row("text -> 200x200 BMP", Fresh::Picture, Fresh::PeerPicture, 3);
    row("text -> module matrix", Fresh::Matrix, Fresh::PeerMatrix, 5);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--fresh") == 0) {
        for (int kind = 0; kind < 4; ++kind)
            if (std::strcmp(argv[2], kFreshNames[kind]) == 0)
                return runFreshChild(static_cast<Fresh>(kind));
        return 2;
    }
    // --fresh-only skips the warm loops.
    const bool freshOnly = argc > 1 && std::strcmp(argv[argc - 1], "--fresh-only") == 0;
    if (!freshOnly) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    return reportFreshProcesses();
}
