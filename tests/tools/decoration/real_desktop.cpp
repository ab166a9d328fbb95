#include "real_desktop.h"

#include "platform/x11_display.h"
#include "platform/x11_window_manager_probe.h"

#include <X11/Xlib.h>

#include <unistd.h>

std::expected<std::unique_ptr<ProgramWithOwnHome>, std::string> ProgramWithOwnHome::start(
    const std::string& name, const std::vector<std::string>& candidates,
    const std::function<std::vector<std::string>(const std::filesystem::path&)>& arguments,
    std::vector<std::string> environment) {
    const auto program = findProgram(candidates);
    if (!program)
        return std::unexpected(name + " is not installed (scripts/test installs it)");
    std::unique_ptr<ProgramWithOwnHome> started(new ProgramWithOwnHome);
    const std::filesystem::path& home = started->m_home.path();
    if (home.empty())
        return std::unexpected("cannot make a temporary folder for " + name);
    environment.push_back("HOME=" + home.string());
    auto process = ChildProcess::start(*program, arguments(home), environment, started->logFile());
    if (!process)
        return std::unexpected(process.error());
    started->m_process.emplace(std::move(*process));
    return started;
}

std::expected<std::unique_ptr<ChromiumBrowser>, std::string> ChromiumBrowser::start(const Options& options) {
    const auto browserArguments = [&](const std::filesystem::path& profile) {
        std::vector<std::string> arguments{
            "--user-data-dir=" + profile.string(),
            "--no-first-run",
            "--no-default-browser-check",
            // Nothing but the test's loopback server: no background traffic, no look-up of any other name.
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-default-apps",
            "--disable-extensions",
            "--disable-quic",
            "--disable-domain-reliability",
            "--disable-client-side-phishing-detection",
            "--disable-breakpad",
            "--no-pings",
            "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
            "--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication",
            "--password-store=basic",
            "--disable-gpu",
            "--disable-dev-shm-usage",
            // Keeps the warning bar about --no-sandbox from pushing the page down while the test clicks.
            "--test-type",
            "--window-position=" + std::to_string(options.x) + "," + std::to_string(options.y),
            "--window-size=" + std::to_string(options.width) + "," + std::to_string(options.height),
        };
        if (::geteuid() == 0)
            arguments.push_back("--no-sandbox"); // Chromium refuses to run as root with its sandbox
        arguments.push_back(options.url);
        return arguments;
    };
    // Debian's binary itself rather than its launcher script, which switches on extensions from the
    // network; the launcher's desktop name keeps the window class the one users see ("Chromium"). Its
    // home is the profile too, so nothing of it (a certificate store, a cache) lands in the user's.
    auto program =
        ProgramWithOwnHome::start("chromium", {"/usr/lib/chromium/chromium", "chromium", "chromium-browser"},
                                  browserArguments, {"CHROME_DESKTOP=chromium.desktop"});
    if (!program)
        return std::unexpected(program.error());
    return std::unique_ptr<ChromiumBrowser>(new ChromiumBrowser(std::move(*program)));
}

std::expected<std::unique_ptr<WindowManager>, std::string>
WindowManager::start(std::chrono::milliseconds timeout) {
    auto program = ProgramWithOwnHome::start("openbox", {"openbox"}, [](const std::filesystem::path&) {
        return std::vector<std::string>{"--sm-disable"};
    });
    if (!program)
        return std::unexpected(program.error());
    std::unique_ptr<WindowManager> manager(new WindowManager(std::move(*program)));
    Display* display = platform::x11::openDisplay();
    if (display == nullptr)
        return std::unexpected("no X display");
    // Its check window on the root comes before it handles new windows; only a framed window shows it does.
    const bool runs = platform::x11::waitUntilWindowManagerFramesWindows(
        display, std::chrono::steady_clock::now() + timeout, [&] { return manager->m_program->running(); });
    XCloseDisplay(display);
    if (!runs)
        return std::unexpected("openbox did not frame a new window:\n" + manager->m_program->logTail());
    return manager;
}
