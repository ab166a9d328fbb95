// The decoration tab driving Debian's real Chromium on a virtual display, on a desktop with a window
// manager and on a bare one. The page reports every key and mouse event it receives to the test's
// loopback server, one request after the other, so the server sees them in the order the page did; its
// text field reports what was typed into it the same way.
#include "fake_target_window.h"
#include "message_recorder.h"
#include "mock_http_server.h"
#include "panel_test_support.h"
#include "real_desktop.h"
#include "tools/decoration/target_window.h"
#include "tools/decoration/ui/decoration_panel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// gtest first: the X headers define None and Bool as macros.
#include <gtest/gtest.h>

#include "platform/x11_display.h"
#include "x11_probe.h"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>旺铺-商品装修 - Google Chrome</title>
<style>html, body { margin: 0; height: 100%; background: #f4f4f4; }
textarea { box-sizing: border-box; width: 100%; height: 100%; border: 0; background: transparent; }</style></head>
<body><textarea></textarea><script>
let queue = Promise.resolve();
// A POST on a kept-alive connection the server has just closed fails at once, and the browser does not
// repeat it: each report gets a few tries, so that none is lost after a pause.
function send(path, text) {
  const post = tries => fetch(path, {method: 'POST', body: text}).catch(() => tries > 1 && post(tries - 1));
  queue = queue.then(() => post(5));
}
const record = text => send('/event', text);
// The text field, as a product title's: what was typed into it, piece by piece.
const field = document.querySelector('textarea');
field.addEventListener('input', e => send('/typed', e.data));
field.addEventListener('focus', () => send('/focus', 'field'));
for (const type of ['keydown', 'keyup'])
  addEventListener(type, e => record(type + ' ' + e.key + ' ' + e.code), true);
for (const type of ['mousedown', 'mouseup', 'click'])
  addEventListener(type, e => record(type + ' ' + e.button + ' ' + e.screenX + ',' + e.screenY), true);
addEventListener('load', () => record('loaded'));
</script></body></html>)";

enum class Desktop { WithWindowManager, Bare };

std::string clickEvents(int x, int y) {
    return "mousedown 0 " + std::to_string(x) + "," + std::to_string(y) + "|mouseup 0 " + std::to_string(x) +
           "," + std::to_string(y) + "|click 0 " + std::to_string(x) + "," + std::to_string(y);
}

