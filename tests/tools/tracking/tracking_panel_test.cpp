/*
 * Tests TrackingPanel against three local mock servers that stand in for the tracking site, the
 * network-time page and the second interface's API. Environment variables, set by EnvironmentGuard
 * for each test, point the panel at them. SetUp registers the fixture answers, fills a 544×598
 * group box with a panel and enters a sample number. Tests then choose 单选框6 or 单选框7 for interface
 * 1 or 2, click 按钮1, and wait for the result box 编辑框2 or a recorded message. Interface 1 asks the
 * site for the company, fetches the time page, then fetches events whose path carries the time;
 * interface 2 makes one API request. Response gates hold an answer so tests can control whether an
 * older or newer query arrives first.
 */
#include "tools/tracking/ui/tracking_panel.h"

#include "tracking_data.h"

#include "background_jobs.h"
#include "environment_guard.h"
#include "message_recorder.h"
#include "mock_http_server.h"
#include "settings_opener_recorder.h"
#include "tidy_layout.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using testsupport::MockHttpServer;
using testsupport::MockResponse;
using testsupport::ResponseGate;

// An address where nothing listens: a server's port right after it stopped.
std::string closedAddress() {
    // Used both for a time page that fails, which interface 1 works around, and for a site that
    // fails, which ends the query.
    MockHttpServer server;
    return server.baseUrl();
}

// The content type declares GBK, the encoding the interface-1 fixtures are stored in.
MockResponse gbkPage(const std::string& fixture) {
    MockResponse response;
    response.body = trackingFixture(fixture);
    response.contentType = "text/html; charset=gbk";
    return response;
}

class TrackingPanelTest : public testing::Test {
protected:
    // The panel sits in a layout with zero margins, so it fills the box exactly;
    // ShowsEveryControlWhole checks this against contentsRect.
    void SetUp() override {
        answerFromFixtures();
        box = new QGroupBox;
        auto* fill = new QVBoxLayout(box);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(new TrackingPanel);
        box->resize(544, 598);
        box->show();
        typeNumber("YT2200000000000");
    }
    // box is a QPointer, so after a test deletes the box itself it reads null here, and deleting
    // null does nothing.
    void TearDown() override { delete box; }

    // Registers three interface-1 event paths: one with the time stamp appended, one without it
    // for when the time page fails, and one for the unknown number 0000. It is called again after
    // each failure case to restore the usual answers.
    void answerFromFixtures() {
        site.on("/index-ajaxselectinfo-YT2200000000000.html", gbkPage("interface1_company.gbk"));
        site.on("/index-ajaxselectcourierinfo-YT2200000000000yuantong-KUAIDICODE1736000000.html",
                gbkPage("interface1_events.gbk"));
        site.on("/index-ajaxselectcourierinfo-YT2200000000000yuantong-KUAIDICODE.html",
                gbkPage("interface1_events.gbk"));
        site.on("/index-ajaxselectinfo-0000.html", gbkPage("interface1_unknown.gbk"));
        site.on("/index-ajaxselectcourierinfo-0000-KUAIDICODE1736000000.html",
                gbkPage("interface1_unknown.gbk"));
        time.on("/", gbkPage("time_page.html"));
        MockResponse interface2;
        interface2.body = trackingFixture("interface2_events.txt");
        api.on("/wqwlapi/kd100.php", interface2);
    }

