#include "real_desktop.h"

#include "platform/x11_display.h"
#include "platform/x11_error_trap.h"
#include "platform/x11_window_properties.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

std::expected<std::filesystem::path, std::string> temporaryDirectory(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected("cannot make a temporary directory");
    return std::filesystem::path(pattern);
}

bool windowManagerRuns(Display* display) {
    // A check window left behind by an earlier window manager is gone: reading it must not end the test.
    platform::x11::ErrorTrap trap(display);
    return platform::x11::runningWindowManagerCheck(display) != None;
}

} // namespace

std::expected<std::unique_ptr<ChromiumBrowser>, std::string> ChromiumBrowser::start(const Options& options) {
    // Debian's binary itself rather than its launcher script, which switches on extensions from the
    // network; the launcher's desktop name keeps the window class the one users see ("Chromium").
    const auto program = findProgram({"/usr/lib/chromium/chromium", "chromium", "chromium-browser"});
    if (!program)
        return std::unexpected("chromium is not installed (scripts/test installs Debian's chromium)");
    auto profile = temporaryDirectory("varrow-chromium-");
    if (!profile)
        return std::unexpected(profile.error());
    std::vector<std::string> arguments{
        "--user-data-dir=" + profile->string(),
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
    // Its home is the profile too, so nothing of it (a certificate store, a cache) lands in the user's.
    auto process = ChildProcess::start(*program, arguments,
                                       {"CHROME_DESKTOP=chromium.desktop", "HOME=" + profile->string()},
                                       *profile / "chromium.log");
    if (!process) {
        std::filesystem::remove_all(*profile);
        return std::unexpected(process.error());
    }
    return std::unique_ptr<ChromiumBrowser>(new ChromiumBrowser(*profile, std::move(*process)));
}

ChromiumBrowser::~ChromiumBrowser() {
    m_process.stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_profile, ignored);
}

std::expected<std::unique_ptr<WindowManager>, std::string>
WindowManager::start(std::chrono::milliseconds timeout) {
    const auto program = findProgram({"openbox"});
    if (!program)
        return std::unexpected("openbox is not installed (scripts/test installs it)");
    auto directory = temporaryDirectory("varrow-openbox-");
    if (!directory)
        return std::unexpected(directory.error());
    auto process = ChildProcess::start(*program, {"--sm-disable"}, {"HOME=" + directory->string()},
                                       *directory / "openbox.log");
    if (!process) {
        std::filesystem::remove_all(*directory);
        return std::unexpected(process.error());
    }
    std::unique_ptr<WindowManager> manager(new WindowManager(*directory, std::move(*process)));
    Display* display = platform::x11::openDisplay();
    if (display == nullptr)
        return std::unexpected("no X display");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool runs = false;
    while (!(runs = windowManagerRuns(display)) && manager->m_process.running() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(display);
    if (!runs)
        return std::unexpected("openbox did not take over the display:\n" +
                               lastLines(manager->m_directory / "openbox.log"));
    return manager;
}

WindowManager::~WindowManager() {
    m_process.stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}
