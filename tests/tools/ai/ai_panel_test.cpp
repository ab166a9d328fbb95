/*
 * Drives the AI panel against a local mock HTTP server. The fixture puts the panel in a main
 * window, points the service host at the mock server through environment variables, and replaces
 * the panel's clock with the field now. A cool-down therefore moves only when tick advances that
 * clock and fires the timer. A generator is addressed by its index into kGenerators, which gives
 * the object names of its widgets. Tests click or press Enter, wait for the output text or a
 * recorded message, then check the request the server saw; settleBackgroundJobs runs before
 * asserting that nothing more was sent or shown.
 */
#include "tools/ai/ui/ai_panel.h"

#include "background_jobs.h"
#include "environment_guard.h"
#include "message_recorder.h"
#include "mock_http_server.h"
#include "settings_opener_recorder.h"
#include "tidy_layout.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::MockHttpServer;
using testsupport::MockResponse;
using testsupport::ResponseGate;

// The one path every generator posts to; server.on sets what the mock answers there.
constexpr char kPath[] = "/api/create-completion";

// Holds the object names of one generator's input, button, output box and timer. It also holds the
// placeholder, the empty-input message and the templateName its request must carry. Indexes 0 to 2
// follow the tab order.
struct GeneratorNames {
    const char* input;
    const char* button;
    const char* output;
    const char* timer;
    const char* placeholder;
    const char* emptyMessage;
    const char* templateName;
};

const GeneratorNames kGenerators[] = {
    {"编辑框35", "按钮16", "编辑框36", "时钟2", "输入不懂的问题或概念，为你科普", "查询信息不能为空",
     "encyclopedia"},
    {"编辑框37", "按钮17", "编辑框38", "时钟3", "输入文章关键词，生成1篇原创文章",
     "文章的关键词，或关键句子不能为空", "blog-generator"},
    {"编辑框39", "按钮18", "编辑框40", "时钟4", "输入拍摄主题，生成一个短视频脚本", "拍摄主题词不能为空",
     "video-script-creator"},
};

