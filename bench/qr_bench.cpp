// The QR encoder's speed, in CPU time, on two corpora: 1,000 channel links of random product IDs, and byte
// texts near the top versions (25-40) at all four levels. It prints
// - the stage table: each stage of an encode beside a floor, a minimal loop doing only that stage's
//   unavoidable work (warm, in this process, the fastest of several passes);
// - the heap allocations per code once the module is warm;
// - the ratios against libqrencode and libqrcodegen in fresh processes (the binary runs itself once per
//   measure, the measures interleaved round by round): text -> module matrix, and text -> 200 x 200 BMP, the
//   peers' matrices painted by a plain per-pixel renderer.
// Every measure checks its result once: symbols are read back with zbar and pictures compared, so a fast
// wrong answer cannot pass.
#include "qr/detail/bitmap.h"
#include "qr/detail/codeword_writer.h"
#include "qr/detail/mask_scorer.h"
#include "qr/detail/module_state.h"
#include "qr/detail/placed_symbol.h"
#include "qr/detail/qr_code.h"
#include "qr/detail/qr_encoder.h"
#include "qr/qr_module.h"
#include "tools/channel_qr/channels.h"
#include "zbar_decoder.h"

#include <benchmark/benchmark.h>
#include <qrcodegen.h>
#include <qrencode.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// ---- Counting allocator: every operator new of the process counts. ----

namespace {
std::atomic<long long> g_allocations{0};
} // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using namespace qr::detail;

constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0;
constexpr int kPictureSide = 200;
constexpr std::size_t kLinkCount = 1000;
constexpr int kFreshRounds = 5;
constexpr int kStagePasses = 7;

struct Job {
    std::string level; // "l" or "m" as the channel tool asks, or "L", "M", "Q", "H"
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

// For every level and every version from 25 to 40, a byte text a few bytes short of what the version holds:
// printable bytes, a lower-case letter first, so the text is in byte mode.
std::vector<Job> longTexts() {
    std::mt19937 generator(7);
    std::vector<Job> jobs;
    for (const EcLevel& level : kLevels) {
        for (int version = 25; version <= 40; ++version) {
            const int holds = kVersionTable[version - 1].layoutFor(level).dataCodewords() - 3;
            std::string text(static_cast<std::size_t>(holds - static_cast<int>(generator() % 8)), 'a');
            for (std::size_t i = 1; i < text.size(); ++i)
                text[i] = static_cast<char>(' ' + generator() % 95);
            jobs.push_back({std::string(level.name), text});
        }
    }
    return jobs;
}

enum class Corpus { Links, LongTexts };
constexpr const char* kCorpusNames[] = {"links", "long"};

const std::vector<Job>& jobsOf(Corpus corpus) {
    static const std::vector<Job> links = channelLinks();
    static const std::vector<Job> longs = longTexts();
    return corpus == Corpus::Links ? links : longs;
}

EcLevel levelOf(const Job& job) {
    return *levelByName(std::string(1, static_cast<char>(std::toupper(job.level[0]))));
}

double cpuMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// CPU time per job of `pass`, the fastest of several passes over all the jobs.
double fastestPerJob(std::size_t jobs, const std::function<void()>& pass) {
    double fastest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kStagePasses; ++i) {
        const double start = cpuMicroseconds();
        pass();
        fastest = std::min(fastest, cpuMicroseconds() - start);
    }
    return fastest / static_cast<double>(jobs);
}

// ---- Pictures and read-back ----

// A matrix of one byte per module, row after row, dark where the lowest bit is set.
struct Modules {
    int side = 0;
    std::vector<std::uint8_t> cells;
};

std::vector<std::uint8_t> moduleRender(const Modules& modules, int pictureSide) {
    return MatrixToBitmap(modules.cells, modules.side, ScaleToPixels(modules.side, pictureSide, pictureSide),
                          kWhite, kBlack);
}

// Read back at two pixels per module or more, which zbar reads reliably.
bool readsBackAs(const Modules& modules, const std::string& text) {
    return qrtest::decodeBmpWithZbar(moduleRender(modules, std::max(kPictureSide, 2 * (modules.side + 4)))) ==
           text;
}

