/*
 * Tests how the AI completion client builds its requests. completionBody must give the exact
 * compact JSON the service expects for every generator in kGenerators, with any input escaped so
 * that a JSON reader returns it unchanged. completionRequest must build the URL, the
 * CRLF-separated header block and the cookie string from a ServiceConfig. formatAnswer must break
 * a returned answer into paragraphs. parseObject is the shared helper that reads a body back with
 * Qt's JSON reader.
 */
#include "tools/ai/completion.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// Uses EXPECT rather than ASSERT, so a parse error is reported but the test goes on. The returned
// object may then be empty, and the caller's member-count check fails as well.
QJsonObject parseObject(const std::string& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << body << ": " << error.errorString().toStdString();
    return document.object();
}

TEST(CompletionBody, MatchesTheServiceFormatForPlainInput) {
    EXPECT_EQ(ai::completionBody(ai::Generator::Encyclopedia, "你好"),
              R"({"templateName":"encyclopedia","input":"你好","stream":true})");
}

// Each template name differs from its enumerator's name, so these three pairs are the lookup table
// being tested.
TEST(CompletionBody, NamesEachGeneratorsTemplate) {
    EXPECT_EQ(ai::templateName(ai::Generator::Encyclopedia), "encyclopedia");
    EXPECT_EQ(ai::templateName(ai::Generator::Article), "blog-generator");
    EXPECT_EQ(ai::templateName(ai::Generator::VideoScript), "video-script-creator");
}

// One input to push through every generator. name labels the case in test names and in failure
// output.
struct BodyCase {
    const char* name;
    std::string input;
    std::string expectedInput; // what a JSON reader gets back (UTF-8)
};

// Makes gtest print just the case name instead of the input bytes, which may hold control
// characters, a NUL or invalid UTF-8.
void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class CompletionBodyRoundTrip : public testing::TestWithParam<BodyCase> {};

// Whatever the user types, the body stays valid JSON and gives the input back unchanged.
TEST_P(CompletionBodyRoundTrip, IsValidJsonWithTheInputIntact) {
    // Each case is checked against every generator, so escaping cannot depend on the template.
    const BodyCase& c = GetParam();
    for (const ai::Generator generator : ai::kGenerators) {
        const std::string body = ai::completionBody(generator, c.input);
        // JSON allows no raw control characters inside strings (Qt's reader lets them pass).
        EXPECT_TRUE(std::ranges::none_of(body, [](unsigned char c) { return c < 0x20; })) << body;
        const QJsonObject object = parseObject(body);
        // Exactly three members, so the input cannot add keys by breaking out of its string.
        ASSERT_EQ(object.size(), 3) << body;
        EXPECT_EQ(object.value(QStringLiteral("templateName")).toString().toStdString(),
                  ai::templateName(generator));
        EXPECT_EQ(object.value(QStringLiteral("input")).toString().toStdString(), c.expectedInput);
        EXPECT_EQ(object.value(QStringLiteral("stream")), QJsonValue(true));
        // Members in the service's order, no blanks outside the strings.
        const auto templateAt = body.find("\"templateName\":");
        const auto inputAt = body.find("\"input\":");
        const auto streamAt = body.rfind(",\"stream\":true}");
        EXPECT_EQ(templateAt, 1u);
        EXPECT_LT(templateAt, inputAt);
        EXPECT_LT(inputAt, streamAt);
        EXPECT_EQ(streamAt + 15, body.size());
    }
}