// A plain answer, with status 200 unless another is given.
MockResponse answer(const std::string& body, int status = 200) {
    MockResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// An answer sent byte for byte: the local server compresses text answers on its own when the request
// accepts that, which would hide what these bytes are meant to show.
MockResponse rawAnswer(const std::string& body) {
    MockResponse response = answer(body);
    response.contentType = "application/octet-stream";
    return response;
}

class AiPanelTest : public testing::Test {
protected:
    // The clock lambda reads now through this, so the panel's time stands still between ticks.
    void SetUp() override {
        mainWindow = new QWidget;
        mainWindow->resize(1113, 657);
        panel = new AiPanel(mainWindow, mainWindow);
        panel->setClock([this] { return now; });
        mainWindow->show();
    }
    // mainWindow is a QPointer, so once a test has deleted the window it is null here and this
    // delete does nothing.
    void TearDown() override { delete mainWindow; }
    // Whether the last message offers the settings window, over the main window.
    bool lastOffersSettings() { return settings.opensSettingsOver(messages.last(), mainWindow); }

    // Records a failure naming the object when it is missing, instead of stopping the test.
    template <class Widget> Widget* child(const char* name) const {
        Widget* widget = panel->findChild<Widget*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* input(int g) const { return child<QLineEdit>(kGenerators[g].input); }
    QPushButton* button(int g) const { return child<QPushButton>(kGenerators[g].button); }
    QPlainTextEdit* output(int g) const { return child<QPlainTextEdit>(kGenerators[g].output); }
    QTimer* timer(int g) const { return child<QTimer>(kGenerators[g].timer); }

    // One tick of a generator's one-second timer, after `step` of (fake) time.
    void tick(int g, std::chrono::milliseconds step = 1s) {
        now += step;
        QMetaObject::invokeMethod(timer(g), "timeout");
    }
    // Polls while processing events, for up to ten seconds, until the box holds exactly this text.
    bool waitForOutput(int g, const QString& text) {
        return QTest::qWaitFor([&] { return output(g)->toPlainText() == text; }, 10000);
    }

    MockHttpServer server;
    // Members are built in declaration order, so server already has its base URL when this guard
    // reads it.
    EnvironmentGuard serviceHost{"VARROW_AI_SERVICE_HOST", server.baseUrl()};
    EnvironmentGuard webHost{"VARROW_AI_WEB_HOST", "web.example.test"};
    EnvironmentGuard accessToken{"VARROW_AI_ACCESS_TOKEN", "access.token.value"};
    EnvironmentGuard refreshToken{"VARROW_AI_REFRESH_TOKEN", "refresh.token.value"};
    MessageRecorder messages;
    SettingsOpenerRecorder settings;
    // Starts five hours past the steady clock's epoch and moves only in tick.
    std::chrono::steady_clock::time_point now{std::chrono::hours(5)};
    QPointer<QWidget> mainWindow;
    AiPanel* panel = nullptr;
};

TEST_F(AiPanelTest, OpensWithPlaceholdersAndIdleButtons) {
    EXPECT_EQ(panel->objectName(), QStringLiteral("分组框13"));
    EXPECT_EQ(panel->title(), QStringLiteral("AI助手（免费接口，限制20-30秒左右生成一次）"));
    auto* tabs = child<QTabWidget>("选择夹2");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("知识小百科"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("写文章小助手"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("短视频脚本生成器"));
    EXPECT_EQ(child<QLabel>("标签49")->text(), QStringLiteral("想要问："));
    EXPECT_EQ(child<QLabel>("标签50")->text(), QStringLiteral("关键词："));
    EXPECT_EQ(child<QLabel>("标签51")->text(), QStringLiteral("主题词："));
    for (int g = 0; g < 3; ++g) {
        EXPECT_TRUE(input(g)->text().isEmpty());
        EXPECT_EQ(input(g)->placeholderText(), QString::fromUtf8(kGenerators[g].placeholder));
        EXPECT_EQ(button(g)->text(), QStringLiteral("生成"));
        EXPECT_TRUE(button(g)->isEnabled());
        EXPECT_FALSE(timer(g)->isActive());
    }
}

// As designed, and as narrow as its layout goes (a 1024-pixel screen leaves it about that much beside
// the calculators).
TEST_F(AiPanelTest, EveryPageShowsItsControlsWholeAtTheDesignedAndTheSmallestSize) {
    // 384 by 580 is the designed size. The loop checks it, then the smallest size the layout
    // allows.
    EXPECT_EQ(panel->size(), QSize(384, 580));
    for (const QSize size : {QSize(384, 580), panel->minimumSizeHint()}) {
        panel->resize(size);
        auto* tabs = child<QTabWidget>("选择夹2");
        expectTidyLayout(panel);
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents(); // the page's layout is done
            expectTidyLayout(tabs->widget(page));
            // The longest count-down caption fits the button as well.
            QPushButton* generate = button(page);
            // Nineteen is the first count shown after a click, so 生成19 is the widest caption; the
            // button needs 8 pixels to spare beyond it.
            EXPECT_GE(generate->width(),
                      generate->fontMetrics().horizontalAdvance(QStringLiteral("生成19")) + 8);
            EXPECT_GE(input(page)->width(), 80) << "room to type";
        }
    }
}

// An untouched box shows its prompt greyed, and the prompt is never sent; blanks are no input either.
TEST_F(AiPanelTest, EmptyInputIsRefusedWithTheGeneratorsMessage) {
    // A click with only the placeholder in the box must warn, leave the button enabled and start
    // no cool-down timer.
    for (int g = 0; g < 3; ++g) {
        button(g)->click();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.last().text, QString::fromUtf8(kGenerators[g].emptyMessage));
        EXPECT_EQ(messages.last().caption, QStringLiteral("错误提示"));
        EXPECT_EQ(messages.last().icon, ui::MessageIcon::Warning);
        EXPECT_TRUE(button(g)->isEnabled());
        EXPECT_FALSE(timer(g)->isActive());
    }
    ASSERT_TRUE(settleBackgroundJobs()); // a request, had one started, would have reached the server
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AiPanelTest, EnterInTheInputBoxGenerates) {
    server.on(kPath, answer("好的。"));
    // The window must be active for key clicks to reach the focused input.
    panel->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->window()));
    child<QTabWidget>("选择夹2")->setCurrentIndex(2);
    input(2)->setFocus();
    QTest::keyClick(input(2), Qt::Key_Return);
    ASSERT_EQ(messages.messages().size(), 1u) << "an empty box is refused on Enter as on a click";
    EXPECT_EQ(messages.last().text, QString::fromUtf8(kGenerators[2].emptyMessage));

    input(2)->setText(QStringLiteral("开箱"));
    QTest::keyClick(input(2), Qt::Key_Return);
    ASSERT_TRUE(waitForOutput(2, QStringLiteral("好的。\n\n")));
    EXPECT_FALSE(button(2)->isEnabled());
    QTest::keyClick(input(2), Qt::Key_Return); // cooling down: nothing more is sent
    ASSERT_TRUE(settleBackgroundJobs());
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(messages.messages().size(), 1u);
}