// The BMP a user of a library writes around its matrix: every pixel looked up and written on its own, in the
// module's geometry (a margin of two modules, the symbol centred, the same file layout).
template <class Dark> std::vector<std::uint8_t> plainRender(int side, const Dark& dark) {
    const PixelLayout layout = ScaleToPixels(side, kPictureSide, kPictureSide);
    const auto stride = static_cast<std::size_t>(bmpRowStride(layout.width));
    std::vector<std::uint8_t> file(kBmpHeaderSize + stride * static_cast<std::size_t>(layout.height), 0);
    const auto put = [&](std::size_t offset, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(10, kBmpHeaderSize, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(layout.width), 4);
    put(22, static_cast<std::uint32_t>(layout.height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    const auto moduleAt = [&](int pixel, int start) {
        const int offset = pixel - start;
        return offset >= 0 && offset < side * layout.scale ? offset / layout.scale : -1;
    };
    for (int y = 0; y < layout.height; ++y) {
        std::uint8_t* row =
            file.data() + kBmpHeaderSize + stride * static_cast<std::size_t>(layout.height - 1 - y);
        const int moduleY = moduleAt(y, layout.top);
        for (int x = 0; x < layout.width; ++x) {
            const int moduleX = moduleAt(x, layout.left);
            const std::uint8_t value = moduleX >= 0 && moduleY >= 0 && dark(moduleX, moduleY) ? 0 : 255;
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
        }
    }
    return file;
}

// ---- The three encoders, text to matrix ----

using QrcodePtr = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

QRecLevel qrencodeLevel(const EcLevel& level) {
    constexpr QRecLevel kByOrdinal[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    return kByOrdinal[level.ordinal - 1];
}

QrcodePtr qrencode(const Job& job) {
    return QrcodePtr(QRcode_encodeData(static_cast<int>(job.text.size()),
                                       reinterpret_cast<const unsigned char*>(job.text.data()), 0,
                                       qrencodeLevel(levelOf(job))),
                     &QRcode_free);
}

Modules modulesOf(const QRcode& code) {
    const auto count = static_cast<std::size_t>(code.width) * static_cast<std::size_t>(code.width);
    return Modules{code.width, std::vector<std::uint8_t>(code.data, code.data + count)};
}

struct QrcodegenSymbol {
    std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> code;
    std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> temporary;
};

bool qrcodegen(const Job& job, QrcodegenSymbol& symbol) {
    constexpr qrcodegen_Ecc kByOrdinal[] = {qrcodegen_Ecc_LOW, qrcodegen_Ecc_MEDIUM, qrcodegen_Ecc_QUARTILE,
                                            qrcodegen_Ecc_HIGH};
    // The texts hold no NUL; the level is kept as asked (no boosting), as the module keeps it.
    return qrcodegen_encodeText(job.text.c_str(), symbol.temporary.data(), symbol.code.data(),
                                kByOrdinal[levelOf(job).ordinal - 1], qrcodegen_VERSION_MIN,
                                qrcodegen_VERSION_MAX, qrcodegen_Mask_AUTO, false);
}

Modules modulesOf(const QrcodegenSymbol& symbol) {
    Modules modules{qrcodegen_getSize(symbol.code.data()), {}};
    for (int y = 0; y < modules.side; ++y)
        for (int x = 0; x < modules.side; ++x)
            modules.cells.push_back(qrcodegen_getModule(symbol.code.data(), x, y) ? 1 : 0);
    return modules;
}

Modules modulesOf(const QrCode& code) {
    return Modules{code.matrix.width(), code.matrix.data()};
}

// ---- Stage table ----

// What the stages of one job take and give, made once before the stages are timed.
struct StageInputs {
    EcLevel level;
    QrCode record;
    std::vector<std::uint8_t> data;      // data codewords
    std::vector<std::uint8_t> codewords; // interleaved, with EC
    Modules matrix;
    std::vector<std::uint32_t>
        pairPlaces; // where each step of the data's walk ors its bits: row * 4 + word, then shift
};

std::vector<StageInputs> stageInputs(Corpus corpus) {
    const QrEncoder encoder;
    std::vector<StageInputs> inputs;
    for (const Job& job : jobsOf(corpus)) {
        StageInputs in{levelOf(job), {}, {}, {}, {}, {}};
        CodewordWriter writer;
        if (!encoder.encodeData(job.text, in.level, in.record, writer))
            std::abort();
        const auto bytes = writer.bytes();
        in.data.assign(bytes.begin(), bytes.end());
        in.codewords.resize(static_cast<std::size_t>(in.record.totalBytes));
        if (!encoder.interleaveEcBytes(in.data, in.record.totalBytes, in.record.dataBytes, in.record.rsBlocks,
                                       in.codewords) ||
            !encoder.encode(job.text, in.level, in.record))
            std::abort();
        in.matrix = modulesOf(in.record);
        // The steps of the data's walk over the module pairs, from the version's template.
        const SymbolTemplate& symbol = **symbolTemplate(in.record.version);
        for (const SymbolTemplate::Run& run : symbol.walk) {
            for (int row = 0, y = run.firstRow; row < run.rows; ++row, y += run.step)
                in.pairPlaces.push_back(
                    static_cast<std::uint32_t>((y * 4 + run.word) << 6 | std::min<int>(run.shift, 62)));
        }
        inputs.push_back(std::move(in));
    }
    return inputs;
}

struct Stage {
    const char* name;
    const char* floor;
    double ours;
    double floorCost;
};

// The stages of one corpus, each timed beside its floor over the same inputs, made once beforehand.
class StageBench {
public:
    explicit StageBench(Corpus corpus)
        : m_jobs(jobsOf(corpus)), m_inputs(stageInputs(corpus)), m_placed(m_inputs.size()) {}

    Stage dataEncoding();
    Stage reedSolomon();
    /// Keeps every symbol it placed, for maskScores.
    Stage placement();
    Stage maskScores();
    Stage picture();
    /// The stages' results, checked once: the records decode and the pictures are the module's.
    bool resultsCheck() const;
    std::uint64_t sink() const { return m_sink; }

private:
    double perJob(const std::function<void()>& pass) const { return fastestPerJob(m_jobs.size(), pass); }
    double reedSolomonFloor() const;
    double maskScoresFloor();

    const std::vector<Job>& m_jobs;
    std::vector<StageInputs> m_inputs;
    const QrEncoder m_encoder{};
    const BitCounting m_counting = fastestBitCounting();
    std::vector<PlacedSymbol> m_placed;
    std::uint64_t m_sink = 0; // every stage's results flow here, so none is optimised away
};

// Data encoding: the floor reads every text byte once and writes every data codeword once.
Stage StageBench::dataEncoding() {
    const double ours = perJob([&] {
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            CodewordWriter writer;
            QrCode record;
            (void)m_encoder.encodeData(m_jobs[i].text, m_inputs[i].level, record, writer);
            m_sink += writer.bytes()[0];
        }
    });
    std::array<std::uint8_t, kLargestSymbolCodewords> out;
    const double floor = perJob([&] {
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            const std::string& text = m_jobs[i].text;
            unsigned previous = 4; // the mode indicator's four bits lead
            for (std::size_t k = 0; k < text.size(); ++k) {
                const auto byte = static_cast<unsigned char>(text[k]);
                out[k] = static_cast<std::uint8_t>(previous << 4 | byte >> 4);
                previous = byte & 15u;
            }
            for (std::size_t k = text.size(); k < m_inputs[i].data.size(); ++k)
                out[k] = (k & 1) != 0 ? 0x11 : 0xEC;
            benchmark::DoNotOptimize(out.data());
        }
    });
    return {"data encoding", "copy the text into codewords, pad", ours, floor};
}

Stage StageBench::reedSolomon() {
    const double ours = perJob([&] {
        for (StageInputs& in : m_inputs) {
            (void)m_encoder.interleaveEcBytes(in.data, in.record.totalBytes, in.record.dataBytes,
                                              in.record.rsBlocks, in.codewords);
            m_sink += in.codewords.back();
        }
    });
    return {"Reed-Solomon", "one product row per data codeword", ours, reedSolomonFloor()};
}

// The floor takes one 32-byte product row per data codeword of every block and writes every codeword once.
double StageBench::reedSolomonFloor() const {
    std::vector<std::array<std::uint64_t, 4>> rows(256);
    std::mt19937_64 random(1);
    for (auto& row : rows)
        for (auto& word : row)
            word = random();
    std::array<std::uint8_t, kLargestSymbolCodewords> out;
    return perJob([&] {
        for (const StageInputs& in : m_inputs) {
            const int blocks = in.record.rsBlocks;
            const int ecPerBlock = in.record.ecBytes / blocks;
            std::size_t start = 0;
            for (int block = 0; block < blocks; ++block) {
                const std::size_t length = in.data.size() / static_cast<std::size_t>(blocks);
                std::array<std::uint64_t, 4> reg{};
                for (std::size_t k = 0; k < length; ++k) {
                    const auto& row = rows[(in.data[start + k] ^ reg[0]) & 0xFF];
                    reg = {(reg[0] >> 8 | reg[1] << 56) ^ row[0], (reg[1] >> 8 | reg[2] << 56) ^ row[1],
                           (reg[2] >> 8 | reg[3] << 56) ^ row[2], (reg[3] >> 8) ^ row[3]};
                    out[start + k] = in.data[start + k];
                }
                std::memcpy(out.data() + in.data.size() + static_cast<std::size_t>(block * ecPerBlock),
                            reg.data(), static_cast<std::size_t>(ecPerBlock));
                start += length;
            }
            benchmark::DoNotOptimize(out.data());
        }
    });
}

// Placement: the floor ors two stream bits into their row once per step of the walk, the places known
// beforehand (no walk to follow, every step taken as two bits).
Stage StageBench::placement() {
    PlacedSymbol scratch; // as encode places every symbol into one on its stack
    const double ours = perJob([&] {
        for (const StageInputs& in : m_inputs) {
            (void)PlacedSymbol::place(in.codewords, 8 * in.record.totalBytes, in.record.version, scratch);
            benchmark::DoNotOptimize(&scratch);
        }
    });
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        const StageInputs& in = m_inputs[i];
        (void)PlacedSymbol::place(in.codewords, 8 * in.record.totalBytes, in.record.version, m_placed[i]);
    }
    std::vector<std::uint64_t> rows(4 * BitRows::kLargestSide);
    const double floor = perJob([&] {
        for (const StageInputs& in : m_inputs) {
            std::fill(rows.begin(), rows.begin() + 4 * in.matrix.side, 0);
            const std::size_t steps = std::min(in.pairPlaces.size(), 4 * in.codewords.size());
            for (std::size_t k = 0; k < steps; ++k) {
                const std::uint64_t bits = (in.codewords[k >> 2] >> (6 - 2 * (k & 3))) & 3u;
                rows[in.pairPlaces[k] >> 6] |= bits << (in.pairPlaces[k] & 63);
            }
            benchmark::DoNotOptimize(rows.data());
        }
    });
    return {"placement", "or two stream bits per step into their row", ours, floor};
}

Stage StageBench::maskScores() {
    const double ours = perJob([&] {
        for (std::size_t i = 0; i < m_inputs.size(); ++i)
            m_sink += static_cast<std::uint64_t>(
                (*scoreMasks(m_placed[i], m_inputs[i].level, m_counting))[7].total());
    });
    return {"eight mask scores", "make and count each candidate word", ours, maskScoresFloor()};
}

// The floor makes every candidate word once and counts its dark modules (rule 4 alone, the least any scoring
// does).
double StageBench::maskScoresFloor() {
    std::vector<BitRows> fixedRows(m_inputs.size());
    std::vector<const SymbolTemplate*> symbols(m_inputs.size());
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        symbols[i] = *symbolTemplate(m_inputs[i].record.version);
        fixedRows[i] = packRows(m_inputs[i].record.matrix);
    }
    return perJob([&] {
        for (std::size_t i = 0; i < m_inputs.size(); ++i) {
            const BitRows& rows = fixedRows[i];
            const BitRows& data = symbols[i]->data;
            const int words = rows.words();
            int dark = 0;
            for (std::uint64_t mask = 0; mask < 8; ++mask) {
                const std::uint64_t pattern = 0x5555555555555555ULL * (mask + 1);
                for (int y = 0; y < rows.side; ++y)
                    for (int w = 0; w < words; ++w)
                        dark += std::popcount(rows.rows[y][w] ^ (pattern & data.rows[y][w]));
            }
            m_sink += static_cast<std::uint64_t>(dark);
        }
    });
}

