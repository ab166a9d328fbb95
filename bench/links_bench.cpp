// A million product IDs: import into a filled list model and export to a workbook, each beside its
// floor measured in the same run (reading the file's bytes once; libxlsxwriter writing the same cells
// from a plain array). Each result is checked once, so a fast wrong answer cannot pass as a win.
// Afterwards the binary runs itself again with --gui-probe: the links page imports, shows, exports
// and reads back the same million IDs through its widgets, and reports that process's peak memory.
#include "tools/links/id_import.h"
#include "tools/links/link_workbook.h"
#include "tools/links/ui/link_list_model.h"
#include "tools/links/ui/links_panel.h"
#include "ui/message_box.h"
#include "ui/uniform_rows_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kRows = 1'000'000;
constexpr unsigned long long kFirstId = 600'000'000'000ULL;
// The rows' links are made from this template by its linkFor, and its prefix is passed to the
// Python check so that the check can rebuild each expected link.
const links::LinkTemplate kTaobao{"https://item.taobao.com/item.htm?id=", ""};

// IDs rise by 7 per row: row 0 gives 600000000000 and row 2 gives 600000000014. Every ID has 12
// digits, up to 600006999993 for the last row. The file, the plain arrays, checkListed and the
// step of 7 given to verify.py all come from this, so they agree row by row.
std::string idOf(std::size_t row) {
    return std::to_string(kFirstId + row * 7);
}

struct Fixture {
    std::filesystem::path directory;
    std::filesystem::path idFile;
    std::vector<std::string> ids;   // the plain array of the export floor, made on first use
    std::vector<std::string> links; // idem

    // Builds ids and links together, and only while ids is empty, so repeated calls build them
    // once and links[row] always pairs with ids[row]. Callers index f.ids and f.links directly, so
    // they must call this first.
    const std::vector<std::string>& plainIds() {
        if (ids.empty())
            for (std::size_t row = 0; row < kRows; ++row) {
                ids.push_back(idOf(row));
                links.push_back(kTaobao.linkFor(ids.back()));
            }
        return ids;
    }
};

// The generated million-ID file, in a fresh directory (never committed: made at run time).
Fixture& fixture() {
    // The lambda runs once per process, on the first call. A child started with --gui-probe
    // therefore makes its own fresh directory and file.
    static Fixture made = [] {
        Fixture f;
        std::string pattern = (std::filesystem::temp_directory_path() / "varrow-links-bench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer.
        // On failure the run stops, since nothing can be measured without the file.
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        f.directory = pattern;
        f.idFile = f.directory / "ids.txt";
        std::string content;
        // Each line is the 12-digit ID followed by CRLF, 14 bytes, so the file holds 14,000,000
        // bytes.
        for (std::size_t row = 0; row < kRows; ++row) {
            content += idOf(row);
            content += "\r\n";
        }
        // Binary mode writes the CRLF endings exactly as built, with no newline translation.
        std::ofstream(f.idFile, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return f;
    }();
    return made;
}

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "CHECK FAILED: " << why << "\n";
    std::exit(1);
}

// Reads the workbook back with Python's own zip and XML modules (nothing of this project) and checks
// every cell against the generated IDs and links.
void verifyWorkbook(const std::filesystem::path& workbook) {
    // The script is rewritten into the fixture directory on every call, so the probe's own fresh
    // directory gets its copy too.
    const std::filesystem::path script = fixture().directory / "verify.py";
    std::ofstream(script) << R"(import sys, zipfile, xml.etree.ElementTree as ET
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
path, rows, first, step, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
book = zipfile.ZipFile(path)
names = [s.get('name') for s in ET.fromstring(book.read('xl/workbook.xml')).iter(ns + 'sheet')]
assert names == ['Sheet1'], names
seen = 0
for event, row in ET.iterparse(book.open('xl/worksheets/sheet1.xml')):
    if row.tag != ns + 'row':
        continue
    number = int(row.get('r'))
    values = []
    for c in row.findall(ns + 'c'):
        assert c.get('t') == 'inlineStr', (number, c.get('t'))
        values.append(''.join(t.text or '' for t in c.iter(ns + 't')))
    if number == 1:
        assert values == ['商品ID', '商品地址'], values
    else:
        i = str(first + (number - 2) * step)
        assert values == [i, prefix + i], (number, values)
    seen += 1
    row.clear()
assert seen == rows + 1, seen
print('ok', seen)
)";
    // The arguments line up with the script's sys.argv: workbook path, row count, first ID, step
    // and link prefix. The script expects one header row plus kRows rows, in row order.
    const std::string command = "/usr/bin/python3 " + script.string() + " '" + workbook.string() + "' " +
                                std::to_string(kRows) + " " + std::to_string(kFirstId) + " 7 '" +
                                kTaobao.prefix + "'";
    // A failed Python assert or a missing interpreter both give a nonzero status here.
    if (std::system(command.c_str()) != 0)
        fail("the workbook does not read back as written: " + workbook.string());
}