    // A missing name fails the test but still returns null, so the caller may crash on it rather
    // than carry on silently.
    template <class Widget> Widget* child(const char* name) const {
        Widget* widget = box->findChild<Widget*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString result() const { return child<QPlainTextEdit>("编辑框2")->toPlainText(); }
    QString companyLine() const { return child<QLabel>("标签48")->text(); }
    void query() { child<QPushButton>("按钮1")->click(); }
    void typeNumber(const char* number) { child<QLineEdit>("编辑框1")->setText(QString::fromUtf8(number)); }

    MockHttpServer site;
    MockHttpServer time;
    MockHttpServer api;
    // The guards are declared after the servers, so the base URLs exist when the variables are
    // set. set() repoints a variable within a test.
    EnvironmentGuard siteHost{"VARROW_TRACKING_SITE_HOST", site.baseUrl()};
    EnvironmentGuard timeHost{"VARROW_NETWORK_TIME_HOST", time.baseUrl()};
    EnvironmentGuard apiHost{"VARROW_TRACKING_API_HOST", api.baseUrl()};
    MessageRecorder messages;
    SettingsOpenerRecorder settings;
    QPointer<QGroupBox> box;
};

const QString kBanner = QString::fromStdString(std::string(tracking::kBanner));

TEST_F(TrackingPanelTest, OpensWithTheDesignedControls) {
    // A second panel shows the initial state, because SetUp has already entered a number in the
    // first one. It is deleted before the fixture's panel is checked.
    auto* fresh = new TrackingPanel(box);
    EXPECT_TRUE(fresh->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->text().isEmpty())
        << "no sample to query";
    EXPECT_EQ(fresh->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->placeholderText(),
              QStringLiteral("例如 YT2200000000000"));
    delete fresh;
    EXPECT_TRUE(companyLine().isEmpty());
    EXPECT_EQ(child<QPushButton>("按钮1")->text(), QStringLiteral("查询"));
    EXPECT_TRUE(child<QRadioButton>("单选框6")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("单选框7")->isChecked());
    EXPECT_EQ(child<QLabel>("标签46")->text(), QStringLiteral("要查询的快递单号："));
    EXPECT_EQ(child<QLabel>("标签47")->text(),
              QStringLiteral("上面系统返回的快递公司简称，如果不准确，切换接口从新尝试。"));
    EXPECT_FALSE(child<QLineEdit>("编辑框34")->isVisible());
    EXPECT_TRUE(result().isEmpty());
}

// As designed with the longest company line, and squeezed as far as the layout goes.
TEST_F(TrackingPanelTest, ShowsEveryControlWholeAlsoWithTheLongestCompanyLine) {
    // Two passes run: the designed size with the longest company line, and the box's minimum size
    // hint with the interface-2 line. processEvents lets the layout run after the resize, and the
    // number box must stay wider than a whole sample number.
    auto* panel = box->findChild<TrackingPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), box->contentsRect());
    struct Case {
        QSize size;
        const char* companyLine;
    };
    for (const Case& c :
         {Case{{544, 598}, "系统返回：zhongtongkuaiyun"}, Case{box->minimumSizeHint(), "接口2不支持"}}) {
        child<QLabel>("标签48")->setText(QString::fromUtf8(c.companyLine));
        box->resize(c.size);
        QCoreApplication::processEvents(); // laid out again
        expectTidyLayout(panel);
        QLineEdit* number = child<QLineEdit>("编辑框1");
        EXPECT_GT(number->width(), number->fontMetrics().horizontalAdvance(QStringLiteral("YT2200000000000")))
            << "room for a whole number";
    }
    // The minimum width must be below the designed 544, so the second pass really squeezes the
    // panel.
    EXPECT_LT(box->minimumSizeHint().width(), 544);
}

TEST_F(TrackingPanelTest, Interface1ShowsTheCompanyAndTheGbkEventsOfSeveralYears) {
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("YT2200000000000"));
    query();
    // The pending text appears right after the click, before any answer has arrived.
    EXPECT_EQ(companyLine(), QStringLiteral("查询中…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result().isEmpty(); }, 10000));

    EXPECT_EQ(result(), kBanner + QString::fromStdString(kInterface1Events));
    EXPECT_EQ(companyLine(), QStringLiteral("系统返回：yuantong"));
    EXPECT_TRUE(messages.empty());

    // Interface 1 makes exactly two site requests: a POST for the company with the given
    // User-Agent, then a GET for events whose path ends in the stamp from the time page.
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("User-Agent").value_or(""),
              "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/50.0.2661.87 Safari/537.36");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path,
              "/index-ajaxselectcourierinfo-YT2200000000000yuantong-KUAIDICODE1736000000.html");
    ASSERT_EQ(time.requests().size(), 1u);
    EXPECT_EQ(time.requests()[0].path, "/");
}