TEST_F(AiPanelTest, OutputBoxesCanBeReadAndCopiedButNotTypedInto) {
    server.on(kPath, answer("第一句。"));
    panel->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel->window()));
    input(0)->setText(QStringLiteral("问题"));
    button(0)->click();
    ASSERT_TRUE(waitForOutput(0, QStringLiteral("第一句。\n\n")));
    QPlainTextEdit* box = output(0);
    EXPECT_TRUE(box->isReadOnly());
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("第一句。\n\n"));
    // selectedText reports paragraph breaks as U+2029, so the two line feeds appear as two of
    // them.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("第一句。\u2029\u2029"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus()) << "Tab moves on";
    EXPECT_EQ(box->toPlainText(), QStringLiteral("第一句。\n\n"));
}

// A modal dialog with the stay-on-top flag runs its own loop in exec. The first single-shot clicks
// Generate on an empty box once that loop runs. The second checks after 50 ms that the dialog is
// still shown, then ends it with code 7, so exec returning 7 shows the message did not close it.
TEST(AiPanelInModalWindow, EmptyInputMessageLeavesTheStayOnTopMainWindowOpen) {
    MessageRecorder messages;
    QDialog mainWindow;
    mainWindow.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* panel = new AiPanel(&mainWindow, &mainWindow);
    bool openAfterMessage = false;
    QTimer::singleShot(0, &mainWindow, [&] {
        panel->findChild<QLineEdit*>(QStringLiteral("编辑框35"))->clear();
        panel->findChild<QPushButton*>(QStringLiteral("按钮16"))->click();
        QTimer::singleShot(50, &mainWindow, [&] {
            openAfterMessage = mainWindow.isVisible();
            mainWindow.done(7);
        });
    });
    EXPECT_EQ(mainWindow.exec(), 7); // ended by the test, not by the message
    EXPECT_TRUE(openAfterMessage);
    EXPECT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(mainWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// Each generator posts JSON with its templateName, the typed text as input, and stream set to
// true. The answer is shown with a blank line after each full stop.
TEST_F(AiPanelTest, SendsEachGeneratorsRequestAndShowsTheAnswerInParagraphs) {
    server.on(kPath, answer("第一段。第二段。"));
    for (int g = 0; g < 3; ++g) {
        const QString typed = QStringLiteral("主题 %1").arg(g);
        input(g)->setText(typed);
        button(g)->click();
        ASSERT_TRUE(waitForOutput(g, QStringLiteral("第一段。\n\n第二段。\n\n"))) << g;

        const auto request = server.lastRequest();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->path, kPath);
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request->body)).object();
        EXPECT_EQ(body.value(QStringLiteral("templateName")).toString().toStdString(),
                  kGenerators[g].templateName);
        EXPECT_EQ(body.value(QStringLiteral("input")).toString(), typed);
        EXPECT_EQ(body.value(QStringLiteral("stream")), QJsonValue(true));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(AiPanelTest, RequestCarriesValidJsonItsRealLengthAndNoPseudoHeaders) {
    server.on(kPath, answer("好的。"));
    // Quotes, a backslash and a line feed must all be escaped correctly for the body to parse back
    // to the same text.
    const QString typed = QStringLiteral("他说\"C:\\temp\"\n可以吗？");
    input(0)->setText(typed);
    button(0)->click();
    ASSERT_TRUE(waitForOutput(0, QStringLiteral("好的。\n\n")));

    const auto request = server.lastRequest();
    ASSERT_TRUE(request.has_value());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request->body), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << request->body;
    EXPECT_EQ(document.object().value(QStringLiteral("input")).toString(), typed);
    // rfind from position 0 returning 0 is a starts-with test: templateName must come first and
    // input second.
    EXPECT_EQ(request->body.rfind("{\"templateName\":\"encyclopedia\",\"input\":", 0), 0u);

    EXPECT_EQ(request->header("Content-Length").value_or(""), std::to_string(request->body.size()));
    EXPECT_EQ(request->headerCount("Content-Length"), 1u);
    EXPECT_EQ(request->header("Content-Type").value_or(""), "application/json");
    EXPECT_EQ(request->header("Origin").value_or(""), "https://web.example.test");
    EXPECT_EQ(request->header("Referer").value_or(""), "https://web.example.test/");
    EXPECT_EQ(request->header("Sec-Ch-Ua-Mobile").value_or(""), "?0");
    EXPECT_EQ(request->header("Cookie").value_or(""),
              "x-jike-access-token=access.token.value; x-jike-refresh-token=refresh.token.value");
    // No header may have an empty name or a name starting with a colon, as an HTTP/2 pseudo-header
    // does.
    for (const auto& [name, value] : request->headers) {
        EXPECT_FALSE(name.empty()) << value;
        EXPECT_NE(name.front(), ':') << name;
    }
    // Only what the client decodes: a "br" answer would reach the box as bytes.
    EXPECT_EQ(request->header("Accept-Encoding").value_or(""), "gzip, deflate");
}