// In the raw strings, "\n" in the Backslash case is a backslash and an n, not a line break.
// ControlCharacters is built with explicit lengths so the embedded NUL is kept. In InvalidUtf8,
// each bad byte becomes one U+FFFD: \xff, the lone \xc3 before z, and each of the three bytes of
// the surrogate encoding \xed\xa0\x80. That gives five replacement characters in total.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CompletionBodyRoundTrip,
    testing::Values(BodyCase{"Quotes", R"(他说"好")", R"(他说"好")"},
                    BodyCase{"Backslash", R"(C:\路径\n)", R"(C:\路径\n)"},
                    BodyCase{"QuoteAndBackslash", R"(a\"b)", R"(a\"b)"},
                    BodyCase{"LineBreaksAndTab", "一\r\n二\n三\t四", "一\r\n二\n三\t四"},
                    BodyCase{"ControlCharacters",
                             std::string("a\x01\x1f\b\f", 5) + std::string(1, '\0') + "z",
                             std::string("a\x01\x1f\b\f", 5) + std::string(1, '\0') + "z"},
                    BodyCase{"FourByteCharacter", "好物😀推荐", "好物😀推荐"},
                    BodyCase{"LineSeparator", "a\u2028b\u2029c", "a\u2028b\u2029c"},
                    BodyCase{"InvalidUtf8", "a\xff\xc3z\xed\xa0\x80", "a\uFFFD\uFFFDz\uFFFD\uFFFD\uFFFD"},
                    BodyCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// The ServiceConfig values go in order: service host, front-end host, access token, refresh token.
// Origin carries no trailing slash and referer does.
TEST(CompletionRequest, GoesToTheServiceWithTheFrontEndAsOriginAndNoPseudoHeaders) {
    const ai::ServiceConfig config{"ai.example.test", "web.example.test", "ACCESS", "REFRESH"};
    const ai::CompletionRequest request = ai::completionRequest(ai::Generator::Article, "键盘", config);

    EXPECT_EQ(request.url, "https://ai.example.test/api/create-completion");
    EXPECT_EQ(request.body, ai::completionBody(ai::Generator::Article, "键盘"));
    EXPECT_NE(request.headers.find("content-type: application/json"), std::string::npos);
    EXPECT_NE(request.headers.find("origin: https://web.example.test\r\n"), std::string::npos);
    EXPECT_NE(request.headers.find("referer: https://web.example.test/\r\n"), std::string::npos);
    // Lines an HTTP client cannot send or must compute itself are not in the block, and only the
    // encodings the client decodes are offered.
    for (const std::string_view line : {"\n:", "content-length", ", br"})
        EXPECT_EQ(request.headers.find(line), std::string::npos) << line;
    // Only gzip and deflate are offered. The loop above has already ruled out ", br".
    EXPECT_NE(request.headers.find("accept-encoding: gzip, deflate\r\n"), std::string::npos);
    // A leading ':' would be a pseudo-header on the first line. The "\n:" probe above covers the
    // lines after it.
    EXPECT_NE(request.headers[0], ':');
    // The two tokens go into their cookie names and are joined with "; ".
    EXPECT_EQ(request.cookies, "x-jike-access-token=ACCESS; x-jike-refresh-token=REFRESH");
}

// A host that already has a scheme, a port and a trailing slash is used as given, with no doubled
// slash before /api. The front end without a trailing slash gets one added only in referer.
TEST(CompletionRequest, TakesAHostWithSchemeAndPortAsItIs) {
    const ai::ServiceConfig config{"http://127.0.0.1:8080/", "http://127.0.0.1:9090", "a", "r"};
    const ai::CompletionRequest request = ai::completionRequest(ai::Generator::Encyclopedia, "x", config);
    EXPECT_EQ(request.url, "http://127.0.0.1:8080/api/create-completion");
    EXPECT_NE(request.headers.find("referer: http://127.0.0.1:9090/\r\n"), std::string::npos);
}

// Each "。" is followed by two newlines, and text after the last full stop gets none. A body with
// no full stop, such as a JSON error, passes through unchanged.
TEST(FormatAnswer, EndsAParagraphAfterEveryFullStop) {
    struct Case {
        std::string body;
        std::string shown;
    };
    const Case cases[] = {
        {"第一句。第二句。", "第一句。\n\n第二句。\n\n"},
        {"没有句号的回答", "没有句号的回答"},
        {"", ""},
        {"。", "。\n\n"},
        {"a。b", "a。\n\nb"},
        {"{\"error\":\"busy\"}", "{\"error\":\"busy\"}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ai::formatAnswer(c.body), c.shown) << c.body;
}

} // namespace