// An answer without events, an empty one, or a garbled one: the long-standing message, with a plain
// sentence on what the answer held; the previous parcel's events go.
TEST_F(TrackingPanelTest, AnAnswerWithoutEventsSaysSoAndClearsTheOldResult) {
    // Three answers without events: empty, binary bytes around a tag, and text with only labels
    // and a phone number. Each gives the same leading and closing text, and only the empty answer
    // gets its own sentence. The result, preset each time, must be emptied.
    MockResponse empty;
    MockResponse garbled;
    garbled.body = "\x89PNG\r\n\x1a\n\x01\x02<html>维护中</html>";
    MockResponse phoneOnly;
    phoneOnly.body = "客服电话：0571-5555 查询结果如下 时间：";
    struct Case {
        const char* name;
        MockResponse response;
        const char* sentence;
    };
    const Case cases[] = {
        {"Empty", empty, "快递查询接口2的回答是空的，里面没有物流信息。"},
        {"Garbled", garbled, "快递查询接口2的回答里没有物流信息。"},
        {"PhoneNumberOnly", phoneOnly, "快递查询接口2的回答里没有物流信息。"},
    };
    child<QRadioButton>("单选框7")->click();
    for (const Case& c : cases) {
        api.on("/wqwlapi/kd100.php", c.response);
        child<QPlainTextEdit>("编辑框2")->setPlainText(QStringLiteral("上一次的结果"));
        messages.clear();
        query();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000)) << c.name;
        EXPECT_EQ(messages.last().text, QStringLiteral("匹配失败，请检检查正则语句是否有误，数量：0\n\n") +
                                            QString::fromUtf8(c.sentence) +
                                            QStringLiteral("请检查快递单号，或者换一个查询接口再试。"))
            << c.name;
        EXPECT_EQ(messages.last().caption, QStringLiteral("信息："));
        EXPECT_EQ(messages.last().icon, ui::MessageIcon::Error);
        EXPECT_TRUE(result().isEmpty()) << c.name;
    }
}

TEST_F(TrackingPanelTest, Interface1WithAnUnknownNumberSaysNoMatch) {
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("0000"));
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));

    EXPECT_TRUE(
        messages.last().text.startsWith(QStringLiteral("匹配失败，请检检查正则语句是否有误，数量：0")));
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("快递查询接口1的回答里没有物流信息。")));
    // Only the prefix remains, because the unknown-number answer names no company.
    EXPECT_EQ(companyLine(), QStringLiteral("系统返回："));
    ASSERT_EQ(site.requests().size(), 2u);
    EXPECT_EQ(site.requests()[1].path, "/index-ajaxselectcourierinfo-0000-KUAIDICODE1736000000.html");
}

TEST_F(TrackingPanelTest, Interface1WithoutTheTimePageStillFetchesTheEvents) {
    // With the time page refused, the events request uses the path without the stamp; the wait is
    // doubled to allow for the failed connection.
    timeHost.set(closedAddress());
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("YT2200000000000"));
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result().isEmpty(); }, 20000));

    EXPECT_EQ(result(), kBanner + QString::fromStdString(kInterface1Events));
    ASSERT_EQ(site.requests().size(), 2u);
    EXPECT_EQ(site.requests()[1].path,
              "/index-ajaxselectcourierinfo-YT2200000000000yuantong-KUAIDICODE.html");
}

TEST_F(TrackingPanelTest, Interface2ShowsEveryYearAndSaysItHasNoCompany) {
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("YT2200000000000"));
    child<QRadioButton>("单选框7")->click();
    EXPECT_FALSE(child<QRadioButton>("单选框6")->isChecked());
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result().isEmpty(); }, 10000));

    EXPECT_EQ(result(), kBanner + QString::fromStdString(kInterface2Events));
    EXPECT_EQ(companyLine(), QStringLiteral("接口2不支持"));
    // Interface 2 is a single GET with the number and type=text in the query, and the site is
    // never asked.
    ASSERT_EQ(api.requests().size(), 1u);
    const auto request = api.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/wqwlapi/kd100.php?dh=YT2200000000000&type=text");
    EXPECT_TRUE(site.requests().empty());
}

