/*
 * Exercises net::WebRequest end to end against local servers. Each test registers canned answers
 * on a MockHttpServer, the trickling server or a TLS-enabled mock server. It then sends one
 * request built from WebRequestOptions and checks two things: the WebAnswer, and what the server
 * recorded of the request. Small helpers unpack the answer's expected-style body into a failure
 * kind, a detail text or an optional body, so table-driven rows compare in one expression. The
 * fixture's `get` aims every request at the shared server, and SetUp ends a test early when that
 * server could not listen.
 */
#include "net/web_request.h"

#include "mock_http_server.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using net::HttpMethod;
using testsupport::MockHttpServer;
using testsupport::MockResponse;
using testsupport::RecordedRequest;

// The exact User-Agent value the client must add when it completes headers; the header test
// compares against it character for character.
constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

/// Compresses with zlib; `windowBits` 15 + 16 gives gzip, 15 a zlib stream, -15 raw deflate.
std::string compress(const std::string& data, int windowBits) {
    // Zero-initialised so the allocation hooks are null and zlib uses its default allocator.
    z_stream stream{};
    // The window bits select the wrapper: gzip, zlib or raw. Memory level 8 and the default
    // strategy are zlib's usual values.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer is sized from deflateBound plus slack so one Z_FINISH call can write the whole
    // stream. With too small a buffer, deflate would not reach Z_STREAM_END and the check below
    // fails.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    // The const_cast is needed only because zlib's input pointer is non-const; deflate only reads
    // the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The worst-case buffer is trimmed down to the bytes deflate actually produced.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/// How the exchange failed, None when a body came.
net::WebFailure failureOf(const net::WebAnswer& answer) {
    // The body is an expected-like value, so error() is read only when no body is present.
    return answer.body ? net::WebFailure::None : answer.body.error().kind;
}

/// The client's description of the failure, for the checks' messages.
std::string detailOf(const net::WebAnswer& answer) {
    return answer.body ? std::string() : answer.body.error().detail;
}

/// The body, nullopt when the exchange failed.
std::optional<std::string> bodyOrNothing(const net::WebAnswer& answer) {
    // The body is copied out so rows can compare an optional against an optional, with nullopt
    // standing for failure.
    return answer.body ? std::optional(*answer.body) : std::nullopt;
}

/// The names of the headers as they arrived, in the server's order.
std::vector<std::string> headerNames(const RecordedRequest& request) {
    std::vector<std::string> names;
    for (const auto& header : request.headers)
        names.push_back(header.first);
    return names;
}

// Compares names exactly as sent and case-sensitively, so a check can tell "accept-encoding" from
// "Accept-Encoding" whatever the recorded request's own lookups do.
bool hasHeaderNamedExactly(const RecordedRequest& request, const std::string& name) {
    for (const auto& header : request.headers)
        if (header.first == name)
            return true;
    return false;
}

/// Answers "/trickle" with `bytes` bytes, one every 50 ms: never idle long enough for the per-phase
/// time-out, which the mock server's whole-body answers cannot show.
class TricklingServer {
public:
    // Registers the route, binds an ephemeral port on loopback and starts the listening thread
    // only when the bind gave a positive port; otherwise isListening reports false.
    explicit TricklingServer(std::size_t bytes) {
        m_server.Get("/trickle", [this, bytes](const httplib::Request&, httplib::Response& response) {
            // httplib calls this provider repeatedly, passing the offset of bytes already sent.
            // Each call writes one byte after a 50 ms pause, so 20 bytes take about a second.
            response.set_chunked_content_provider(
                "text/plain", [this, bytes](std::size_t offset, httplib::DataSink& sink) {
                    // Checking m_stopping lets the destructor end a stream still in progress at
                    // the next call, instead of waiting for every byte.
                    if (offset >= bytes || m_stopping) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    // The provider returns sink.write's result, so a failed write ends the stream.
                    return sink.write("t", 1);
                });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port > 0)
            m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // The steps run in a fixed order. The stop flag is set first so providers finish, then the
    // server is stopped so listen_after_bind returns, and only then is the thread joined.
    ~TricklingServer() {
        m_stopping = true;
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool isListening() const { return m_port > 0; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/trickle"; }

private:
    httplib::Server m_server;
    // Atomic because server threads read it while the destructor writes it from the test thread.
    std::atomic<bool> m_stopping{false};
    int m_port = -1;
    std::thread m_thread;
};

class WebRequestTest : public testing::Test {
protected:
    // Asserting here ends every test of the fixture at once when the mock server failed to listen.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // The options are taken by value and their url is overwritten, so callers set only the other
    // fields and any url they pass is ignored.
    net::WebAnswer get(const std::string& path, net::WebRequestOptions options = {}) {
        options.url = server.url(path);
        return net::WebRequest(options);
    }

    MockHttpServer server;
};

TEST_F(WebRequestTest, SendsEachMethodByItsIndex) {
    server.on("/m", MockResponse{.body = "ok"});
    // The last two rows use indices outside the named methods, 8 and -1; both must go out as GET.
    struct Case {
        HttpMethod method;
        const char* expected;
    } cases[] = {{HttpMethod::Get, "GET"},
                 {HttpMethod::Post, "POST"},
                 {HttpMethod::Head, "HEAD"},
                 {HttpMethod::Put, "PUT"},
                 {HttpMethod::Options, "OPTIONS"},
                 {HttpMethod::Delete, "DELETE"},
                 {HttpMethod::Trace, "TRACE"},
                 {HttpMethod::Connect, "CONNECT"},
                 {static_cast<HttpMethod>(8), "GET"},
                 {static_cast<HttpMethod>(-1), "GET"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(static_cast<int>(row.method));
        const net::WebAnswer answer = get("/m", {.method = row.method});
        ASSERT_TRUE(answer.body) << detailOf(answer);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, row.expected);
        EXPECT_EQ(answer.status, 200);
        // A HEAD answer carries no body, so the body is expected to be empty even though the route
        // answers "ok".
        EXPECT_EQ(*answer.body, row.method == HttpMethod::Head ? "" : "ok");
    }
}

TEST_F(WebRequestTest, CompletesAndCapitalisesTheHeaders) {
    server.on("/h", MockResponse{});
    const std::string url = server.url("/h");
    struct Expected {
        std::string name;                 // exactly as it must arrive
        std::optional<std::string> value; // nullopt: must not arrive
    };
    // The rows show the header rules. "accept-encoding" becomes "Accept-Encoding", a caller's own
    // Accept suppresses the default one, and a keep-alive Connection line is dropped while close
    // is sent. Lines with an empty name, a space in the name or no colon are skipped without
    // failing the request. A repeated name keeps its last value.
    struct Case {
        const char* name;
        std::string headers;
        bool complete = true;
        bool normalize = true;
        HttpMethod method = HttpMethod::Get;
        std::vector<Expected> expected;
    } cases[] = {
        {"defaults for an empty block",
         "",
         true,
         true,
         HttpMethod::Get,
         {{"Accept", "*/*"},
          {"Referer", url},
          {"Accept-Language", "zh-cn"},
          {"User-Agent", kAgent},
          {"Content-Type", std::nullopt}}},
        {"post gets a form content type",
         "",
         true,
         true,
         HttpMethod::Post,
         {{"Content-Type", "application/x-www-form-urlencoded"}}},
        {"dashed name capitalised",
         "accept-encoding: identity",
         true,
         true,
         HttpMethod::Get,
         {{"Accept-Encoding", "identity"}}},
        {"every part capitalised",
         "sec-ch-ua-mobile: ?0",
         true,
         true,
         HttpMethod::Get,
         {{"Sec-Ch-Ua-Mobile", "?0"}}},
        {"own accept kept and not doubled",
         "accept: text/html",
         true,
         true,
         HttpMethod::Get,
         {{"Accept", "text/html"}}},
        {"keep-alive line not sent",
         "Connection: keep-alive",
         true,
         true,
         HttpMethod::Get,
         {{"Connection", std::nullopt}}},
        {"close line sent", "Connection: close", true, true, HttpMethod::Get, {{"Connection", "close"}}},
        {"case kept when not normalising",
         "x-lower-case: 1",
         false,
         false,
         HttpMethod::Get,
         {{"x-lower-case", "1"}}},
        {"nothing added when not completing",
         "",
         false,
         true,
         HttpMethod::Get,
         {{"Accept", std::nullopt}, {"User-Agent", std::nullopt}, {"Referer", std::nullopt}}},
        {"one line without CR LF", "X-One: 1", false, true, HttpMethod::Get, {{"X-One", "1"}}},
        {"unsendable lines dropped, the rest sent",
         ": empty\r\nbad name: 1\r\nnocolon\r\nX-Good: 2",
         false,
         false,
         HttpMethod::Get,
         {{"X-Good", "2"}, {"bad name", std::nullopt}}},
        {"later line replaces earlier",
         "X-Twice: 1\r\nX-Twice: 2",
         false,
         true,
         HttpMethod::Get,
         {{"X-Twice", "2"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Called directly rather than through get because the url is already fixed and every
        // option comes from the row.
        const net::WebAnswer answer = net::WebRequest({.url = url,
                                                       .method = row.method,
                                                       .headers = row.headers,
                                                       .completeHeaders = row.complete,
                                                       .normalizeHeaderCase = row.normalize});
        ASSERT_TRUE(answer.body) << detailOf(answer);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        for (const Expected& expected : row.expected) {
            SCOPED_TRACE(expected.name);
            if (!expected.value) {
                EXPECT_EQ(request->headerCount(expected.name), 0u);
                continue;
            }
            // The exact spelling is checked as well as the count, and every received name is
            // printed on failure to show what casing arrived.
            EXPECT_TRUE(hasHeaderNamedExactly(*request, expected.name))
                << testing::PrintToString(headerNames(*request));
            // A count of one proves that completion does not double a header the caller gave, e.g.
            // "accept: text/html" yields a single Accept.
            EXPECT_EQ(request->headerCount(expected.name), 1u);
            EXPECT_EQ(request->header(expected.name), expected.value);
        }
    }
}

TEST_F(WebRequestTest, SendsBodiesWithTheirRealLength) {
    server.on("/b", MockResponse{});
    // The length is given explicitly so the embedded NUL bytes are kept; building the string from
    // the pointer alone would stop at the first NUL.
    const std::string binary("\0\x01\xFFzip\0end", 9);
    // When bodyBytes is non-empty it is sent instead of body, as the binary row expects.
    struct Case {
        const char* name;
        HttpMethod method;
        std::string body, bodyBytes, headers, expected;
    } cases[] = {
        {"form post", HttpMethod::Post, "a=1&b=中文", "", "", "a=1&b=中文"},
        {"binary body wins over text", HttpMethod::Post, "text", binary, "", binary},
        {"put", HttpMethod::Put, "payload", "", "", "payload"},
        {"lying length header ignored", HttpMethod::Post, "12345", "", "Content-Length: 1", "12345"},
        {"empty post", HttpMethod::Post, "", "", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const net::WebAnswer answer =
            get("/b",
                {.method = row.method, .body = row.body, .headers = row.headers, .bodyBytes = row.bodyBytes});
        ASSERT_TRUE(answer.body) << detailOf(answer);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->body, row.expected);
        // Content-Length must match the bytes actually sent. "12345" goes out with 5 despite the
        // caller's "Content-Length: 1", and size() counts the multibyte characters of the form
        // body byte by byte.
        EXPECT_EQ(request->header("Content-Length"), std::to_string(row.expected.size()));
    }
}

TEST_F(WebRequestTest, SendsAndMergesCookies) {
    server.on("/c", MockResponse{.headers = {{"Set-Cookie", "b=3; Path=/"}, {"Set-Cookie", "a=deleted"}}});
    server.on("/plain", MockResponse{});

    // With merging, the answer's cookies combine what was sent with Set-Cookie. b is updated to 3,
    // a disappears because it came back as "deleted", and the Path attribute is not kept.
    net::WebAnswer answer = get("/c", {.cookies = "a=1; b=2"});
    ASSERT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(server.lastRequest()->header("Cookie"), "a=1; b=2");
    EXPECT_EQ(answer.cookies, "b=3");
    EXPECT_EQ(answer.returnedCookies, "b=3");

    // Without merging, answer.cookies stays exactly as sent, while returnedCookies lists every
    // Set-Cookie pair in arrival order, without attributes.
    answer = get("/c", {.cookies = "a=1; b=2", .mergeCookies = false});
    EXPECT_EQ(answer.cookies, "a=1; b=2");
    EXPECT_EQ(answer.returnedCookies, "b=3; a=deleted");

    // A leading "Cookie: " in the caller's string is stripped before the header is sent, and the
    // stored cookies lose it too.
    answer = get("/plain", {.cookies = "Cookie: a=1"});
    EXPECT_EQ(server.lastRequest()->header("Cookie"), "a=1");
    EXPECT_EQ(answer.cookies, "a=1");

    // A cookie string containing CR LF is not sent at all: neither the Cookie header nor the line
    // after the break reaches the server.
    answer = get("/plain", {.cookies = "a=1\r\nX-Injected: 1"});
    EXPECT_EQ(server.lastRequest()->headerCount("Cookie"), 0u);
    EXPECT_EQ(server.lastRequest()->headerCount("X-Injected"), 0u);

    // With no cookies given, no Cookie header goes out, answer.cookies is empty (falsy) and
    // returnedCookies is an empty string.
    answer = get("/plain");
    EXPECT_EQ(server.lastRequest()->headerCount("Cookie"), 0u);
    EXPECT_FALSE(answer.cookies);
    EXPECT_EQ(answer.returnedCookies, "");
}

TEST_F(WebRequestTest, ReturnsStatusAndHeadersOfTheFinalAnswer) {
    server.on("/from", MockResponse{.status = 302, .body = "moved", .headers = {{"Location", "/to"}}});
    server.on("/to", MockResponse{.body = "arrived", .headers = {{"X-Final", "yes"}}});

    // After a followed redirect, only the final answer's status, body and headers are reported.
    // The header text holds no status line and does not end in CR LF.
    net::WebAnswer answer = get("/from");
    ASSERT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(*answer.body, "arrived");
    EXPECT_NE(answer.headers.find("X-Final: yes"), std::string::npos);
    EXPECT_EQ(answer.headers.find("Location"), std::string::npos);
    EXPECT_EQ(answer.headers.find("HTTP/"), std::string::npos);
    EXPECT_FALSE(answer.headers.ends_with("\r\n"));

    // With noRedirect, the 302 itself is the answer, with its body and Location header.
    answer = get("/from", {.noRedirect = true});
    ASSERT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(*answer.body, "moved");
    EXPECT_NE(answer.headers.find("Location: /to"), std::string::npos);

    // An error status still counts as a received body; only the status code reports the 404.
    answer = get("/nowhere");
    EXPECT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(answer.status, 404);

    // A Location pointing back at itself makes the client stop after a bounded number of hops and
    // report BadAnswer.
    server.on("/loop", MockResponse{.status = 302, .headers = {{"Location", "/loop"}}});
    answer = get("/loop");
    EXPECT_EQ(failureOf(answer), net::WebFailure::BadAnswer) << detailOf(answer);
    EXPECT_LE(server.requests().size(), 30u); // it gave up instead of following forever
}

// A redirect the client does not follow is the server's doing, not a bad address: the failure says
// where the server sent the request.
TEST_F(WebRequestTest, ARefusedRedirectNamesWhereTheServerSentTheRequest) {
    // Each Location with a scheme other than http or https must fail as RefusedRedirect and report
    // the target exactly as the server sent it.
    for (const std::string target :
         {"ftp://127.0.0.1/files/", "file:///etc/passwd", "gopher://127.0.0.1/", "javascript:alert(1)"}) {
        SCOPED_TRACE(target);
        server.on("/away", MockResponse{.status = 302, .headers = {{"Location", target}}});
        const net::WebAnswer answer = get("/away");
        ASSERT_FALSE(answer.body);
        EXPECT_EQ(answer.body.error().kind, net::WebFailure::RefusedRedirect) << detailOf(answer);
        EXPECT_EQ(answer.body.error().redirectTarget, target);
    }
    // An address of our own that the client cannot use is still a bad address.
    const net::WebAnswer own = net::WebRequest({.url = "ftp://127.0.0.1/"});
    ASSERT_FALSE(own.body);
    EXPECT_EQ(own.body.error().kind, net::WebFailure::BadAddress) << detailOf(own);
    EXPECT_EQ(own.body.error().redirectTarget, "");
}

TEST_F(WebRequestTest, DecodesCompressedAnswers) {
    // The multibyte prefix checks that the bytes survive decoding unchanged; the long run of 'x'
    // gives zlib something to shrink.
    const std::string text = "物流信息 " + std::string(5000, 'x');
    server.on("/gzip",
              MockResponse{.body = compress(text, 15 + 16), .headers = {{"Content-Encoding", "gzip"}}});
    server.on("/zlib",
              MockResponse{.body = compress(text, 15), .headers = {{"Content-Encoding", "deflate"}}});
    // Content-Encoding "deflate" must be accepted both with the zlib wrapper and as a raw stream.
    server.on("/raw",
              MockResponse{.body = compress(text, -15), .headers = {{"Content-Encoding", "deflate"}}});
    server.on("/corrupt", MockResponse{.body = "not gzip at all", .headers = {{"Content-Encoding", "gzip"}}});
    // Only the first 40 bytes of a valid gzip stream are sent, so decoding ends early; this must
    // fail rather than return partial text.
    server.on("/truncated", MockResponse{.body = compress(text, 15 + 16).substr(0, 40),
                                         .headers = {{"Content-Encoding", "gzip"}}});

    for (const char* path : {"/gzip", "/zlib", "/raw"}) {
        SCOPED_TRACE(path);
        const net::WebAnswer answer = get(path);
        ASSERT_TRUE(answer.body) << detailOf(answer);
        EXPECT_EQ(*answer.body, text);
    }
    for (const char* path : {"/corrupt", "/truncated"}) {
        SCOPED_TRACE(path);
        const net::WebAnswer answer = get(path);
        EXPECT_EQ(failureOf(answer), net::WebFailure::BadAnswer) << detailOf(answer);
    }
}

TEST_F(WebRequestTest, FailsAnswersLargerThanTheLimit) {
    const std::string big(20000, 'z');
    server.on("/big", MockResponse{.body = big});
    // 20000 repeated bytes compress to far fewer, yet the limit applies to the decoded size, so
    // this route fails at 10000 just like the plain one.
    server.on("/bomb",
              MockResponse{.body = compress(big, 15 + 16), .headers = {{"Content-Encoding", "gzip"}}});
    for (const char* path : {"/big", "/bomb"}) {
        SCOPED_TRACE(path);
        net::WebAnswer answer = get(path, {.maxBodyBytes = 10000});
        EXPECT_EQ(failureOf(answer), net::WebFailure::TooLarge) << detailOf(answer) << " compressed or not";
        // A limit equal to the body's size, 20000 for 20000 bytes, is accepted, so the limit is
        // inclusive.
        answer = get(path, {.maxBodyBytes = 20000});
        ASSERT_TRUE(answer.body) << detailOf(answer);
        EXPECT_EQ(*answer.body, big);
    }
}

TEST_F(WebRequestTest, NetworkFailuresGiveAFailedEmptyAnswer) {
    // The server waits 6 before answering, while the request allows 1 in the same units, so the
    // wait must end in TimedOut.
    server.on("/stall", MockResponse{.body = "late", .delay = std::chrono::seconds(6)});
    // The server closes the connection after 10 of the 1000 promised bytes; a short body is
    // BadAnswer, not a shorter success.
    server.on("/cut", MockResponse{.body = std::string(1000, 'c'), .cutAfterBytes = 10});

    net::WebAnswer answer = get("/stall", {.timeout = 1});
    EXPECT_EQ(failureOf(answer), net::WebFailure::TimedOut) << detailOf(answer);

    answer = get("/cut");
    EXPECT_EQ(failureOf(answer), net::WebFailure::BadAnswer) << detailOf(answer);

    // The port comes from a server destroyed at the end of the block, so nothing listens on it
    // when the request is sent.
    int closedPort = 0;
    {
        MockHttpServer gone;
        closedPort = gone.port();
    }
    answer =
        net::WebRequest({.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/", .cookies = "a=1"});
    EXPECT_EQ(failureOf(answer), net::WebFailure::Unreachable) << detailOf(answer);
    // A failed exchange reports status 0.
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.cookies, "a=1"); // the caller's cookies survive a failure
}

TEST(WebRequestDeadlineTest, TheOverallCapEndsATricklingAnswer) {
    TricklingServer trickling(20); // about a second in all
    ASSERT_TRUE(trickling.isListening());
    // overallTimeout bounds the whole exchange, while timeout bounds each idle wait. With a byte
    // every 50 ms, timeout 1 never fires, so only the 300 ms cap can stop the roughly one-second
    // trickle. A cap of zero means the default, which lets all 20 bytes arrive.
    struct Case {
        const char* name;
        std::chrono::milliseconds overallTimeout;
        bool failed;
    } cases[] = {
        {"cap shorter than the trickle", std::chrono::milliseconds(300), true},
        {"default cap lets it finish", net::kDefaultOverallTimeout, false},
        {"no cap given means the default", std::chrono::milliseconds(0), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const net::WebAnswer answer =
            net::WebRequest({.url = trickling.url(), .timeout = 1, .overallTimeout = row.overallTimeout});
        if (row.failed)
            EXPECT_EQ(failureOf(answer), net::WebFailure::TimedOut) << detailOf(answer);
        else
            EXPECT_EQ(bodyOrNothing(answer), std::string(20, 't')) << detailOf(answer);
    }
}

TEST_F(WebRequestTest, AStopRequestAbortsTheExchange) {
    // The gate makes the server hold the request instead of answering; holding() reports how many
    // requests are being held.
    const auto held = std::make_shared<testsupport::ResponseGate>();
    server.on("/stall", MockResponse{.body = "late", .gate = held});
    server.on("/quick", MockResponse{.body = "quick"});

    // Stops once the server holds the request, i.e. in the middle of the exchange.
    std::atomic<int> asked{0};
    // The client polls this callback during the exchange. It turns true only once the server holds
    // the request, so the stop lands after sending and before any answer.
    net::WebAnswer answer = get("/stall", {.stopRequested = [&] {
                                    ++asked;
                                    return held->holding() > 0;
                                }});
    EXPECT_EQ(failureOf(answer), net::WebFailure::Stopped) << detailOf(answer);
    // The count proves the callback was actually consulted.
    EXPECT_GT(asked, 0);
    // Releasing the gate lets the held handler finish so the server can shut down; the check
    // expects a request to still have been held at that point.
    EXPECT_TRUE(held->release()) << "the answer went out before the stop";

    // A callback that never asks to stop must leave an ordinary exchange untouched.
    answer = get("/quick", {.stopRequested = [] { return false; }});
    ASSERT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(*answer.body, "quick");
}

TEST_F(WebRequestTest, RefusesUrlsThatAreNotHttp) {
    // The empty string and an unparsable text also count as BadAddress, alongside the non-http
    // schemes.
    for (const std::string url :
         {"file:///etc/hostname", "ftp://127.0.0.1/", "", "not a url", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(url);
        const net::WebAnswer answer = net::WebRequest({.url = url});
        EXPECT_EQ(failureOf(answer), net::WebFailure::BadAddress) << detailOf(answer);
    }
    // A line break in the URL would otherwise smuggle a header into the request.
    server.on("/a", MockResponse{.body = "reached"});
    // get appends this text to the server's address, so the URL itself contains CR LF. The request
    // must fail, and no recorded request may carry the extra header.
    const net::WebAnswer answer = get("/a HTTP/1.1\r\nX-Smuggled: 1\r\n\r\nGET /a");
    EXPECT_FALSE(answer.body);
    for (const RecordedRequest& request : server.requests())
        EXPECT_EQ(request.headerCount("X-Smuggled"), 0u);
}

TEST_F(WebRequestTest, SendsThroughAProxyWithBasicCredentials) {
    const std::string target = "http://127.0.0.1:1/via-proxy"; // only the proxy is ever contacted
    // The route is registered under the full absolute URL because a request sent through a proxy
    // names its target in absolute form.
    server.on(target, MockResponse{.body = "proxied"});
    struct Case {
        const char* name;
        std::string user, password, expected;
    } cases[] = {
        {"ascii", "user", "pass", "Basic dXNlcjpwYXNz"},
        {"gbk bytes of the credentials", "用户", "pw", "Basic 08O7pzpwdw=="},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const net::WebAnswer answer = net::WebRequest(
            {.url = target, .proxy = server.baseUrl(), .proxyUser = row.user, .proxyPassword = row.password});
        ASSERT_TRUE(answer.body) << detailOf(answer);
        EXPECT_EQ(*answer.body, "proxied");
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        // The recorded target is the absolute URL, which shows the request went to the proxy
        // rather than to port 1.
        EXPECT_EQ(request->target, target);
        EXPECT_EQ(request->header("Proxy-Authorization"), row.expected);
    }
}

TEST_F(WebRequestTest, EscapesNonAsciiUrls) {
    // The route is registered under the raw path. The client must escape the non-ASCII path and
    // query, and the server decodes them back.
    server.on("/路径", MockResponse{.body = "found"});
    const net::WebAnswer answer = get("/路径?q=中 文");
    ASSERT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(*answer.body, "found");
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    ASSERT_EQ(request->query.size(), 1u);
    // The space inside the query value survives the escaping, so "中 文" arrives as one parameter,
    // not two.
    EXPECT_EQ(request->query[0].second, "中 文");
}

TEST_F(WebRequestTest, CredentialsFlagZeroAnswersTheServersChallenge) {
    const std::string target = "http://127.0.0.1:1/guarded"; // only the proxy is ever contacted
    // The handler answers 401 with a Basic challenge until a request carries Authorization; only
    // the retried request gets the body.
    server.on(target, [](const RecordedRequest& request) {
        if (!request.header("Authorization"))
            return MockResponse{.status = 401, .headers = {{"WWW-Authenticate", "Basic realm=\"x\""}}};
        return MockResponse{.body = "welcome"};
    });
    // With proxyCredentialsFlag 0, the proxy user and password answer the server's own challenge,
    // not the proxy. The final request carries Authorization and no Proxy-Authorization.
    const net::WebAnswer answer = net::WebRequest({.url = target,
                                                   .proxy = server.baseUrl(),
                                                   .proxyUser = "user",
                                                   .proxyPassword = "pass",
                                                   .proxyCredentialsFlag = 0});
    ASSERT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(*answer.body, "welcome");
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    // This is the same expected value as the ascii proxy row, since the user and password are the
    // same.
    EXPECT_EQ(request->header("Authorization"), "Basic dXNlcjpwYXNz");
    EXPECT_EQ(request->headerCount("Proxy-Authorization"), 0u);
}

TEST_F(WebRequestTest, ConcurrentRequestsDoNotInterfere) {
    server.on("/echo", [](const RecordedRequest& request) { return MockResponse{.body = request.body}; });
    std::vector<std::string> bodies(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bodies.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own slot, so no lock is needed. value_or("") turns any
            // failed request into a visible mismatch instead of a throw.
            bodies[i] = net::WebRequest({.url = server.url("/echo"),
                                         .method = HttpMethod::Post,
                                         .body = "n=" + std::to_string(i)})
                            .body.value_or("");
        });
    // All threads are joined before the bodies are read, so every write is complete and visible.
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(bodies[i], "n=" + std::to_string(i));
}

class WebRequestTlsTest : public testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path& directory = m_directory.path();
        std::filesystem::create_directories(directory / "ip");
        std::filesystem::create_directories(directory / "other");
        ipCertificate = testsupport::makeSelfSignedCertificate(directory / "ip", "IP:127.0.0.1");
        otherCertificate = testsupport::makeSelfSignedCertificate(directory / "other", "DNS:other.invalid");
        ASSERT_TRUE(ipCertificate && otherCertificate) << "openssl could not make a certificate";
    }
    TemporaryDirectory m_directory;
    std::optional<testsupport::TlsFiles> ipCertificate;
    std::optional<testsupport::TlsFiles> otherCertificate;
};

TEST_F(WebRequestTlsTest, RedirectsFromHttpsStayOnHttps) {
    MockHttpServer secure(*ipCertificate);
    MockHttpServer plain;
    ASSERT_TRUE(secure.isListening() && plain.isListening());
    // The self-signed certificate itself serves as the CA bundle, so the client can verify the
    // secure server.
    const std::string ca = ipCertificate->certificate.string();
    secure.on("/answer", MockResponse{.body = "secure"});
    plain.on("/answer", MockResponse{.body = "plain"});
    secure.on("/to-plain", MockResponse{.status = 302, .headers = {{"Location", plain.url("/answer")}}});
    secure.on("/to-secure", MockResponse{.status = 301, .headers = {{"Location", secure.url("/answer")}}});
    plain.on("/to-secure", MockResponse{.status = 302, .headers = {{"Location", secure.url("/answer")}}});
    plain.on("/to-plain", MockResponse{.status = 302, .headers = {{"Location", plain.url("/answer")}}});
    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> body; // nullopt: the request fails
    } cases[] = {
        {"https to http is a failure", secure.url("/to-plain"), std::nullopt},
        {"so with the scheme in capitals", "HTTPS" + secure.url("/to-plain").substr(5), std::nullopt},
        {"https to https is followed", secure.url("/to-secure"), "secure"},
        {"http to https is followed", plain.url("/to-secure"), "secure"},
        {"http to http is followed", plain.url("/to-plain"), "plain"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The plain server's request count is taken before the exchange, so a refused downgrade is
        // proven by no new request arriving there.
        const std::size_t plainAsked = plain.requests().size();
        const net::WebAnswer answer = net::WebRequest({.url = row.url, .caBundlePath = ca});
        EXPECT_EQ(bodyOrNothing(answer), row.body) << detailOf(answer);
        if (!row.body) {
            EXPECT_EQ(plain.requests().size(), plainAsked); // the downgraded address was never asked for
            EXPECT_EQ(failureOf(answer), net::WebFailure::RefusedRedirect) << detailOf(answer);
            EXPECT_EQ(answer.body.error().redirectTarget, plain.url("/answer"));
        }
    }
}

TEST_F(WebRequestTlsTest, RefusesCertificatesThatDoNotCheckOut) {
    MockHttpServer server(*ipCertificate);
    ASSERT_TRUE(server.isListening());
    server.on("/secret", MockResponse{.body = "secret"});

    // Self-signed: unknown to the system's store.
    net::WebAnswer answer = net::WebRequest({.url = server.url("/secret")});
    // Without a CA bundle the self-signed certificate cannot be verified, so the exchange fails as
    // Certificate rather than as an unreachable server.
    EXPECT_EQ(failureOf(answer), net::WebFailure::Certificate) << detailOf(answer);

    // Trusted, so the same exchange works.
    answer =
        net::WebRequest({.url = server.url("/secret"), .caBundlePath = ipCertificate->certificate.string()});
    ASSERT_TRUE(answer.body) << detailOf(answer);
    EXPECT_EQ(*answer.body, "secret");

    // Trusted but made out to another host name.
    MockHttpServer otherServer(*otherCertificate);
    ASSERT_TRUE(otherServer.isListening());
    otherServer.on("/secret", MockResponse{.body = "secret"});
    answer = net::WebRequest(
        {.url = otherServer.url("/secret"), .caBundlePath = otherCertificate->certificate.string()});
    EXPECT_EQ(failureOf(answer), net::WebFailure::Certificate) << detailOf(answer);
}

} // namespace
