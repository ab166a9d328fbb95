#include "stall_jobs.h"

#include "local_answer_server.h"
#include "window_pinger.h"

#include "app/chinese_texts.h"
#include "app/service_settings.h"
#include "app/shell/main_window.h"
#include "app/shell/skin.h"
#include "qr/qr_module.h"
#include "tools/channel_qr/ui/channel_qr_panel.h"
#include "tools/links/ui/links_panel.h"
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <time.h>
#include <vector>

namespace fs = std::filesystem;

void failProbe(const std::string& why) {
    std::fprintf(stderr, "ui_stall_probe: %s\n", why.c_str());
    std::exit(1);
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRows = 1'000'000;
constexpr auto kPingInterval = 10ms;
constexpr auto kSettle = 300ms; // after a job is done: late layouts and repaints count too

// Runs the event loop until `done` holds (checked every 2 ms) or `timeout` passes; false on the timeout.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 120s) {
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    bool timedOut = false;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
        else if (elapsed.elapsed() > timeout.count()) {
            timedOut = true;
            loop.quit();
        }
    });
    tick.start();
    if (!done())
        loop.exec();
    return !timedOut;
}

void runFor(std::chrono::milliseconds time) {
    const auto end = Clock::now() + time;
    runUntil([&] { return Clock::now() >= end; });
}

Clock::duration threadCpuTime() {
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(time.tv_sec) +
                                                       std::chrono::nanoseconds(time.tv_nsec));
}

// The application, noting each event delivery that keeps the UI thread working for long: what it was,
// and the CPU time it took itself (not counting the deliveries inside it, nor the idle time of a
// modal dialog's loop inside it). It tells where a stall comes from. A delivery that ran a modal loop
// (a dialog's exec) is marked as such: its own time includes that loop's work between its waits, when
// the window was answering.
class ProbeApplication : public QApplication {
public:
    struct SlowDelivery {
        Clock::time_point at;
        Clock::duration cpu;
        std::string what;
    };

    ProbeApplication(int& argc, char** argv) : QApplication(argc, argv) {
        // Every loop, a modal dialog's included, asks before it waits: between two asks the thread ran
        // without looking at its input once.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] {
                             const Clock::duration now = threadCpuTime();
                             const Clock::duration pass = now - m_passStart;
                             m_passStart = now;
                             m_waitedInside = true;
                             if (pass > 1ms)
                                 m_longPasses.push_back({Clock::now(), pass});
                         });
    }

    bool notify(QObject* receiver, QEvent* event) override {
        // A receiver may go with its own event (a single-shot timer does): what it was is taken before.
        const QPointer<QObject> alive(receiver);
        const char* const className = receiver->metaObject()->className();
        const QEvent::Type type = event->type();
        const Clock::duration start = threadCpuTime();
        const Clock::duration childrenBefore = m_childrenCpu;
        const bool waitedBefore = m_waitedInside;
        m_childrenCpu = {};
        m_waitedInside = false;
        const bool result = QApplication::notify(receiver, event);
        const Clock::duration total = threadCpuTime() - start;
        const Clock::duration own = total - m_childrenCpu;
        const bool ranALoop = m_waitedInside;
        m_childrenCpu = childrenBefore + total;
        m_waitedInside = waitedBefore || ranALoop;
        if (own > 3ms) {
            std::string what = describe(type, className, alive ? alive->objectName() : QString());
            if (ranALoop)
                what += " (ran a modal loop: its time included)";
            m_slow.push_back({Clock::now(), own, std::move(what)});
        }
        return result;
    }

    std::vector<SlowDelivery> slowBetween(Clock::time_point from, Clock::time_point to) const {
        std::vector<SlowDelivery> found;
        for (const SlowDelivery& delivery : m_slow)
            if (delivery.at >= from && delivery.at <= to)
                found.push_back(delivery);
        std::ranges::sort(found, [](const auto& a, const auto& b) { return a.cpu > b.cpu; });
        return found;
    }

    // The most CPU time one pass of the event loop took, from `from` to `to`.
    Clock::duration longestPassBetween(Clock::time_point from, Clock::time_point to) const {
        Clock::duration longest{};
        for (const LoopPass& pass : m_longPasses)
            if (pass.end >= from && pass.end <= to)
                longest = std::max(longest, pass.cpu);
        return longest;
    }