TEST_F(TrackingPanelTest, Interface2UnknownNumberSaysNoMatch) {
    MockResponse nothing;
    nothing.body = "查询无结果，请检查单号";
    api.on("/wqwlapi/kd100.php", nothing);
    child<QRadioButton>("单选框7")->click();
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_TRUE(
        messages.last().text.startsWith(QStringLiteral("匹配失败，请检检查正则语句是否有误，数量：0")));
    EXPECT_EQ(companyLine(), QStringLiteral("接口2不支持"));
}

// The interface-2 result must replace the interface-1 result completely, so the wait is for an
// exact match.
TEST_F(TrackingPanelTest, ASecondQueryShowsOnlyItsOwnEvents) {
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("YT2200000000000"));
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result().isEmpty(); }, 10000));
    child<QRadioButton>("单选框7")->click();
    query();
    const QString second = kBanner + QString::fromStdString(kInterface2Events);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result() == second; }, 10000)) << result().toStdString();
}

TEST_F(TrackingPanelTest, AFailedRequestClearsTheResultAndSaysWhyInOneWarning) {
    // Set to 1 so that NeverAnswers ends long before its 30-second delay.
    box->findChild<TrackingPanel*>()->setRequestTimeout(1);
    MockResponse unauthorized;
    unauthorized.status = 401;
    MockResponse serverError = gbkPage("interface1_company.gbk");
    serverError.status = 500;
    MockResponse never = gbkPage("interface2_events.txt");
    never.delay = std::chrono::seconds(30); // cut short when the server stops at the end of the test
    MockResponse garbage;
    garbage.body = "这不是压缩过的数据";
    garbage.headers = {{"Content-Encoding", "gzip"}};
    MockResponse huge;
    huge.body = trackingFixture("interface2_events.txt");
    // Padded to one byte over 2^20 bytes, so the answer is too large for the panel to read.
    huge.body += std::string((std::size_t{1} << 20) - huge.body.size() + 1, ' ');
    huge.contentType = "application/octet-stream"; // sent as it is, never compressed on the way
    struct Case {
        const char* name;
        const char* radio;
        MockHttpServer* server;
        std::string path;
        MockResponse response;
        const char* message;
        bool blamesSetting = false; ///< offers the settings window
    };
    const Case cases[] = {
        {"Unauthorized", "单选框7", &api, "/wqwlapi/kd100.php", unauthorized,
         "快递查询接口2返回了错误（状态码 401）：访问令牌可能无效或已过期。", true},
        {"CompanyServerError", "单选框6", &site, "/index-ajaxselectinfo-YT2200000000000.html", serverError,
         "快递查询接口1返回了错误（状态码 500）：服务暂时出了问题，请稍后再试。"},
        {"NeverAnswers", "单选框7", &api, "/wqwlapi/kd100.php", never,
         "快递查询接口2没有在规定的时间内回答，请稍后再试。"},
        {"Garbage", "单选框6", &site,
         "/index-ajaxselectcourierinfo-YT2200000000000yuantong-KUAIDICODE1736000000.html", garbage,
         "快递查询接口1的回答无法读取（不完整或格式不对）。"},
        {"TooLarge", "单选框7", &api, "/wqwlapi/kd100.php", huge, "快递查询接口2的回答太大，无法读取。"},
    };
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("YT2200000000000"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case overrides one path on one server, so only that request misbehaves. In Garbage
        // the company answer is normal, and the events answer claims gzip but is not compressed.
        c.server->on(c.path, c.response);
        child<QPlainTextEdit>("编辑框2")->setPlainText(QStringLiteral("上一次的结果"));
        child<QRadioButton>(c.radio)->click();
        query();
        // The wait is for exactly i+1 messages in total, so a case that shows no message stalls
        // here, and one that shows two is caught by the final count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return messages.messages().size() == i + 1; }, 10000)) << c.name;
        EXPECT_EQ(messages.last().text, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(messages.last().caption, QStringLiteral("查询失败"));
        EXPECT_EQ(messages.last().icon, ui::MessageIcon::Warning);
        // Only the 401 case offers the settings window, as blamesSetting records.
        EXPECT_EQ(settings.opensSettingsOver(messages.last(), box), c.blamesSetting) << c.name;
        EXPECT_TRUE(result().isEmpty()) << c.name << ": the previous parcel's events are gone";
        answerFromFixtures(); // the next case starts from the usual answers
    }
    // After all background jobs end, the count must still match the number of cases, so no failure
    // added a late second box.
    ASSERT_TRUE(settleBackgroundJobs());
    EXPECT_EQ(messages.messages().size(), std::size(cases)) << "one box for each failure";
}

TEST_F(TrackingPanelTest, AnUnreachableServiceIsExplainedNotBlamedOnThePattern) {
    // With the site refused, the message names the connection rather than the pattern, and it
    // offers the settings window.
    siteHost.set(closedAddress());
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_EQ(
        messages.last().text,
        QStringLiteral("无法连接快递查询接口1：找不到它的地址，或连接被拒绝。请检查网络和设置的地址。"));
    EXPECT_TRUE(settings.opensSettingsOver(messages.last(), box));
    EXPECT_EQ(companyLine(), QStringLiteral("系统返回："));
    ASSERT_TRUE(settleBackgroundJobs());
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(time.requests().empty()) << "the query went on after the company request failed";
}

TEST_F(TrackingPanelTest, AnAddressThatCannotBeUsedIsExplainedAndNothingIsSent) {
    // An ftp address is refused before anything is sent. The message exists right after the click
    // with no wait, and nothing is cleared or filled.
    apiHost.set("ftp://wl.example.test");
    child<QPlainTextEdit>("编辑框2")->setPlainText(QStringLiteral("上一次的结果"));
    child<QRadioButton>("单选框7")->click();
    query();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text,
              QStringLiteral(
                  "快递查询接口2的地址设置得不对（环境变量 VARROW_TRACKING_API_HOST）：应为主机名，或以 "
                  "http:// 或 https:// 开头的地址，例如 www.example.com 或 https://www.example.com:8443。"));
    EXPECT_TRUE(settings.opensSettingsOver(messages.last(), box));
    EXPECT_TRUE(companyLine().isEmpty());
    EXPECT_TRUE(result().isEmpty());
    ASSERT_TRUE(settleBackgroundJobs());
    EXPECT_TRUE(api.requests().empty());
}