// The picture: the floor allocates the file and writes every byte of it once.
Stage StageBench::picture() {
    const double ours = perJob([&] {
        for (const StageInputs& in : m_inputs)
            m_sink += moduleRender(in.matrix, kPictureSide)[60];
    });
    const double floor = perJob([&] {
        for (const StageInputs& in : m_inputs) {
            const PixelLayout layout = ScaleToPixels(in.matrix.side, kPictureSide, kPictureSide);
            std::vector<std::uint8_t> file(kBmpHeaderSize +
                                               static_cast<std::size_t>(bmpRowStride(layout.width)) *
                                                   static_cast<std::size_t>(layout.height),
                                           0xFF);
            benchmark::DoNotOptimize(file.data());
        }
    });
    return {"200x200 picture", "allocate and fill the file once", ours, floor};
}

bool StageBench::resultsCheck() const {
    for (std::size_t i : {std::size_t{0}, m_inputs.size() - 1}) {
        if (!readsBackAs(m_inputs[i].matrix, m_jobs[i].text) ||
            moduleRender(m_inputs[i].matrix, kPictureSide) !=
                qr::CreateQrCode(m_jobs[i].text, m_jobs[i].level, kPictureSide, kPictureSide, kWhite, kBlack)
                    .bmp)
            return false;
    }
    return true;
}

