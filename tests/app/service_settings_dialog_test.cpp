// The 服务设置 window on a 1024 x 768 screen: sources, checks as typed, saving beside the user's own
// lines, tests against local servers, masked tokens, and the ways it is opened.
#include "app/shell/floating_window.h"
#include "app/shell/service_settings_dialog.h"
#include "environment_guard.h"
#include "message_recorder.h"
#include "mock_http_server.h"
#include "net/service_messages.h"
#include "net/settings_store.h"
#include "settings_file_guard.h"
#include "temporary_directory.h"
#include "ui/setting_message.h"
#include "ui/widgets.h"
#include "wait_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using net::Endpoint;
using testsupport::MockHttpServer;
using testsupport::MockResponse;

// The endpoint's environment variable name is also the objectName of its line edit and, after a
// prefix, of its source and problem labels, so the helpers below find every widget through this
// string.
QString variableOf(Endpoint which) {
    return QString::fromUtf8(net::environmentVariable(which));
}

// Each case gets a fresh temporary home for the settings file, blanked environment variables, a
// message recorder and at most one dialog. Members are destroyed in reverse order, so the dialog
// goes first and the home directory last.
class ServiceSettingsDialogTest : public testing::Test {
protected:
    ServiceSettingsDialogTest() {
        // Whatever the machine's environment sets, each case starts from none of it.
        for (const Endpoint which : net::allEndpoints())
            m_environment.push_back(std::make_unique<EnvironmentGuard>(
                std::string(net::environmentVariable(which)), std::nullopt));
    }

    // The u8 literal hands fs::path the non-ASCII file name as UTF-8, inside a varrow-toolbox
    // folder in the temporary home.
    fs::path settingsFile() const { return m_home.path() / "varrow-toolbox" / fs::path(u8"服务设置.ini"); }
    void writeSettings(const std::string& text) const {
        // A fresh home has no varrow-toolbox folder, so it is made first. Binary mode keeps every
        // "\r\n" byte as written, which the saving test compares exactly.
        fs::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }
    std::string settingsText() const { return TemporaryDirectory::read(settingsFile()); }
    // The guard is kept in m_environment, so the value stays set until the fixture is destroyed.
    void setEnvironment(Endpoint which, const std::string& value) {
        m_environment.push_back(
            std::make_unique<EnvironmentGuard>(std::string(net::environmentVariable(which)), value));
    }