// Under the size limit, but far more than a label or a text box should lay out at once.
TEST_F(TrackingPanelTest, LongAnswersAreCutWithANoteSayingSo) {
    MockResponse company;
    // A 5000-character company name. The line is cut to 100 characters including its prefix, while
    // the events path carries the whole name.
    company.body = "[{\"exname\":\"" + std::string(5000, 'z') + "\",\"ico\":\"z.png\"}]";
    site.on("/index-ajaxselectinfo-YT2200000000000.html", company);
    site.on("/index-ajaxselectcourierinfo-YT2200000000000" + std::string(5000, 'z') +
                "-KUAIDICODE1736000000.html",
            gbkPage("interface1_events.gbk"));
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result().isEmpty(); }, 10000));
    EXPECT_EQ(companyLine(), (QStringLiteral("系统返回：") + QString(5000, QLatin1Char('z'))).left(100));

    const QString note = QStringLiteral("\n（物流信息太长，超出的部分没有显示。）");
    std::string manyEvents;
    QString manyShown = kBanner;
    // Events are added until the shown text passes 30000 characters, so the expected result is the
    // first 20000 plus the note.
    while (manyShown.size() < 30000) {
        manyEvents += "-2025-01-03 10:00:00 事件：到达\n时间：\n";
        manyShown += QStringLiteral("2025-01-03 10:00:00    到达\n\n\n");
    }
    struct Case {
        const char* name;
        std::string body;
        QString shown;
    };
    // OneLongEvent keeps 988 x's and an ellipsis before the note. ManyEvents is cut at 20000
    // characters of shown text.
    const Case cases[] = {
        {"OneLongEvent", "-2025-01-03 " + std::string(300000, 'x') + "时间：",
         kBanner + QStringLiteral("2025-01-03 ") + QString(988, QLatin1Char('x')) + QChar(0x2026) + note},
        {"ManyEvents", manyEvents, manyShown.left(20000) + note},
    };
    child<QRadioButton>("单选框7")->click();
    for (const Case& c : cases) {
        MockResponse events;
        events.body = c.body;
        api.on("/wqwlapi/kd100.php", events);
        query();
        ASSERT_TRUE(QTest::qWaitFor([&] { return result() == c.shown; }, 10000))
            << c.name << ": " << result().size() << " " << result().right(80).toStdString();
    }
    EXPECT_TRUE(messages.empty());
}