std::vector<Stage> measureStages(Corpus corpus) {
    StageBench bench(corpus);
    // In this order: the mask scores take the symbols that placement placed.
    std::vector<Stage> stages{bench.dataEncoding(), bench.reedSolomon(), bench.placement(),
                              bench.maskScores(), bench.picture()};
    if (!bench.resultsCheck()) {
        std::fprintf(stderr, "stage results of %s do not check\n", kCorpusNames[static_cast<int>(corpus)]);
        std::exit(1);
    }
    benchmark::DoNotOptimize(bench.sink());
    return stages;
}

void reportStages() {
    qr::initModule();
    std::printf(
        "Stages, warm, CPU time per code (fastest of %d passes); the floor is a minimal loop doing only the "
        "stage's unavoidable work. Bits counted with %s.\n",
        kStagePasses, fastestBitCounting() == BitCounting::Instruction ? "POPCNT" : "shifts and adds");
    for (const Corpus corpus : {Corpus::Links, Corpus::LongTexts}) {
        std::printf("  %s (%zu texts)\n",
                    corpus == Corpus::Links ? "channel links" : "long texts, versions 25-40, L/M/Q/H",
                    jobsOf(corpus).size());
        std::printf("    %-18s %10s %10s %7s   %s\n", "stage", "ours", "floor", "x floor", "floor loop");
        for (const Stage& stage : measureStages(corpus)) {
            std::printf("    %-18s %7.2f us %7.2f us %7.1f   %s\n", stage.name, stage.ours, stage.floorCost,
                        stage.ours / stage.floorCost, stage.floor);
        }
    }
}