private:
    struct LoopPass {
        Clock::time_point end;
        Clock::duration cpu;
    };

    static std::string describe(QEvent::Type type, const char* className, const QString& objectName) {
        const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        QString what = typeName ? QString::fromLatin1(typeName) : QStringLiteral("event %1").arg(int(type));
        what += QStringLiteral(" to ") + QString::fromLatin1(className);
        if (!objectName.isEmpty())
            what += QLatin1Char(' ') + objectName;
        return what.toStdString();
    }

    Clock::duration m_childrenCpu{};
    bool m_waitedInside = false; ///< whether the thread waited for input inside the current delivery
    std::vector<SlowDelivery> m_slow;
    Clock::duration m_passStart = threadCpuTime();
    std::vector<LoopPass> m_longPasses;
};

struct Job {
    std::string name;
    std::function<void()> start;
    std::function<bool()> done;
};

class Run {
public:
    Run(ProbeApplication& application, MainWindow& window, WindowPinger& pinger)
        : m_application(application), m_window(window), m_pinger(pinger) {}

    // Runs `job` and prints its longest stall (while it ran, until it was done and had settled) and the
    // slowest event deliveries of the UI thread meanwhile.
    void measure(const Job& job) {
        const auto from = Clock::now();
        job.start();
        if (!runUntil(job.done))
            failProbe("the job \"" + job.name + "\" did not end in time");
        runFor(kSettle);
        const auto to = Clock::now();
        // The answers to the last pings come from the event loop too.
        runUntil([&] { return m_pinger.answeredUntil(to); }, 10s);
        const WindowPinger::Stall stall = m_pinger.longest(from, to);
        std::printf("STALL\t%s\t%lld\t%lld\n", job.name.c_str(), microseconds(stall.wait),
                    microseconds(stall.uiBusy));
        std::printf("PASS\t%s\t%lld\t-\n", job.name.c_str(),
                    microseconds(m_application.longestPassBetween(from, to)));
        const auto slow = m_application.slowBetween(from, to);
        for (std::size_t i = 0; i < std::min<std::size_t>(slow.size(), 3); ++i)
            std::printf("SLOW\t%s\t%lld\t%s\n", job.name.c_str(), microseconds(slow[i].cpu),
                        slow[i].what.c_str());
        std::fflush(stdout);
    }

    // Puts the window on page `index` without measuring, and lets it settle.
    void showPage(int index) {
        m_window.tabs()->setCurrentIndex(index);
        runFor(500ms);
    }

private:
    static long long microseconds(Clock::duration time) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(time).count());
    }

    ProbeApplication& m_application;
    MainWindow& m_window;
    WindowPinger& m_pinger;
};

template <class T> T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromUtf8(name));
    if (!found)
        failProbe(std::string("no ") + name);
    return found;
}

template <class T> T* child(QWidget& parent) {
    T* found = parent.findChild<T*>();
    if (!found)
        failProbe("a page is missing");
    return found;
}

// A page switch that widens the window: done once the window has its new width.
Job widening(MainWindow& window, const std::string& name, int page) {
    return {name, [&window, page] { window.tabs()->setCurrentIndex(page); },
            [&window] { return window.width() == MainWindow::sizeForPage(2).width(); }};
}