// One megabyte-long event through the panel: the window keeps answering while it is shown. A timer
// that should fire every few milliseconds measures how long the UI thread was away.
TEST_F(TrackingPanelTest, AHugeSingleEventNeverStallsTheWindow) {
    // An ordinary result first: the first text shown loads the platform's fonts and their fallbacks
    // (a tenth of a second and more under Wine), a cost of the first result, whatever its size.
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result().isEmpty(); }, 20000));
    const QString cutNote = QStringLiteral("（物流信息太长，超出的部分没有显示。）");

    MockResponse events;
    events.body = "{\"time\":\"2025-01-03 10:00:00\",\"context\":\"";
    // The body is 64 bytes under kMaxAnswerBytes, so it is read rather than refused, and its
    // single event is close to that length.
    events.body += std::string(tracking::kMaxAnswerBytes - events.body.size() - 64, 'x');
    events.body += "\"}";
    site.on("/index-ajaxselectcourierinfo-YT2200000000000yuantong-KUAIDICODE1736000000.html", events);

    QElapsedTimer sinceLastTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer probe;
    // A 2 ms timer measures the time between ticks, so the largest gap is the longest time the
    // event loop was blocked.
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceLastTick.restart());
        ++ticks;
    });
    sinceLastTick.start();
    probe.start();
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result().endsWith(cutNote); }, 20000));
    // The box is laid out and painted as the window would, then the probe must have ticked after that.
    child<QPlainTextEdit>("编辑框2")->repaint();
    const int ticksBefore = ticks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= ticksBefore + 2; }, 5000));
    probe.stop();

    // 150 ms is the limit. The printed figure shows the actual stall in the test log.
    EXPECT_LT(longestGap, 150) << "the UI thread stalled for " << longestGap << " ms";
    std::printf("longest UI-thread stall while a 1 MB event was shown: %lld ms\n",
                static_cast<long long>(longestGap));
}

TEST_F(TrackingPanelTest, AnOlderSlowerQueryDoesNotReplaceTheNewerOne) {
    // The gate holds interface 2's answer; holding() == 1 means the request has reached the server
    // and is waiting there.
    const auto held = std::make_shared<ResponseGate>();
    MockResponse slow;
    slow.body = trackingFixture("interface2_events.txt");
    slow.gate = held;
    api.on("/wqwlapi/kd100.php", slow);
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("YT2200000000000"));
    child<QRadioButton>("单选框7")->click();
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }, 10000));

    child<QRadioButton>("单选框6")->click();
    query();
    const QString newer = kBanner + QString::fromStdString(kInterface1Events);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result() == newer; }, 10000));
    // release() returning true shows the answer was still held when the newer result appeared.
    // Once jobs settle, the older answer must not have replaced the result or the company line.
    EXPECT_TRUE(held->release()) << "the older answer came before the newer query";
    ASSERT_TRUE(settleBackgroundJobs()); // the older query has ended and handed over what it had
    EXPECT_EQ(result(), newer);
    EXPECT_EQ(companyLine(), QStringLiteral("系统返回：yuantong"));
    EXPECT_TRUE(messages.empty());
}