std::vector<std::string> split(const std::string& joined) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= joined.size();) {
        const std::size_t end = std::min(joined.find('|', start), joined.size());
        parts.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

class DecorationChromiumTest : public testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        m_display = platform::x11::openDisplay();
        ASSERT_NE(m_display, nullptr) << "run under xvfb-run";
        ASSERT_TRUE(m_server.isListening());
        m_server.on("/page.html",
                    testsupport::MockResponse{.body = kPage, .contentType = "text/html; charset=utf-8"});
        m_server.on("/event", testsupport::MockResponse{.body = "ok"});
        m_server.on("/typed", testsupport::MockResponse{.body = "ok"});
        m_server.on("/focus", testsupport::MockResponse{.body = "ok"});

        if (GetParam() == Desktop::WithWindowManager) {
            auto windowManager = WindowManager::start();
            ASSERT_TRUE(windowManager.has_value()) << windowManager.error();
            m_windowManager = std::move(*windowManager);
        }
        if (const std::string failure = startBrowser(); !failure.empty()) {
            // CI's machine has the browser (scripts/test installs it): there a missing one is a failure.
            if (inContinuousIntegration())
                GTEST_FAIL() << "chromium cannot start here: " << failure;
            GTEST_SKIP() << "chromium cannot start here: " << failure;
        }
        ASSERT_FALSE(events().empty()) << "the page did not load; chromium said:\n" << m_browser->logTail();
        ASSERT_EQ(events().front(), "loaded");

        auto input = platform::openWindowInput();
        ASSERT_TRUE(input.has_value());
        m_input = std::move(*input);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (m_window = decoration::findTargetWindow(*m_input)) != 0; }, 10000))
            << "the browser window is there, but the decoration tool does not find it";

        m_box.setObjectName(QStringLiteral("分组框11"));
        m_box.setGeometry(9, 31, 475, 310);
        m_panel = new DecorationPanel(&m_box);
    }

    void TearDown() override {
        if (m_display)
            XCloseDisplay(m_display);
    }

    static bool inContinuousIntegration() {
        const char* ci = std::getenv("CI");
        return ci != nullptr && std::string_view(ci) == "true";
    }

    // Starts the browser and waits until its page has loaded; says why when it cannot start here.
    std::string startBrowser() {
        auto browser = ChromiumBrowser::start({.url = m_server.url("/page.html")});
        if (!browser)
            return browser.error();
        m_browser = std::move(*browser);
        // It has started once its page reports; one that ends before cannot start on this machine.
        if (!QTest::qWaitFor([&] { return !events().empty() || !m_browser->running(); }, 90000))
            return {}; // still starting: SetUp says the page did not load
        if (!m_browser->running())
            return "it ended, saying:\n" + m_browser->logTail();
        return {};
    }

    // What the page reported at `path`, in order.
    std::vector<std::string> reports(const std::string& path) const {
        std::vector<std::string> bodies;
        for (const testsupport::RecordedRequest& request : m_server.requests())
            if (request.path == path)
                bodies.push_back(request.body);
        return bodies;
    }

    std::vector<std::string> events() const { return reports("/event"); }

    std::vector<std::string> eventsSince(std::size_t start) const {
        const std::vector<std::string> all = events();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(start, all.size())), all.end()};
    }

    bool waitForEvent(const std::string& event, std::size_t start) {
        return QTest::qWaitFor([&] { return std::ranges::count(eventsSince(start), event) > 0; }, 30000);
    }

    // Types z into the page once the run is over: when it has arrived, everything sent before it has.
    void typeMarker() {
        ASSERT_NE(m_input->activate(m_window), platform::Activation::Failed);
        m_input->postKey(m_window, 0x5A, platform::KeyKind::Press, false);
    }

    void setSettings(int actionDelay, int generationDelay, int pages) {
        find<QLineEdit>("编辑框21")->setText(QString::number(actionDelay));
        find<QLineEdit>("编辑框22")->setText(QString::number(generationDelay));
        find<QLineEdit>("编辑框29")->setText(QString::number(pages));
    }

    template <class T> T* find(const char* name) { return m_box.findChild<T*>(QString::fromUtf8(name)); }

    QString status() { return find<QLabel>("标签41")->text(); }

    std::pair<int, int> screenOrigin(Window window) {
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return {x, y};
    }

    std::pair<int, int> cursor() { return cursorPosition(m_display); }

    Window focus() { return inputFocus(m_display); }

    // The user's own keyboard, as the X server sees it.
    void typeKey(KeySym keysym) {
        const KeyCode key = XKeysymToKeycode(m_display, keysym);
        XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
        XSync(m_display, False);
    }

    Display* m_display = nullptr;
    testsupport::MockHttpServer m_server;
    std::unique_ptr<WindowManager> m_windowManager;
    std::unique_ptr<ChromiumBrowser> m_browser;
    std::unique_ptr<platform::WindowInput> m_input;
    platform::WindowId m_window = 0;
    ScopedRunDirectory m_runDirectory;
    MessageRecorder m_messages;
    QGroupBox m_box;
    DecorationPanel* m_panel = nullptr;
};

TEST_P(DecorationChromiumTest, TwoPagesReachThePageEventByEventAndTheFocusComesBack) {
    // The user was working in another window when they pressed start.
    FakeTargetWindow editor(FakeTargetWindow::Options{.title = "记事本",
                                                      .instance = "gedit",
                                                      .windowClass = "Gedit",
                                                      .x = 960,
                                                      .y = 760,
                                                      .width = 300,
                                                      .height = 200});
    ASSERT_NE(m_input->activate(editor.id()), platform::Activation::Failed);

    const auto [windowX, windowY] = screenOrigin(m_window);
    const int screenX = windowX + 500;
    const int screenY = windowY + 400;
    m_runDirectory.writeSteps("press Numpad3\nchar ab12\nclick 300 300\nscreenclick " +
                              std::to_string(screenX) + " " + std::to_string(screenY) + "\n");
    setSettings(50, 1, 2);
    const std::size_t start = events().size();
    find<QPushButton>("按钮10")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_panel->isRunning(); }, 60000));
    EXPECT_EQ(status(), QStringLiteral("已完成 2 页"));
    EXPECT_TRUE(m_messages.empty());

    EXPECT_TRUE(QTest::qWaitFor([&] { return focus() == editor.id(); }, 10000))
        << "the focus goes back to the user's window";
    ASSERT_TRUE(editor.settle()); // whatever the run sent the user's window has arrived by now
    EXPECT_TRUE(editor.keys().empty()) << "no key of the run went to the user's window";
    EXPECT_EQ(cursor(), std::make_pair(screenX, screenY)) << "a click on the screen leaves the cursor there";

    typeMarker();
    ASSERT_TRUE(waitForEvent("keyup z KeyZ", start))
        << "events so far: " << testing::PrintToString(eventsSince(start));
    const std::string onePage =
        "keydown 3 Numpad3|keyup 3 Numpad3|keydown a KeyA|keyup a KeyA|keydown b KeyB|"
        "keyup b KeyB|keydown 1 Digit1|keyup 1 Digit1|keydown 2 Digit2|keyup 2 Digit2|" +
        clickEvents(windowX + 300, windowY + 300) + "|" + clickEvents(screenX, screenY);
    EXPECT_EQ(eventsSince(start), split(onePage + "|" + onePage + "|keydown z KeyZ|keyup z KeyZ"));
}