// ---- Allocations ----

void reportAllocations() {
    const std::vector<Job>& jobs = jobsOf(Corpus::Links);
    const QrEncoder encoder;
    QrCode record; // reused, as a caller making many codes keeps it
    const auto perCode = [&](const std::function<void(const Job&)>& make) {
        for (const Job& job : jobs) // warm: every version's tables are made on first use
            make(job);
        const long long before = g_allocations.load();
        for (const Job& job : jobs)
            make(job);
        return static_cast<double>(g_allocations.load() - before) / static_cast<double>(jobs.size());
    };
    const double matrix = perCode([&](const Job& job) {
        if (!encoder.encode(job.text, levelOf(job), record))
            std::abort();
    });
    const double picture = perCode([&](const Job& job) {
        benchmark::DoNotOptimize(
            qr::CreateQrCode(job.text, job.level, kPictureSide, kPictureSide, kWhite, kBlack).bmp);
    });
    std::printf(
        "\nHeap allocations per code once warm, %zu channel links: text -> matrix %.2f, text -> 200x200 BMP "
        "%.2f (the returned picture)\n",
        jobs.size(), matrix, picture);
}

// ---- Fresh processes ----

enum class Encoder { Ours, Qrencode, Qrcodegen };
constexpr const char* kEncoderNames[] = {"ours", "qrencode", "qrcodegen"};
enum class Output { Matrix, Picture };
constexpr const char* kOutputNames[] = {"matrix", "picture"};