TEST_F(AiPanelTest, AFailedRequestEmptiesTheBoxAndSaysWhyInOneWarning) {
    // A timeout of 1 makes NeverAnswers fail long before its 30 s delay ends.
    panel->setRequestTimeout(1);
    MockResponse never = answer("迟到的回答。");
    never.delay = 30s; // cut short when the server stops at the end of the test
    MockResponse garbage = rawAnswer("这不是压缩过的数据");
    // The response claims gzip, but the body is not compressed, so it cannot be decoded.
    garbage.headers = {{"Content-Encoding", "gzip"}};
    struct Case {
        const char* name;
        MockResponse response;
        const char* message;
        bool blamesSetting = false; ///< offers the settings window
    };
    // Only the 401 row blames the settings. The TooLarge body is one byte over 2 to the 20th
    // bytes.
    const Case cases[] = {
        {"Unauthorized", answer("<html><body>401 Unauthorized。</body></html>", 401),
         "AI服务返回了错误（状态码 401）：访问令牌可能无效或已过期。", true},
        {"ServerError", answer("<h1>Internal Server Error</h1>", 500),
         "AI服务返回了错误（状态码 500）：服务暂时出了问题，请稍后再试。"},
        {"NeverAnswers", never, "AI服务没有在规定的时间内回答，请稍后再试。"},
        {"Garbage", garbage, "AI服务的回答无法读取（不完整或格式不对）。"},
        {"TooLarge", rawAnswer(std::string((std::size_t{1} << 20) + 1, 'x')), "AI服务的回答太大，无法读取。"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Rows go to the generators in turn, so the fourth and fifth reuse generators 0 and 1; the
        // 20 s tick ends their earlier cool-down.
        const int g = static_cast<int>(i % 3);
        tick(g, 20s); // any earlier cool-down of this generator is over
        server.on(kPath, cases[i].response);
        output(g)->setPlainText(QStringLiteral("上一次的回答"));
        input(g)->setText(QStringLiteral("问题"));
        button(g)->click();
        // Waiting for exactly i + 1 messages makes each row add one message and no more.
        ASSERT_TRUE(QTest::qWaitFor([&] { return messages.messages().size() == i + 1; }, 10000))
            << cases[i].name;
        EXPECT_EQ(messages.last().text, QString::fromUtf8(cases[i].message)) << cases[i].name;
        EXPECT_EQ(messages.last().caption, QStringLiteral("生成失败"));
        EXPECT_EQ(messages.last().icon, ui::MessageIcon::Warning);
        EXPECT_EQ(lastOffersSettings(), cases[i].blamesSetting) << cases[i].name;
        // The earlier answer placed in the box must be gone after the failure.
        EXPECT_TRUE(output(g)->toPlainText().isEmpty()) << cases[i].name;
    }
    ASSERT_TRUE(settleBackgroundJobs());
    EXPECT_EQ(messages.messages().size(), std::size(cases)) << "one box for each failure";
}

TEST_F(AiPanelTest, AnUnreachableServiceIsExplained) {
    {
        // Once this block ends the server is gone, so the URL set here leads nowhere.
        MockHttpServer gone; // nothing listens here once it is destroyed
        serviceHost.set(gone.baseUrl());
    }
    output(1)->setPlainText(QStringLiteral("上一次的回答"));
    input(1)->setText(QStringLiteral("关键词"));
    button(1)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000));
    EXPECT_EQ(messages.last().text,
              QStringLiteral("无法连接AI服务：找不到它的地址，或连接被拒绝。请检查网络和设置的地址。"));
    EXPECT_TRUE(lastOffersSettings());
    EXPECT_TRUE(output(1)->toPlainText().isEmpty());
}