    // Each call builds a new dialog from the file as it is now. Assigning to m_dialog destroys the
    // earlier one, so every helper looks at the latest.
    ServiceSettingsDialog& open() {
        m_dialog = std::make_unique<ServiceSettingsDialog>(settingsFile());
        m_dialog->show();
        return *m_dialog;
    }
    // EXPECT_NE records a missing widget by name but lets the test go on and returns null. Callers
    // that dereference the result at once would then crash.
    template <class Widget> Widget* child(const QString& name) const {
        auto* widget = m_dialog->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QLineEdit* edit(Endpoint which) const { return child<QLineEdit>(variableOf(which)); }
    QLabel* source(Endpoint which) const {
        return child<QLabel>(QStringLiteral("来源：") + variableOf(which));
    }
    QLabel* problem(Endpoint which) const {
        return child<QLabel>(QStringLiteral("问题：") + variableOf(which));
    }
    // An empty name matches any objectName, so this finds the dialog's button box whatever it is
    // called.
    QPushButton* saveButton() const { return child<QDialogButtonBox>({})->button(QDialogButtonBox::Save); }
    QPushButton* checkButton(net::Service service) const {
        return child<QPushButton>(QStringLiteral("测试：") +
                                  QString::fromStdString(net::serviceName(service)));
    }
    QLabel* checkResult(net::Service service) const {
        return child<QLabel>(QStringLiteral("测试结果：") +
                             QString::fromStdString(net::serviceName(service)));
    }
    // Types as a user does, into a box emptied first (what a keyboard map lacks comes as an input method
    // gives it, all at once).
    void type(Endpoint which, const QString& text) const {
        // Cleared first, so the typed text replaces the value instead of being appended to it.
        edit(which)->clear();
        const bool ascii = std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
        if (ascii)
            QTest::keyClicks(edit(which), text);
        else
            edit(which)->insert(text);
    }
    // Polls the service's result label until its text contains part, 20 s by default. It returns
    // false on timeout, so callers can print the label's text.
    bool waitForResult(net::Service service, const QString& part, int milliseconds = 20000) const {
        return QTest::qWaitFor([&] { return checkResult(service)->text().contains(part); }, milliseconds);
    }

    TemporaryDirectory m_home;
    std::vector<std::unique_ptr<EnvironmentGuard>> m_environment;
    SettingsFileGuard m_installed{{}};
    // Collects the messages raised during a case, so tests can read their text and call their
    // action.
    MessageRecorder m_messages;
    std::unique_ptr<ServiceSettingsDialog> m_dialog;
};

// The file sets the AI and tracking API hosts, and the environment sets the tracking API host as
// well. So the AI host reads from the file, the tracking API host shows the environment's value,
// read-only, and the tracking site host, set in neither, is empty with the built-in value as its
// placeholder.
TEST_F(ServiceSettingsDialogTest, EachValueShowsWhereItComesFromAndTheEnvironmentOverridesTheFile) {
    writeSettings("; 我的设置\n"
                  "VARROW_AI_SERVICE_HOST=https://ai.file.test\n"
                  "VARROW_TRACKING_API_HOST=wl.file.test\n");
    setEnvironment(Endpoint::TrackingApiHost, "http://127.0.0.1:9");
    open();

    // Every host and token is there.
    for (const Endpoint which : net::allEndpoints())
        EXPECT_NE(m_dialog->findChild<QLineEdit*>(variableOf(which)), nullptr)
            << variableOf(which).toStdString();

    EXPECT_EQ(edit(Endpoint::AiServiceHost)->text(), QStringLiteral("https://ai.file.test"));
    EXPECT_EQ(source(Endpoint::AiServiceHost)->text(), QStringLiteral("设置文件"));

    EXPECT_EQ(edit(Endpoint::TrackingApiHost)->text(), QStringLiteral("http://127.0.0.1:9"));
    EXPECT_TRUE(edit(Endpoint::TrackingApiHost)->isReadOnly()) << "the environment is mended where it is set";
    EXPECT_EQ(source(Endpoint::TrackingApiHost)->text(), QStringLiteral("环境变量（优先）"));

    EXPECT_EQ(edit(Endpoint::TrackingSiteHost)->text(), QString());
    EXPECT_TRUE(edit(Endpoint::TrackingSiteHost)
                    ->placeholderText()
                    .contains(QString::fromUtf8(net::builtInValue(Endpoint::TrackingSiteHost))));
    EXPECT_EQ(source(Endpoint::TrackingSiteHost)->text(), QStringLiteral("内置"));

    const QString note = child<QLabel>(QStringLiteral("文件说明"))->text();
    EXPECT_TRUE(note.contains(ui::fromPath(settingsFile()))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("环境变量为准"))) << note.toStdString();

    // What is typed and not yet saved says so.
    type(Endpoint::AiServiceHost, QStringLiteral("ai.typed.test"));
    EXPECT_EQ(source(Endpoint::AiServiceHost)->text(), QStringLiteral("设置文件（未保存）"));
    // An emptied box means the built-in value, so the source changes to built-in, still marked
    // unsaved.
    edit(Endpoint::AiServiceHost)->clear();
    EXPECT_EQ(source(Endpoint::AiServiceHost)->text(), QStringLiteral("内置（未保存）"));
    type(Endpoint::TrackingSiteHost, QStringLiteral("kd.test"));
    EXPECT_EQ(source(Endpoint::TrackingSiteHost)->text(), QStringLiteral("设置文件（未保存）"));
}