TEST_P(DecorationChromiumTest, F7StartsAndF8StopsBetweenTwoActions) {
    m_runDirectory.writeSteps("char a\ngenerate\nchar b\n");
    setSettings(50, 60000, 3);
    m_panel->activateHotkeys();
    ASSERT_EQ(status(), QStringLiteral("F7 开始，F8 结束"));

    const std::size_t start = events().size();
    typeKey(XK_F7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->isRunning(); }, 10000)) << "F7 starts the run";
    ASSERT_TRUE(waitForEvent("keyup a KeyA", start));
    typeKey(XK_F8); // during the generation delay, between the two keys
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_panel->isRunning(); }, 10000)) << "F8 stops it";
    EXPECT_EQ(status(), QStringLiteral("已停止，完成 0 页"));

    typeMarker();
    ASSERT_TRUE(waitForEvent("keyup z KeyZ", start));
    EXPECT_EQ(eventsSince(start), split("keydown a KeyA|keyup a KeyA|keydown z KeyZ|keyup z KeyZ"))
        << "nothing after the stop, and F7 and F8 went to the program, not to the page";
    m_panel->releaseHotkeys();
}

TEST_P(DecorationChromiumTest, ChineseFullWidthPunctuationAndEmojiArriveAsTyped) {
    // The user has the browser in front with the title field focused when they press start. (A click
    // just after the browser is brought to the front may be lost on a busy machine: it is repeated.)
    ASSERT_NE(m_input->activate(m_window), platform::Activation::Failed);
    auto nextClick = std::chrono::steady_clock::now();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (reports("/focus").empty() && std::chrono::steady_clock::now() >= nextClick) {
                m_input->clickInWindow(m_window, 300, 300, static_cast<int>(platform::ClickKind::Left));
                nextClick = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            }
            return !reports("/focus").empty();
        },
        30000))
        << "the text field never had the focus";
    // No key of the keyboard types any of these: each goes through a key borrowed for it.
    m_runDirectory.writeSteps("char 你好，世界！\nchar 款7😀\n");
    setSettings(50, 1, 1);
    find<QPushButton>("按钮10")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_panel->isRunning(); }, 60000));
    EXPECT_EQ(status(), QStringLiteral("已完成 1 页"));
    EXPECT_TRUE(m_messages.empty());

    typeMarker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::count(reports("/typed"), "z") > 0; }, 30000))
        << "typed so far: " << testing::PrintToString(reports("/typed"))
        << "\nkey events: " << testing::PrintToString(events());
    EXPECT_EQ(reports("/typed"), split("你|好|，|世|界|！|款|7|😀|z"))
        << "key events: " << testing::PrintToString(events());
}

// Only a window manager can minimise a window, and bring it back.
class DecorationChromiumMinimisedTest : public DecorationChromiumTest {};

TEST_P(DecorationChromiumMinimisedTest, AMinimisedBrowserIsBroughtBackForTheRun) {
    XIconifyWindow(m_display, m_window, DefaultScreen(m_display));
    XSync(m_display, False);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(m_display, m_window, &attributes) &&
                   attributes.map_state != IsViewable;
        },
        10000))
        << "minimised";

    m_runDirectory.writeSteps("char ok\n");
    setSettings(500, 1, 1); // the program's own action delay, which the browser gets to show itself again
    const std::size_t start = events().size();
    find<QPushButton>("按钮10")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_panel->isRunning(); }, 60000));
    EXPECT_EQ(status(), QStringLiteral("已完成 1 页"));
    EXPECT_TRUE(m_messages.empty());
    ASSERT_TRUE(waitForEvent("keyup k KeyK", start));
    EXPECT_EQ(eventsSince(start), split("keydown o KeyO|keyup o KeyO|keydown k KeyK|keyup k KeyK"));
}

INSTANTIATE_TEST_SUITE_P(Desktop, DecorationChromiumMinimisedTest,
                         testing::Values(Desktop::WithWindowManager),
                         [](const testing::TestParamInfo<Desktop>&) {
                             return std::string("WithWindowManager");
                         });

// The window manager first: the bare desktop then also meets the root properties it leaves behind.
INSTANTIATE_TEST_SUITE_P(Desktops, DecorationChromiumTest,
                         testing::Values(Desktop::WithWindowManager, Desktop::Bare),
                         [](const testing::TestParamInfo<Desktop>& info) {
                             return info.param == Desktop::WithWindowManager
                                        ? std::string("WithWindowManager")
                                        : std::string("Bare");
                         });

} // namespace