TEST_F(AiPanelTest, ASettingThatCannotBeUsedIsExplainedAndNothingIsSent) {
    // A token with a space is rejected before any request is made. The message names the variable
    // but not the value, and it offers the settings window.
    accessToken.set("two words");
    output(0)->setPlainText(QStringLiteral("上一次的回答"));
    input(0)->setText(QStringLiteral("问题"));
    button(0)->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text,
              QStringLiteral(
                  "AI服务的访问令牌设置得不对（环境变量 VARROW_AI_ACCESS_TOKEN）：令牌应为一串字母、数字和"
                  "符号，不能有空格、中文、引号、逗号、分号或反斜杠。"));
    EXPECT_FALSE(messages.last().text.contains(QStringLiteral("two words"))) << "a token is never shown";
    EXPECT_TRUE(lastOffersSettings());
    EXPECT_TRUE(output(0)->toPlainText().isEmpty());
    EXPECT_TRUE(button(0)->isEnabled()) << "nothing was sent, so there is nothing to cool down from";
    ASSERT_TRUE(settleBackgroundJobs());
    EXPECT_TRUE(server.requests().empty());
}

// Under the size limit, but far more than a text box should lay out at once: many paragraphs, or one.
TEST_F(AiPanelTest, LongAnswersAreCutWithANoteSayingSo) {
    // About 25,000 rounds each add 10 characters to the body (30 bytes in UTF-8) and 12 to the
    // formatted text. The body is therefore about 750,000 bytes and the single paragraph 900,000,
    // both under the 1,048,576 bytes that TooLarge exceeds. The many paragraphs are cut at 20,000
    // characters; the single one is cut to 999 characters and an ellipsis. Both end with the note.
    const QString note = QStringLiteral("\n\n（回答太长，超出的部分没有显示。）");
    std::string paragraphs;
    QString formatted;
    while (formatted.size() < 300000) {
        paragraphs += "一二三四五六七八九。";
        formatted += QStringLiteral("一二三四五六七八九。\n\n");
    }
    const std::string oneParagraph(900000, 'x');
    struct Case {
        const char* name;
        std::string body;
        QString shown;
    };
    const Case cases[] = {
        {"ManyParagraphs", paragraphs, formatted.left(20000) + note},
        {"OneParagraph", oneParagraph, QString(999, QLatin1Char('x')) + QChar(0x2026) + note},
    };
    for (const Case& c : cases) {
        // The 20 s tick ends the cool-down left by the previous row.
        tick(1, 20s);
        server.on(kPath, answer(c.body));
        input(1)->setText(QStringLiteral("关键词"));
        button(1)->click();
        EXPECT_TRUE(waitForOutput(1, c.shown)) << c.name << ": " << output(1)->toPlainText().size();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(AiPanelTest, AnOlderSlowerAnswerDoesNotReplaceTheNewerOne) {
    // The gate holds only the answer to the question containing 慢, so the first request waits
    // while the second is answered at once.
    const auto held = std::make_shared<ResponseGate>();
    server.on(kPath, [held](const testsupport::RecordedRequest& request) {
        MockResponse response = answer("新的回答。");
        if (request.body.find("慢") != std::string::npos) {
            response = answer("旧的回答。");
            response.gate = held;
        }
        return response;
    });
    input(0)->setText(QStringLiteral("慢的问题"));
    button(0)->click();
    // holding() of 1 means the first request has reached the server and is waiting at the gate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }, 10000));
    tick(0, 20s); // the cool-down is over, the first answer still on its way
    ASSERT_TRUE(button(0)->isEnabled());
    input(0)->setText(QStringLiteral("快的问题"));
    button(0)->click();
    ASSERT_TRUE(waitForOutput(0, QStringLiteral("新的回答。\n\n")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 10000));
    // release being true shows the held answer was still waiting, so the older answer really
    // arrives last.
    EXPECT_TRUE(held->release()) << "the older answer came before the newer question";
    ASSERT_TRUE(settleBackgroundJobs()); // the first request has ended, its answer in or given up
    // The late, older answer must not replace the newer one in the box.
    EXPECT_EQ(output(0)->toPlainText(), QStringLiteral("新的回答。\n\n"));
}

// Without a full stop there is nothing to split at, so no blank lines are added.
TEST_F(AiPanelTest, AnswerWithoutFullStopIsShownUnchanged) {
    server.on(kPath, answer("没有句号的回答\n第二行"));
    input(2)->setText(QStringLiteral("开箱"));
    button(2)->click();
    EXPECT_TRUE(waitForOutput(2, QStringLiteral("没有句号的回答\n第二行")));
}

// An empty body and one of only blanks both count as empty. The messages are cleared each round,
// so the final count of 1 means the second round gave one message and nothing came late.
TEST_F(AiPanelTest, AnEmptyAnswerEmptiesTheOutputBoxAndSaysSo) {
    for (const char* body : {"", " \r\n\t"}) {
        tick(0, 20s);
        server.on(kPath, answer(body));
        output(0)->setPlainText(QStringLiteral("上一次的回答"));
        input(0)->setText(QStringLiteral("问题"));
        messages.clear();
        button(0)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.empty(); }, 10000)) << "body: " << body;
        EXPECT_EQ(messages.last().text,
                  QStringLiteral("AI服务的回答是空的，没有生成任何内容。请稍后再试，或者换一种说法。"));
        EXPECT_EQ(messages.last().caption, QStringLiteral("生成失败"));
        EXPECT_TRUE(output(0)->toPlainText().isEmpty());
    }
    ASSERT_TRUE(settleBackgroundJobs());
    EXPECT_EQ(messages.messages().size(), 1u);
}