// Each typed value is judged on its own. A malformed one shows the problem label with the expected
// form for its endpoint kind, and disables Save and, where one exists, its service's check button.
TEST_F(ServiceSettingsDialogTest, EachValueIsCheckedAsItIsTyped) {
    open();
    struct Case {
        Endpoint which;
        const char* typed;
        bool wellFormed;
    };
    const Case cases[] = {
        {Endpoint::AiServiceHost, "https://ai.example.test:8443", true},
        {Endpoint::AiServiceHost, "  ai.example.test  ", true}, // blanks around it are not kept
        {Endpoint::AiServiceHost, "ftp://ai.example.test", false},
        {Endpoint::AiServiceHost, "ai example", false},
        {Endpoint::TrackingApiHost, "127.0.0.1:99999", false},
        {Endpoint::TaobaoItemHost, "item.example.test:8080", true},
        {Endpoint::TaobaoItemHost, "https://item.example.test", false}, // links get the scheme themselves
        {Endpoint::AiAccessToken, "abc.DEF-123_~", true},
        {Endpoint::AiAccessToken, "abc;def", false},
        {Endpoint::AiAccessToken, "令牌", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.which, QString::fromUtf8(c.typed));
        EXPECT_EQ(problem(c.which)->isVisible(), !c.wellFormed);
        if (!c.wellFormed) {
            EXPECT_TRUE(problem(c.which)->text().contains(
                QString::fromUtf8(net::expectedForm(net::endpointKind(c.which)))))
                << problem(c.which)->text().toStdString();
        }
        EXPECT_EQ(saveButton()->isEnabled(), c.wellFormed);
        // Endpoints that no service uses have no check button, so this part is skipped for them.
        if (const auto service = net::serviceUsing(c.which)) {
            EXPECT_EQ(checkButton(*service)->isEnabled(), c.wellFormed);
        }
        edit(c.which)->clear(); // an empty box is the built-in value, which is always well-formed
        EXPECT_FALSE(problem(c.which)->isVisible());
        EXPECT_TRUE(saveButton()->isEnabled());
    }
}