// The real file dialog of the import, opened from the page and closed once it has shown its folder.
Job openingFileDialog(LinksPanel& panel) {
    struct State {
        bool returned = false;
        std::optional<Clock::time_point> shown;
    };
    auto state = std::make_shared<State>();
    return {"import: opening the file dialog",
            [&panel, state] {
                *state = {};
                QTimer::singleShot(0, &panel, [&panel, state] {
                    panel.importIds(); // returns once the dialog is closed
                    state->returned = true;
                });
            },
            [state] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog && dialog->isVisible() && dialog->windowHandle() &&
                    dialog->windowHandle()->isExposed()) {
                    if (!state->shown)
                        state->shown = Clock::now();
                    else if (Clock::now() - *state->shown > 500ms)
                        dialog->reject();
                }
                return state->returned;
            }};
}

std::string interface2Events(int count, std::size_t eventText) {
    std::string body = "运单号：YT2200000000000  快递公司：圆通\n";
    for (int event = 0; event < count; ++event)
        body += "-2024-12-" + std::to_string(10 + event % 20) + " 08:00:00 事件：" +
                std::string(eventText, 'x') + "\n时间：\n";
    return body;
}

// Shows the window and waits until the window manager has framed it.
void showFramed(MainWindow& window) {
    window.show();
    if (!runUntil(
            [&] {
                return window.windowHandle() && window.windowHandle()->isExposed() &&
                       window.frameGeometry().top() < window.geometry().top();
            },
            10s))
        failProbe("the main window was not shown with a frame");
}

// A job that only lets `time` pass, the window left alone.
Job leftAlone(const std::string& name, std::chrono::milliseconds time) {
    auto start = std::make_shared<Clock::time_point>();
    return {name, [start] { *start = Clock::now(); },
            [start, time] { return Clock::now() - *start >= time; }};
}

void measurePageSwitches(Run& run, MainWindow& window) {
    run.measure(leftAlone("the window at rest (1 s)", 1s));
    run.measure(widening(window, "switching into the links page (1113 px)", 2));
    // The page makes its file dialog once the user has done nothing for a second: measured on its own.
    run.measure(leftAlone("the links page left alone (2 s): its file dialog made", 2s));
    run.showPage(0);
    run.measure(widening(window, "switching into the channel-QR page (1113 px)", 5));
    run.showPage(2);
}

// Far jumps as a dragged scroll bar makes them, and single steps between, one every 16 ms.
Job scrolling(QAbstractItemView& list, int moves) {
    auto step = std::make_shared<int>(0);
    return {"scrolling 1,000,000 rows (60 moves)",
            [&list, step, moves] {
                *step = 0;
                QScrollBar* bar = list.verticalScrollBar();
                auto* mover = new QTimer(&list);
                QObject::connect(mover, &QTimer::timeout, &list, [bar, step, moves, mover] {
                    bar->setValue(*step % 2 ? bar->value() + bar->singleStep()
                                            : static_cast<int>((*step * 7919LL) % 60 * bar->maximum() / 59));
                    if (++*step == moves)
                        mover->deleteLater();
                });
                mover->start(16);
            },
            [step, moves] { return *step >= moves; }};
}

void measureLinks(Run& run, MainWindow& window, const fs::path& ids,
                  const std::vector<ui::Message>& messages) {
    auto& links = *child<LinksPanel>(window);
    child<QRadioButton>(window, "单选框2")->setChecked(true);
    run.measure(openingFileDialog(links));

    const QObject scope; // the connections below end with this function's locals
    bool imported = false;
    QObject::connect(&links, &LinksPanel::importFinished, &scope, [&] { imported = true; });
    auto* list = child<QAbstractItemView>(window, "超级列表框1");
    run.measure({"import of 1,000,000 IDs: rows arriving in the list", [&] { links.importFile(ids); },
                 [&] { return imported && list->model()->rowCount() == kRows; }});
    run.measure(scrolling(*list, 60));

    bool exported = false;
    QObject::connect(&links, &LinksPanel::exportFinished, &scope, [&] { exported = true; });
    run.measure({"export of 1,000,000 rows", [&] { links.exportLinks(); }, [&] { return exported; }});
    if (messages.empty() || !messages.back().text.startsWith(QStringLiteral("导出成功")))
        failProbe("the export did not succeed");
}