struct Measure {
    Corpus corpus;
    Encoder encoder;
    Output output;
};

// One encoder making every code of a corpus, keeping the first and the last symbols (and their pictures,
// when it makes pictures) to be checked once the time is taken.
class FreshRun {
public:
    FreshRun(const std::vector<Job>& jobs, bool picture) : m_jobs(jobs), m_picture(picture) {}

    /// False when the encoder failed a text.
    bool encode(Encoder encoder) {
        switch (encoder) {
        case Encoder::Ours:
            return encodeOurs();
        case Encoder::Qrencode:
            return encodeQrencode();
        case Encoder::Qrcodegen:
            return encodeQrcodegen();
        }
        return false;
    }

    /// The kept symbols read back as their texts, and the pictures are those symbols painted.
    bool resultsCheck() const {
        for (std::size_t k = 0; k < m_kept.size(); ++k) {
            const std::string& text = k == 0 ? m_jobs.front().text : m_jobs.back().text;
            if (!readsBackAs(m_kept[k], text) ||
                (m_picture && m_pictures[k] != moduleRender(m_kept[k], kPictureSide)))
                return false;
        }
        return true;
    }

private:
    template <class MakeModules, class MakePicture>
    void keep(std::size_t i, const MakeModules& makeModules, const MakePicture& makePicture) {
        if (i != 0 && i + 1 != m_jobs.size())
            return;
        m_kept.push_back(makeModules());
        if (m_picture)
            m_pictures.push_back(makePicture());
    }

    bool encodeOurs() {
        const QrEncoder encoder;
        QrCode record;
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            std::vector<std::uint8_t> bmp;
            if (m_picture) {
                bmp = qr::CreateQrCode(m_jobs[i].text, m_jobs[i].level, kPictureSide, kPictureSide, kWhite,
                                       kBlack)
                          .bmp;
            } else if (!encoder.encode(m_jobs[i].text, levelOf(m_jobs[i]), record)) {
                return false;
            }
            benchmark::DoNotOptimize(bmp.data());
            keep(
                i, [&] { return m_picture ? modulesOf(sharedCodeSnapshot()) : modulesOf(record); },
                [&] { return bmp; });
        }
        return true;
    }

    bool encodeQrencode() {
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            const QrcodePtr code = qrencode(m_jobs[i]);
            std::vector<std::uint8_t> bmp;
            if (m_picture) {
                bmp = plainRender(code->width, [&](int x, int y) {
                    return (code->data[static_cast<std::size_t>(y) * static_cast<std::size_t>(code->width) +
                                       static_cast<std::size_t>(x)] &
                            1) != 0;
                });
            }
            benchmark::DoNotOptimize(code.get());
            keep(
                i, [&] { return modulesOf(*code); }, [&] { return bmp; });
        }
        return true;
    }

    bool encodeQrcodegen() {
        QrcodegenSymbol symbol;
        for (std::size_t i = 0; i < m_jobs.size(); ++i) {
            if (!qrcodegen(m_jobs[i], symbol))
                return false;
            std::vector<std::uint8_t> bmp;
            if (m_picture) {
                bmp = plainRender(qrcodegen_getSize(symbol.code.data()), [&](int x, int y) {
                    return qrcodegen_getModule(symbol.code.data(), x, y);
                });
            }
            benchmark::DoNotOptimize(symbol.code.data());
            keep(
                i, [&] { return modulesOf(symbol); }, [&] { return bmp; });
        }
        return true;
    }

    const std::vector<Job>& m_jobs;
    const bool m_picture;
    std::vector<Modules> m_kept;
    std::vector<std::vector<std::uint8_t>> m_pictures;
};