TEST_F(ServiceSettingsDialogTest, SavingChangesOnlyTheEditedValuesAndTakesEffectAtOnce) {
    writeSettings("; 我的设置，请勿删除\r\n"
                  "VARROW_TRACKING_SITE_HOST=kd.old.test\r\n"
                  "MY_OWN_NOTE=留着\r\n"
                  "VARROW_TRACKING_API_HOST=wl.file.test\r\n"
                  "\r\n"
                  "[其他程序]\r\n"
                  "VARROW_AI_SERVICE_HOST=not.ours.test\r\n");
    setEnvironment(Endpoint::TrackingApiHost, "http://127.0.0.1:9");
    open();
    type(Endpoint::AiServiceHost, QStringLiteral(" http://127.0.0.1:8080 "));
    edit(Endpoint::TrackingSiteHost)->clear();
    m_dialog->findChild<QCheckBox*>(QStringLiteral("显示令牌"))->setChecked(true);
    type(Endpoint::AiAccessToken, QStringLiteral("new.token"));

    QTest::mouseClick(saveButton(), Qt::LeftButton);
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_messages.empty()) << m_messages.last().text.toStdString();
    // Traced: the cleared tracking site line is dropped, which means the built-in value. The
    // comment, MY_OWN_NOTE and the tracking API line stay where they were. The token and the
    // trimmed AI host are added at the end of the top section, before the blank line. The same key
    // under [其他程序] is left alone, and every line keeps "\r\n".
    EXPECT_EQ(settingsText(), "; 我的设置，请勿删除\r\n"
                              "MY_OWN_NOTE=留着\r\n"
                              "VARROW_TRACKING_API_HOST=wl.file.test\r\n"
                              "VARROW_AI_ACCESS_TOKEN=new.token\r\n"
                              "VARROW_AI_SERVICE_HOST=http://127.0.0.1:8080\r\n"
                              "\r\n"
                              "[其他程序]\r\n"
                              "VARROW_AI_SERVICE_HOST=not.ours.test\r\n");
    // In force without a restart.
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).value(), "http://127.0.0.1:8080");
    EXPECT_EQ(net::endpoint(Endpoint::AiAccessToken).value(), "new.token");
    EXPECT_EQ(net::endpoint(Endpoint::TrackingSiteHost).value(),
              net::builtInValue(Endpoint::TrackingSiteHost));

    // Reopened, it shows what was saved; saving nothing writes nothing.
    fs::remove(settingsFile());
    writeSettings("VARROW_AI_SERVICE_HOST=ai.test\n");
    open();
    EXPECT_EQ(edit(Endpoint::AiServiceHost)->text(), QStringLiteral("ai.test"));
    // The file is removed before accepting with nothing edited. It is not recreated, so an
    // unchanged dialog writes no file.
    fs::remove(settingsFile());
    m_dialog->accept();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(ServiceSettingsDialogTest, AFileThatCannotBeTrustedIsShownAndNeverReplaced) {
    const std::string written =
        "; 说明\nVARROW_AI_SERVICE_HOST ai.example.test\nVARROW_AI_ACCESS_TOKEN=mine\n";
    writeSettings(written);
    open();
    const QLabel* fault = child<QLabel>(QStringLiteral("文件问题"));
    ASSERT_NE(fault, nullptr);
    EXPECT_TRUE(fault->isVisible());
    EXPECT_TRUE(fault->text().contains(QStringLiteral("第 2 行"))) << fault->text().toStdString();
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_EQ(source(Endpoint::AiAccessToken)->text(), QStringLiteral("设置文件有误"));
    // What the window shows is what the program goes by: nothing from a file that cannot be trusted.
    EXPECT_EQ(net::endpoint(Endpoint::AiServiceHost).error().kind, net::EndpointError::Kind::FileMalformed);

    // Enter, or anything else that accepts, is refused as well, with the reason.
    type(Endpoint::AiServiceHost, QStringLiteral("ai.new.test"));
    // Calling accept() directly skips the disabled Save button, as Enter would. Exactly one
    // message must explain the refusal, and the file must stay byte for byte as written.
    m_dialog->accept();
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_TRUE(m_messages.last().text.contains(QStringLiteral("设置没有保存")))
        << m_messages.last().text.toStdString();
    EXPECT_TRUE(m_messages.last().text.contains(QStringLiteral("第 2 行")))
        << m_messages.last().text.toStdString();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(settingsText(), written);
}

TEST_F(ServiceSettingsDialogTest, TokensAreMaskedUntilTheUserAsksToSeeThem) {
    writeSettings("VARROW_AI_ACCESS_TOKEN=secret.access\n");
    setEnvironment(Endpoint::AiRefreshToken, "secret.refresh");
    open();
    // Scans every line edit's displayed and placeholder text and every label's text and tooltip.
    // displayText is masked in Password mode, so a token matches only where a box shows it in
    // clear.
    const auto shownAnywhere = [&](const QString& secret) {
        for (const QLineEdit* box : m_dialog->findChildren<QLineEdit*>())
            if (box->displayText().contains(secret) || box->placeholderText().contains(secret))
                return true;
        for (const QLabel* label : m_dialog->findChildren<QLabel*>())
            if (label->text().contains(secret) || label->toolTip().contains(secret))
                return true;
        return false;
    };
    // left(20) takes a prefix of at most 20 characters, or the whole token if it is shorter, so
    // even a partly shown built-in token is caught.
    const QString builtIn = QString::fromUtf8(net::builtInValue(Endpoint::AiAccessToken)).left(20);
    for (const QString& secret :
         {QStringLiteral("secret.access"), QStringLiteral("secret.refresh"), builtIn}) {
        EXPECT_FALSE(shownAnywhere(secret)) << secret.toStdString();
    }
    EXPECT_EQ(edit(Endpoint::AiAccessToken)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(Endpoint::AiRefreshToken)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(Endpoint::AiServiceHost)->echoMode(), QLineEdit::Normal);

    auto* show = m_dialog->findChild<QCheckBox*>(QStringLiteral("显示令牌"));
    ASSERT_NE(show, nullptr);
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_EQ(edit(Endpoint::AiAccessToken)->displayText(), QStringLiteral("secret.access"));
    EXPECT_EQ(edit(Endpoint::AiRefreshToken)->displayText(), QStringLiteral("secret.refresh"));
    // A second click hides the tokens again, which the scan below confirms.
    QTest::mouseClick(show, Qt::LeftButton);
    EXPECT_FALSE(shownAnywhere(QStringLiteral("secret.access")));
}