void measureChannelQr(Run& run, MainWindow& window) {
    run.showPage(5);
    auto& codes = *child<ChannelQrPanel>(window);
    const QObject scope; // the connections below end with this function's locals
    bool generated = false;
    int saves = 0;
    QObject::connect(&codes, &ChannelQrPanel::generationFinished, &scope, [&] { generated = true; });
    QObject::connect(&codes, &ChannelQrPanel::saveFinished, &scope, [&] {
        if (++saves < 20)
            QTimer::singleShot(0, &codes, [&] { child<QAbstractButton>(window, "按钮20")->click(); });
    });
    child<QLineEdit>(window, "编辑框41")->setText(QStringLiteral("612345678901"));
    run.measure({"channel-QR: generating the ten codes",
                 [&] { child<QAbstractButton>(window, "按钮19")->click(); }, [&] { return generated; }});
    run.measure({"channel-QR: 20 saves", [&] { child<QAbstractButton>(window, "按钮20")->click(); },
                 [&] { return saves >= 20; }});
}

void measureTracking(Run& run, MainWindow& window, LocalAnswerServer& server,
                     const std::vector<ui::Message>& messages) {
    run.showPage(1);
    child<QRadioButton>(window, "单选框7")->setChecked(true);
    child<QLineEdit>(window, "编辑框1")->setText(QStringLiteral("YT2200000000000"));
    auto* result = child<QPlainTextEdit>(window, "编辑框2");
    const auto tracking = [&](const std::string& jobName, std::string body, std::size_t piece,
                              std::chrono::milliseconds pause) {
        server.answerWith(std::move(body), piece, pause);
        const std::size_t messagesBefore = messages.size();
        run.measure({jobName,
                     [&] {
                         result->clear();
                         child<QAbstractButton>(window, "按钮1")->click();
                     },
                     [&] { return !result->document()->isEmpty() || messages.size() > messagesBefore; }});
    };
    tracking("tracking: 1 MB of events at once", interface2Events(9000, 70), 1 << 20, 0ms);
    tracking("tracking: 1 MB of events dripped (16 KB every 10 ms)", interface2Events(9000, 70), 16 << 10,
             10ms);
    tracking("tracking: one event of 1 MB", interface2Events(1, 1 << 20), 1 << 20, 0ms);
}

} // namespace

int runStallJobs(const fs::path& fixture, LocalAnswerServer& server) {
    int argc = 1;
    char name[] = "ui_stall_probe";
    char* argv[] = {name, nullptr};
    // Started as the program starts its windows: its settings, Qt's Chinese texts, its skin.
    QCoreApplication::setApplicationName(QStringLiteral("varrow-toolbox"));
    loadServiceSettings();
    ProbeApplication application(argc, argv);
    installChineseTexts(application);
    applySkin(application);
    qr::initModule();
    std::vector<ui::Message> messages;
    ui::setMessageHandler([&](const ui::Message& message) { messages.push_back(message); });

    MainWindow window;
    showFramed(window);
    runFor(1s);
    clockid_t uiThreadClock{};
    if (::pthread_getcpuclockid(::pthread_self(), &uiThreadClock) != 0)
        failProbe("no CPU-time clock for the UI thread");
    auto pinger =
        WindowPinger::start(static_cast<unsigned long>(window.winId()), uiThreadClock, kPingInterval);
    if (!pinger)
        failProbe(pinger.error());
    Run run(application, window, **pinger);

    measurePageSwitches(run, window);
    measureLinks(run, window, fixture / "ids.txt", messages);
    measureChannelQr(run, window);
    measureTracking(run, window, server, messages);
    return 0;
}