// The older query's first answer is held until the newer query has shown its result; once let go, it
// must lead to none of the older query's later requests.
TEST_F(TrackingPanelTest, ANewerQueryAbandonsTheOlderOneAndItsLaterRequests) {
    // The held answer is interface 1's company reply, the first of its steps, so everything after
    // it belongs to the older query.
    const auto held = std::make_shared<ResponseGate>();
    MockResponse slowCompany = gbkPage("interface1_company.gbk");
    slowCompany.gate = held;
    site.on("/index-ajaxselectinfo-YT2200000000000.html", slowCompany);
    child<QLineEdit>("编辑框1")->setText(QStringLiteral("YT2200000000000"));
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }, 10000));

    child<QRadioButton>("单选框7")->click();
    query();
    const QString newer = kBanner + QString::fromStdString(kInterface2Events);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result() == newer; }, 10000));
    EXPECT_TRUE(held->release()) << "the older query's first answer came before the newer query";
    ASSERT_TRUE(settleBackgroundJobs()); // the older query has ended: it sent all it was going to
    // Only the company request reached the site: once released, the older query asked neither for
    // its events nor for the time.
    EXPECT_EQ(site.requests().size(), 1u) << "the older query asked for its events";
    EXPECT_TRUE(time.requests().empty()) << "the older query asked for the time";
    EXPECT_EQ(result(), newer);
    EXPECT_TRUE(messages.empty());
}

// An empty number is refused before anything is sent, however the query is asked for; Enter in the
// number box queries.
TEST_F(TrackingPanelTest, EnterQueriesAndAnEmptyNumberIsRefusedFirst) {
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    QLineEdit* number = child<QLineEdit>("编辑框1");
    // Empty and blank text (spaces plus an ideographic space) are each tried with Return and with
    // the button, which gives four identical warnings.
    for (const char* empty : {"", "  \u3000"}) {
        typeNumber(empty);
        number->setFocus();
        QTest::keyClick(number, Qt::Key_Return);
        child<QPushButton>("按钮1")->click();
    }
    ASSERT_EQ(messages.messages().size(), 4u);
    for (const ui::Message& message : messages.messages()) {
        EXPECT_EQ(message.text, QStringLiteral("快递单号不能为空！请先输入要查询的快递单号。"));
        EXPECT_EQ(message.caption, QStringLiteral("请输入快递单号"));
        EXPECT_EQ(message.icon, ui::MessageIcon::Warning);
    }
    ASSERT_TRUE(settleBackgroundJobs()); // a query, had one started, would have asked by now
    EXPECT_TRUE(site.requests().empty());
    EXPECT_TRUE(companyLine().isEmpty());

    typeNumber("YT2200000000000");
    // Keypad Enter queries just as Return does.
    QTest::keyClick(number, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result().isEmpty(); }, 10000));
    EXPECT_EQ(result(), kBanner + QString::fromStdString(kInterface1Events));

    // The result can be read and copied, not typed into; Tab moves on from it.
    auto* shown = child<QPlainTextEdit>("编辑框2");
    EXPECT_TRUE(shown->isReadOnly());
    shown->setFocus();
    QTest::keyClicks(shown, QStringLiteral("x"));
    QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
    // The selection length equals the result length, so Ctrl+A selected everything and the typed x
    // was not inserted; the last line confirms the text is unchanged.
    EXPECT_EQ(shown->textCursor().selectedText().size(), result().size());
    QTest::keyClick(shown, Qt::Key_Tab);
    EXPECT_FALSE(shown->hasFocus());
    EXPECT_EQ(result(), kBanner + QString::fromStdString(kInterface1Events));
}

TEST_F(TrackingPanelTest, ClosingDuringAQueryDropsTheLateAnswer) {
    const auto held = std::make_shared<ResponseGate>();
    MockResponse slow;
    slow.body = trackingFixture("interface2_events.txt");
    slow.gate = held;
    api.on("/wqwlapi/kd100.php", slow);
    child<QRadioButton>("单选框7")->click();
    query();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }, 10000));
    // The box and its panel are destroyed while the request waits at the gate.
    delete box;
    EXPECT_TRUE(held->release()) << "the answer came before the window closed";
    ASSERT_TRUE(settleBackgroundJobs()); // its job has ended while nothing was there to show the answer
    EXPECT_TRUE(messages.empty());
}

} // namespace