// The handler holds the request for up to 10 s, checking every 10 ms. While it waits, the label
// must still read as testing and qWaitFor's event loop must keep running, so the request cannot be
// on the window's thread. The cookie carries the typed access token and, since that box was left
// empty, the built-in refresh token.
TEST_F(ServiceSettingsDialogTest, ATestSendsOneRequestWithTheValuesShownOffTheWindowsThread) {
    MockHttpServer server;
    ASSERT_TRUE(server.isListening());
    std::atomic<bool> release{false};
    server.on("/api/create-completion", [&](const testsupport::RecordedRequest&) {
        // Held until the test has seen the window go on while the request waits.
        waitUntil(
            deadlineIn(10s), [&] { return release.load(); }, 10ms);
        return MockResponse{.body = "你好！"};
    });
    open();
    type(Endpoint::AiServiceHost, QString::fromStdString(server.baseUrl()));
    type(Endpoint::AiAccessToken, QStringLiteral("typed.access"));

    QTest::mouseClick(checkButton(net::Service::AiService), Qt::LeftButton);
    EXPECT_TRUE(checkResult(net::Service::AiService)->text().contains(QStringLiteral("正在测试")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    EXPECT_TRUE(checkResult(net::Service::AiService)->text().contains(QStringLiteral("正在测试")));
    release = true;
    ASSERT_TRUE(waitForResult(net::Service::AiService, QStringLiteral("回答正常（状态码 200）")))
        << checkResult(net::Service::AiService)->text().toStdString();
    ASSERT_EQ(server.requests().size(), 1u);
    const auto cookie = server.requests()[0].header("Cookie").value_or("");
    EXPECT_NE(cookie.find("typed.access"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find(std::string(net::builtInValue(Endpoint::AiRefreshToken))), std::string::npos)
        << cookie;
    EXPECT_FALSE(fs::exists(settingsFile())) << "a test saves nothing";

    // A service that accepts the request and answers at length has passed: its address and tokens work.
    server.on("/api/create-completion", MockResponse{.body = std::string((std::size_t{1} << 20) + 1, 'x'),
                                                     .contentType = "application/octet-stream"});
    QTest::mouseClick(checkButton(net::Service::AiService), Qt::LeftButton);
    EXPECT_TRUE(waitForResult(net::Service::AiService, QStringLiteral("已开始回答（状态码 200）")))
        << checkResult(net::Service::AiService)->text().toStdString();
}

TEST_F(ServiceSettingsDialogTest, ATestSaysWhatWentWrongInTheUsersWords) {
    MockHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.on("/wqwlapi/kd100.php", MockResponse{.status = 401, .body = "no"});
    server.on("/", MockResponse{.delay = 30s});
    std::uint16_t closedPort = 0;
    {
        // A server started and destroyed at once leaves its port with nothing listening, so a
        // request there is unreachable.
        MockHttpServer gone;
        closedPort = static_cast<std::uint16_t>(gone.port());
    }
    open();
    // With a 500 ms deadline, the 30 s delay on "/" ends in TimedOut well under the 15 s bound
    // checked below.
    m_dialog->setCheckDeadline(500ms);
    struct Case {
        net::Service service;
        Endpoint which;
        std::string host;
        net::ServiceError failure;
    };
    const Case cases[] = {
        {net::Service::TrackingApi,
         Endpoint::TrackingApiHost,
         server.baseUrl(),
         {net::WebFailure::None, 401}},
        {net::Service::TrackingSite,
         Endpoint::TrackingSiteHost,
         "http://127.0.0.1:" + std::to_string(closedPort),
         {net::WebFailure::Unreachable, 0}},
        // A server that never answers is given up at the deadline, not waited for.
        {net::Service::NetworkTime,
         Endpoint::NetworkTimeHost,
         server.baseUrl(),
         {net::WebFailure::TimedOut, 0}},
    };
    for (const Case& c : cases) {
        const QString expected =
            QString::fromStdString(net::serviceErrorText(net::serviceName(c.service), c.failure));
        SCOPED_TRACE(expected.toStdString());
        type(c.which, QString::fromStdString(c.host));
        const auto started = std::chrono::steady_clock::now();
        QTest::mouseClick(checkButton(c.service), Qt::LeftButton);
        EXPECT_TRUE(waitForResult(c.service, expected)) << checkResult(c.service)->text().toStdString();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    }
    // Only the 401 case and the timed-out case reach the live server; the closed port receives
    // nothing.
    EXPECT_EQ(server.requests().size(), 2u) << "one request a test";
}

TEST_F(ServiceSettingsDialogTest, OpensWholeOnTheFloatingWindowsScreenFromItsMenuAndFromMessages) {
    FloatingWindow floating;
    floating.setServiceSettingsFile(settingsFile());
    floating.show();
    const QScreen* screen = floating.screen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->size(), QSize(1024, 768)) << "the small screen this test is for";

    // Checks the running window and closes it.
    int opened = 0;
    // The dialog runs modally, so this is queued with a zero-delay timer before the trigger and
    // runs inside the dialog's own loop. It rejects the dialog, which lets trigger() return, so
    // opened is already counted when the next line checks it.
    const auto inspectAndClose = [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<ServiceSettingsDialog*>(QApplication::activeModalWidget()); }, 10000));
        auto* dialog = qobject_cast<ServiceSettingsDialog*>(QApplication::activeModalWidget());
        ++opened;
        EXPECT_TRUE(screen->availableGeometry().contains(dialog->frameGeometry()))
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        // Nothing needs a horizontal scroll, and every box and button can be reached.
        auto* list = dialog->findChild<QScrollArea*>(QStringLiteral("设置列表"));
        ASSERT_NE(list, nullptr);
        // The content's minimum width fits the viewport, so no horizontal scroll bar is ever
        // needed.
        EXPECT_LE(list->widget()->minimumSizeHint().width(), list->viewport()->width());
        for (QWidget* control : dialog->findChildren<QWidget*>()) {
            if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QPushButton*>(control))
                continue;
            // Scrolls the list so that a control further down comes into view before its rectangle
            // is checked against the dialog.
            list->ensureWidgetVisible(control);
            const QRect shown(control->mapTo(dialog, QPoint(0, 0)), control->size());
            EXPECT_TRUE(dialog->rect().contains(shown)) << control->objectName().toStdString();
            EXPECT_FALSE(control->visibleRegion().isEmpty()) << control->objectName().toStdString();
        }
        dialog->reject();
    };

    const QList<QAction*> actions = floating.popupMenu()->actions();
    // Finds the menu action by its text through the QAction::text projection.
    const auto settings = std::ranges::find(actions, QStringLiteral("服务设置"), &QAction::text);
    ASSERT_NE(settings, actions.end());
    QTimer::singleShot(0, &floating, inspectAndClose);
    (*settings)->trigger();
    EXPECT_EQ(opened, 1);

    // A message that blames a setting offers the window; the choice opens it once the box has closed.
    ui::showSettingMessage(&floating, QStringLiteral("AI服务的地址设置得不对"), {}, ui::MessageIcon::Warning);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().action, QString::fromUtf8(ui::kOpenSettingsAction));
    QTimer::singleShot(0, &floating, inspectAndClose);
    // The recorded message's action is invoked as if the user chose it. The queued inspector then
    // meets the dialog it opens, and opened reaches 2.
    m_messages.last().onAction();
    EXPECT_EQ(opened, 2);
}

} // namespace