// The child: makes every code of the corpus once from a cold start and prints its CPU time per code in
// microseconds. The module's one-time set-up is timed, as a user's first code pays for it. The first and the
// last symbols are checked afterwards.
int runFresh(const Measure& measure) {
    const std::vector<Job>& jobs = jobsOf(measure.corpus);
    FreshRun run(jobs, measure.output == Output::Picture);
    const double start = cpuMicroseconds();
    if (!run.encode(measure.encoder))
        return 1;
    const double spent = cpuMicroseconds() - start;
    if (!run.resultsCheck()) {
        std::fprintf(
            stderr, "%s %s %s: a result does not check\n", kCorpusNames[static_cast<int>(measure.corpus)],
            kEncoderNames[static_cast<int>(measure.encoder)], kOutputNames[static_cast<int>(measure.output)]);
        return 1;
    }
    std::printf("%.3f\n", spent / static_cast<double>(jobs.size()));
    return 0;
}

std::string argumentOf(const Measure& measure) {
    return std::string(kCorpusNames[static_cast<int>(measure.corpus)]) + "-" +
           kEncoderNames[static_cast<int>(measure.encoder)] + "-" +
           kOutputNames[static_cast<int>(measure.output)];
}

std::vector<Measure> allMeasures() {
    std::vector<Measure> measures;
    for (const Corpus corpus : {Corpus::Links, Corpus::LongTexts})
        for (const Output output : {Output::Matrix, Output::Picture})
            for (const Encoder encoder : {Encoder::Ours, Encoder::Qrencode, Encoder::Qrcodegen})
                measures.push_back({corpus, encoder, output});
    return measures;
}

// This binary run as a child for one measure: its answer, or a negative number when it failed.
double freshMeasure(const Measure& measure) {
    const std::string command =
        std::string("/proc/") + std::to_string(::getpid()) + "/exe --fresh " + argumentOf(measure);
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
    const std::vector<Measure> measures = allMeasures();
    std::vector<double> fastest(measures.size(), std::numeric_limits<double>::infinity());
    // Each round takes every measure in turn, so a busy moment of the machine falls on all of them alike.
    for (int round = 0; round < kFreshRounds; ++round) {
        for (std::size_t m = 0; m < measures.size(); ++m) {
            const double perCode = freshMeasure(measures[m]);
            if (perCode < 0) {
                std::fprintf(stderr, "the fresh-process measure %s failed\n",
                             argumentOf(measures[m]).c_str());
                return 1;
            }
            fastest[m] = std::min(fastest[m], perCode);
        }
    }
    std::printf(
        "\nFresh processes, CPU time per code, the fastest of %d interleaved rounds; the peers' matrices "
        "painted by a plain per-pixel renderer:\n",
        kFreshRounds);
    std::printf("  %-38s %10s %12s %8s %12s %8s\n", "", "ours", "libqrencode", "ratio", "libqrcodegen",
                "ratio");
    bool met = true;
    for (std::size_t m = 0; m < measures.size(); m += 3) {
        const Measure& measure = measures[m];
        const double ours = fastest[m];
        const double qrencode = fastest[m + 1];
        const double qrcodegen = fastest[m + 2];
        const double aim = measure.output == Output::Matrix ? 12 : 8;
        met = met && qrencode / ours >= aim;
        const std::string what =
            std::string(measure.corpus == Corpus::Links ? "channel links" : "long texts") +
            (measure.output == Output::Matrix ? ": text -> matrix" : ": text -> 200x200 BMP");
        std::printf("  %-38s %7.1f us %9.1f us %7.1fx %9.1f us %7.1fx   (aim >= %.0fx libqrencode: %s)\n",
                    what.c_str(), ours, qrencode, qrencode / ours, qrcodegen, qrcodegen / ours, aim,
                    qrencode / ours >= aim ? "met" : "NOT met");
    }
    std::printf("  QR targets: %s\n", met ? "met" : "NOT met");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--fresh") == 0) {
        for (const Measure& measure : allMeasures())
            if (argumentOf(measure) == argv[2])
                return runFresh(measure);
        return 2;
    }
    // --fresh-only skips the stage table and the allocation count.
    const bool freshOnly = argc > 1 && std::strcmp(argv[argc - 1], "--fresh-only") == 0;
    if (!freshOnly) {
        reportStages();
        reportAllocations();
    }
    return reportFreshProcesses();
}