// The timer ticks every 1000 ms. The caption counts 19 down to 1; the twentieth tick restores 生成,
// enables the button and stops the timer, while generator 0 stays usable throughout.
TEST_F(AiPanelTest, ButtonCoolsDownForTwentySecondsCountingInItsCaption) {
    server.on(kPath, answer("好。"));
    input(1)->setText(QStringLiteral("关键词"));
    button(1)->click();
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_TRUE(timer(1)->isActive());
    EXPECT_EQ(timer(1)->interval(), 1000);
    EXPECT_TRUE(button(0)->isEnabled()); // generators cool down independently

    for (int left = 19; left >= 1; --left) {
        tick(1);
        EXPECT_EQ(button(1)->text(), QStringLiteral("生成%1").arg(left));
        EXPECT_FALSE(button(1)->isEnabled());
    }
    // The answer arrives during the pause and leaves the button alone.
    ASSERT_TRUE(waitForOutput(1, QStringLiteral("好。\n\n")));
    EXPECT_FALSE(button(1)->isEnabled());

    tick(1);
    EXPECT_EQ(button(1)->text(), QStringLiteral("生成"));
    EXPECT_TRUE(button(1)->isEnabled());
    EXPECT_FALSE(timer(1)->isActive());
}

TEST_F(AiPanelTest, LateTicksDoNotStretchTheCooldown) {
    server.on(kPath, answer("好。"));
    input(0)->setText(QStringLiteral("问题"));
    button(0)->click();
    // The remaining time comes from the clock, not from counting ticks. After 12.5 s there are 7.5
    // s left, shown rounded up as 8, and one more tick of 7.5 s reaches 20 s and ends the
    // cool-down.
    tick(0, 12500ms);
    EXPECT_EQ(button(0)->text(), QStringLiteral("生成8"));
    tick(0, 7500ms);
    EXPECT_TRUE(button(0)->isEnabled());
    EXPECT_EQ(button(0)->text(), QStringLiteral("生成"));
}

TEST_F(AiPanelTest, ClosingTheWindowDuringARequestDropsTheLateAnswer) {
    const auto held = std::make_shared<ResponseGate>();
    MockResponse slow = answer("迟到的回答。");
    slow.gate = held;
    server.on(kPath, slow);
    input(2)->setText(QStringLiteral("主题"));
    button(2)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }, 10000));
    // Deleting the window while the answer is held at the gate removes the panel's widgets. The
    // answer released afterwards must show no message.
    delete mainWindow;
    EXPECT_TRUE(held->release()) << "the answer came before the window closed";
    ASSERT_TRUE(settleBackgroundJobs()); // the request has ended after its widgets were gone
    // The QPointer has turned null, so TearDown deletes nothing.
    EXPECT_TRUE(mainWindow.isNull());
    EXPECT_TRUE(messages.empty());
}

} // namespace