// This is the import floor: one open, one fstat, and reads into a buffer sized exactly to the
// file, with no parsing at all.
void BM_ImportFloor_ReadBytesOnce(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        const int fd = ::open(f.idFile.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        ::fstat(fd, &status);
        std::string bytes;
        // The callback returns the bytes actually read, so a short read shrinks the string and is
        // caught by the size check below.
        bytes.resize_and_overwrite(static_cast<std::size_t>(status.st_size),
                                   [&](char* data, std::size_t size) {
                                       std::size_t got = 0;
                                       while (got < size) {
                                           const ssize_t n = ::read(fd, data + got, size - got);
                                           // Zero means end of file and negative means an error;
                                           // either one ends the loop.
                                           if (n <= 0)
                                               break;
                                           got += static_cast<std::size_t>(n);
                                       }
                                       return got;
                                   });
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
        if (bytes.size() != static_cast<std::size_t>(status.st_size))
            fail("short read");
    }
}

void BM_Import_FileToFilledModel(benchmark::State& state) {
    Fixture& f = fixture();
    f.plainIds();
    bool checked = false;
    for (auto _ : state) {
        // A fresh model is made each iteration, so the timing covers restart and every appendBlock
        // of a whole import.
        LinkListModel model;
        model.restart(kTaobao);
        const auto rows =
            links::importIdFile(f.idFile, {}, [&](const links::IdBlock& block) { model.appendBlock(block); });
        if (!rows || model.rowCount() != static_cast<int>(kRows))
            fail("import did not give a million rows");
        // Only the first iteration spot-checks rows, and with timing paused, so the string
        // conversions do not count toward the import.
        if (!checked) {
            state.PauseTiming();
            for (const std::size_t row : {std::size_t{0}, std::size_t{65'536}, kRows / 2, kRows - 1})
                if (model.idAt(static_cast<int>(row)).toStdString() != f.ids[row] ||
                    model.linkAt(static_cast<int>(row)).toStdString() != f.links[row])
                    fail("row " + std::to_string(row) + " differs");
            checked = true;
            state.ResumeTiming();
        }
    }
}

// This is the export floor: libxlsxwriter writes the same header and million cells straight from
// the plain arrays, with the same font and column widths.
void BM_ExportFloor_LibraryFromPlainArray(benchmark::State& state) {
    Fixture& f = fixture();
    f.plainIds();
    const std::filesystem::path path = f.directory / "floor.xlsx";
    std::string scratch = f.directory.string();
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In constant-memory mode libxlsxwriter writes each row out as it goes and stores strings
        // inline. This needs rows written in ascending order, as the loop below does.
        options.constant_memory = LXW_TRUE;
        // tmpdir takes a char pointer, so scratch is kept alive outside the loop for every
        // iteration.
        options.tmpdir = scratch.data();
        lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Sheet1");
        lxw_format* font = workbook_add_format(workbook);
        format_set_font_name(font, "宋体");
        format_set_font_size(font, 11);
        worksheet_set_column(sheet, 0, 0, 22, font);
        worksheet_set_column(sheet, 1, 1, 100, font);
        worksheet_write_string(sheet, 0, 0, "商品ID", font);
        worksheet_write_string(sheet, 0, 1, "商品地址", font);
        for (std::size_t row = 0; row < kRows; ++row) {
            // The data rows are shifted by one because row 0 holds the header.
            worksheet_write_string(sheet, static_cast<lxw_row_t>(row + 1), 0, f.ids[row].c_str(), font);
            worksheet_write_string(sheet, static_cast<lxw_row_t>(row + 1), 1, f.links[row].c_str(), font);
        }
        if (workbook_close(workbook) != LXW_NO_ERROR)
            fail("the floor's workbook failed");
    }
}

void BM_Export_ModelSnapshotToWorkbook(benchmark::State& state) {
    const Fixture& f = fixture();
    LinkListModel model;
    model.restart(kTaobao);
    // The import runs once, outside the timing. Each iteration then exports the same snapshot over
    // the same target file.
    if (!links::importIdFile(f.idFile, {}, [&](const links::IdBlock& block) { model.appendBlock(block); }))
        fail("import failed");
    const std::filesystem::path target = f.directory / std::string(links::kWorkbookFileName);
    bool checked = false;
    for (auto _ : state) {
        const auto written = links::writeLinkWorkbook(target, model.snapshot());
        if (!written)
            fail("export failed");
        if (!checked) {
            state.PauseTiming();
            verifyWorkbook(target);
            checked = true;
            state.ResumeTiming();
        }
    }
}

// Import gets 10 iterations per repetition and 7 repetitions. Export gets 1 iteration per
// repetition and 3 repetitions, since each iteration writes a whole million-row workbook.
BENCHMARK(BM_ImportFloor_ReadBytesOnce)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(7);
BENCHMARK(BM_Import_FileToFilledModel)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(7);
BENCHMARK(BM_ExportFloor_LibraryFromPlainArray)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Export_ModelSnapshotToWorkbook)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Keeps the fastest repetition of each benchmark, the figure least disturbed by other work on the machine.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    // The runs are printed as usual, then the fastest per-iteration time of each benchmark is
    // kept. Aggregate rows and runs without iterations are skipped.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // This turns accumulated seconds into milliseconds per iteration: 0.5 s over 10
            // iterations gives 50 ms.
            const auto perIteration = [&](double seconds) {
                return seconds * 1e3 / static_cast<double>(run.iterations);
            };
            // Entries are keyed by function name, so all repetitions of one benchmark share one
            // entry. main looks them up by these names.
            const std::string name = run.run_name.function_name;
            const Times times{perIteration(run.real_accumulated_time),
                              perIteration(run.cpu_accumulated_time)};
            // The first repetition inserts its times; later ones keep the minimum of wall and CPU
            // time separately. The two minima may therefore come from different repetitions.
            auto [place, fresh] = fastest.try_emplace(name, times);
            if (!fresh) {
                place->second.wall = std::min(place->second.wall, times.wall);
                place->second.cpu = std::min(place->second.cpu, times.cpu);
            }
        }
    }
    struct Times {
        double wall;
        double cpu; // of this thread: other work on a shared machine does not count
    };
    std::map<std::string, Times> fastest;
};

long peakMemoryMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the peak of
    // the whole process so far.
    return usage.ru_maxrss / 1024;
}

long currentMemoryMegabytes() {
    // The line reads like "VmRSS:   123456 kB". stol skips the leading spaces and stops at the
    // unit, giving kilobytes. The function returns -1 when no such line is found.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// The list holds every row of the ID file: the first, one a third in and the last with their links.
void checkListed(const QAbstractItemModel& model) {
    // Column 0 must hold the ID and column 1 its link, compared as the model's display data.
    if (model.rowCount() != static_cast<int>(kRows))
        fail("the page did not list a million rows");
    for (const std::size_t row : {std::size_t{0}, kRows / 3, kRows - 1})
        if (model.index(static_cast<int>(row), 0).data().toString().toStdString() != idOf(row) ||
            model.index(static_cast<int>(row), 1).data().toString().toStdString() !=
                kTaobao.linkFor(idOf(row)))
            fail("row " + std::to_string(row) + " is not listed as imported");
}

// Scrolls the list to its bottom, its middle and its top, painting the page each time: the milliseconds
// the three passes take.
qint64 scrollAndPaint(QWidget& page, ui::UniformRowsView& view) {
    QElapsedTimer timer;
    timer.start();
    view.scrollToBottom();
    // grab paints the widget into a pixmap at once, so each scroll position's visible rows are
    // really drawn inside the timed span.
    page.grab();
    view.scrollTo(view.model()->index(static_cast<int>(kRows / 2), 0));
    page.grab();
    view.scrollToTop();
    page.grab();
    return timer.elapsed();
}

// The links page itself, offscreen: import through the dialog seam, scroll, export, read back.
int runGuiProbe(int argc, char** argv) {
    // This must be set before QApplication is built, so the probe runs without a display; a
    // platform already chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Fixture& f = fixture();
    ::setenv("VARROW_RUN_DIR", f.directory.c_str(), 1);
    std::vector<ui::Message> messages;
    // Messages are collected instead of shown. The import must leave none and the export exactly
    // one.
    ui::setMessageHandler([&](const ui::Message& message) { messages.push_back(message); });

    QWidget page;
    page.resize(1105, 600);
    auto* panel = new LinksPanel(&page);
    // The file chooser is replaced with the fixture's ID file, so importIds runs without any user
    // input.
    panel->setOpenFileChooser(
        [&](QWidget*, const QString&, const QString&) { return QString::fromStdString(f.idFile.string()); });
    page.show();
    QApplication::processEvents();
    panel->findChild<QRadioButton*>(QStringLiteral("单选框2"))->setChecked(true);
    const long startMemory = currentMemoryMegabytes();

    // The signal is connected before start runs, and the loop runs until the panel emits it.
    const auto waitFor = [&](auto signal, auto start) {
        QEventLoop loop;
        QObject::connect(panel, signal, &loop, &QEventLoop::quit);
        start();
        loop.exec();
    };
    QElapsedTimer timer;
    timer.start();
    waitFor(&LinksPanel::importFinished, [&] { panel->importIds(); });
    const qint64 importMilliseconds = timer.elapsed();

    auto* view = panel->findChild<ui::UniformRowsView*>(QStringLiteral("超级列表框1"));
    // Any message during the import counts as a failed import.
    if (!messages.empty())
        fail("the page did not list a million rows");
    checkListed(*view->model());
    const qint64 scrollMilliseconds = scrollAndPaint(page, *view);
    // Memory is sampled after the scroll passes, with every row still loaded. loadedPeak also
    // covers whatever the import used while it ran.
    const long loadedMemory = currentMemoryMegabytes();
    const long loadedPeak = peakMemoryMegabytes();

    timer.restart();
    waitFor(&LinksPanel::exportFinished, [&] { panel->exportLinks(); });
    const qint64 exportMilliseconds = timer.elapsed();
    if (messages.size() != 1 || !messages.back().text.startsWith(QStringLiteral("导出成功！")))
        fail("the export did not report success");
    verifyWorkbook(f.directory / std::string(links::kWorkbookFileName));

    std::printf("\nThrough the links page (offscreen), a million IDs:\n"
                "import to listed rows %lld ms, three scroll-and-paint passes %lld ms, export %lld ms\n"
                "memory: %ld MB before the import, %ld MB with the rows loaded, peak %ld MB while loaded, "
                "peak %ld MB including the export\n",
                static_cast<long long>(importMilliseconds), static_cast<long long>(scrollMilliseconds),
                static_cast<long long>(exportMilliseconds), startMemory, loadedMemory, loadedPeak,
                peakMemoryMegabytes());
    // The probe removes its own directory, which is separate from the one the parent removed.
    std::filesystem::remove_all(f.directory);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // This is checked before benchmark::Initialize so that the benchmark library never parses the
    // probe's flag.
    if (argc > 1 && std::string(argv[1]) == "--gui-probe")
        return runGuiProbe(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The million-ID file is made up front, before any benchmark runs.
    fixture();
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints measured divided by floor, for wall time and CPU time. A benchmark filtered out of
    // the run leaves no entry, and then the line is skipped. Example: import 120 ms over a 40 ms
    // floor prints ratio 3.00.
    const auto ratio = [&](const char* what, const char* measured, const char* floor, double aim) {
        const auto m = reporter.fastest.find(measured);
        const auto f = reporter.fastest.find(floor);
        if (m == reporter.fastest.end() || f == reporter.fastest.end())
            return;
        std::printf(
            "%-7s wall %8.1f ms, floor %8.1f ms, ratio %.2f | cpu %8.1f ms, floor %8.1f ms, ratio %.2f"
            "  (aim: within %.1fx)\n",
            what, m->second.wall, f->second.wall, m->second.wall / f->second.wall, m->second.cpu,
            f->second.cpu, m->second.cpu / f->second.cpu, aim);
    };
    std::printf("\nFastest of the repetitions, a million IDs:\n");
    ratio("import", "BM_Import_FileToFilledModel", "BM_ImportFloor_ReadBytesOnce", 3.0);
    ratio("export", "BM_Export_ModelSnapshotToWorkbook", "BM_ExportFloor_LibraryFromPlainArray", 1.3);
    std::printf("peak memory of the benchmark process (which also holds the floor's plain arrays): %ld MB\n",
                peakMemoryMegabytes());
    std::fflush(stdout);
    // The benchmark's directory is removed before the probe starts; the probe makes its own.
    std::filesystem::remove_all(fixture().directory);
    benchmark::Shutdown();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The binary runs itself again in a fresh process, so the probe's peak memory leaves out this
    // process's plain arrays. A failing probe makes the exit status 1.
    return std::system(("'" + self + "' --gui-probe").c_str()) == 0 ? 0 : 1;
}
