/*
 * Tests the parcel-tracking code for its two interfaces: how requests are built, how markers are
 * read from answers, how events are extracted, and how a whole query runs against a fake network.
 * The query tests pass FakeNetwork::fetch into runQuery. The fake answers each request by exact
 * URL and records every request, so tests can check how many were sent, in what order, and with
 * which method and headers. URLs missing from the fake, and non-200 statuses, drive the failure
 * paths. The EventSearch tests compare findEvents1 and findEvents2 with the regex patterns on
 * random answers, and use a count of bytes looked at to keep the work on megabyte answers linear.
 */
#include "tools/tracking/tracking.h"

#include "tracking_data.h"

#include "net/regex_matcher.h"
#include "text/conversion.h"
#include "tools/tracking/event_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <random>
#include <vector>

namespace {

using tracking::ExtractError;
using tracking::Interface;

TEST(TrackingRequests, BuildTheInterfacePaths) {
    EXPECT_EQ(tracking::companyRequest("kd.example.test", "YT123").url,
              "http://kd.example.test/index-ajaxselectinfo-YT123.html");
    EXPECT_EQ(tracking::companyRequest("kd.example.test", "YT123").method, net::HttpMethod::Post);
    EXPECT_EQ(tracking::eventsRequest("http://127.0.0.1:81/", "YT123", "yuantong", "1736").url,
              "http://127.0.0.1:81/index-ajaxselectcourierinfo-YT123yuantong-KUAIDICODE1736.html");
    EXPECT_EQ(tracking::eventsRequest("kd.example.test", "YT123", "", "").url,
              "http://kd.example.test/index-ajaxselectcourierinfo-YT123-KUAIDICODE.html");
    EXPECT_EQ(tracking::eventsRequest("kd.example.test", "1", "", "").method, net::HttpMethod::Get);
    EXPECT_EQ(tracking::interface2Request("https://wl.example.test", "YT123").url,
              "https://wl.example.test/wqwlapi/kd100.php?dh=YT123&type=text");
    EXPECT_EQ(tracking::timeRequest("time.example.test").url, "http://time.example.test/");
}

// The expected URLs show percent-encoding: a blank becomes %20, "&" %26, "=" %3D, "#" %23 and "/"
// %2F. A non-ASCII character becomes one escape per UTF-8 byte, while "." stays as it is.
TEST(TrackingRequests, KeepAPastedNumberInsideItsPlaceInTheUrl) {
    // A blank, "&", "/" or "#" in the number must not end the path or add query parameters.
    EXPECT_EQ(tracking::interface2Request("wl.example.test", " YT1&type=json#").url,
              "http://wl.example.test/wqwlapi/kd100.php?dh=%20YT1%26type%3Djson%23&type=text");
    EXPECT_EQ(tracking::companyRequest("kd.example.test", "../单").url,
              "http://kd.example.test/index-ajaxselectinfo-..%2F%E5%8D%95.html");
}

// companyCode reads the value only from an answer that is an array. The same object without
// brackets gives "", as does an empty answer. timeValue takes the quoted value after "var t0=" and
// gives "" when that marker is absent.
TEST(TrackingMarkers, FindTheCompanyCodeAndTheTimeValue) {
    EXPECT_EQ(tracking::companyCode(R"([{"exname":"zhongtong","ico":"z.png"}])"), "zhongtong");
    EXPECT_EQ(tracking::companyCode(R"({"exname":"zhongtong"})"), "");
    EXPECT_EQ(tracking::companyCode(""), "");
    EXPECT_EQ(tracking::timeValue(R"(<script>var t0= "1736000000";</script>)"), "1736000000");
    EXPECT_EQ(tracking::timeValue("<html>busy</html>"), "");
}

// The second interface ignores the code and always gives its fixed line, while the first adds
// whatever code it got, even an empty one.
TEST(TrackingCompanyLine, NamesTheCodeOrTheMissingSupport) {
    EXPECT_EQ(tracking::companyLine(Interface::First, "yuantong"), "系统返回：yuantong");
    EXPECT_EQ(tracking::companyLine(Interface::First, ""), "系统返回：");
    EXPECT_EQ(tracking::companyLine(Interface::Second, "yuantong"), "接口2不支持");
}

// One row of the parameterized test. The error is checked only when events is empty, since an
// empty answer and an answer without events can fail in different ways.
struct ExtractCase {
    const char* name;
    Interface which;
    std::string answer;
    std::string events; // empty: no event expected
    // NoMatch by default, so rows that expect no event need name only EmptyAnswer.
    ExtractError error = ExtractError::NoMatch;
};

// GoogleTest uses this overload to print a parameter in failure messages, so it prints the short
// name instead of a possibly long answer.
void PrintTo(const ExtractCase& c, std::ostream* os) {
    *os << c.name;
}

class ExtractEvents : public testing::TestWithParam<ExtractCase> {};

// An empty expected string means extraction must fail. Otherwise the whole extracted text must
// match exactly.
TEST_P(ExtractEvents, GathersEveryEvent) {
    const ExtractCase& c = GetParam();
    // In the second interface's rows the leading "-" is dropped, "事件：" becomes three blanks, the
    // text runs up to "时间：", and two line feeds follow. So "-2023-06-01 事件：揽收 时间：" gives
    // "2023-06-01" plus four blanks (one kept, three put in) plus "揽收 \n\n".
    const auto events = tracking::extractEvents(c.which, c.answer);
    if (c.events.empty()) {
        // The value is streamed only when the assertion fails, which is exactly when a value
        // exists to print.
        ASSERT_FALSE(events.has_value()) << *events;
        EXPECT_EQ(events.error(), c.error);
    } else {
        ASSERT_TRUE(events.has_value());
        EXPECT_EQ(*events, c.events);
    }
}

// Each row's name becomes its test name through the lambda at the end, so names must be unique and
// fit for an identifier. First-interface events are time and context joined with nothing between
// them, each followed by "\n\n". The key match ignores case, and an end on a later line does not
// close a start.
INSTANTIATE_TEST_SUITE_P(
    Answers, ExtractEvents,
    testing::Values(
        ExtractCase{
            "Interface1JoinsTimeAndText", Interface::First,
            R"([{"time":"2024-05-01 08:00","context":"已揽收"},{"time":"2024-05-02 09:00","context":"派送中"}])",
            "2024-05-01 08:00已揽收\n\n2024-05-02 09:00派送中\n\n"},
        ExtractCase{"Interface1CaseInsensitive", Interface::First, R"({"TIME":"t1","context":"c"})",
                    "t1c\n\n"},
        ExtractCase{"Interface1NoEvents", Interface::First, R"({"status":"201","data":[]})", ""},
        ExtractCase{"Interface1Empty", Interface::First, "", "", ExtractError::EmptyAnswer},
        ExtractCase{"Interface1Blanks", Interface::First, " \r\n", "", ExtractError::EmptyAnswer},
        // Later years are found as well as 2023.
        ExtractCase{"Interface2LaterYearsOnly", Interface::Second,
                    "-2024-12-31 08:00 事件：到达\n时间：\n-2025-01-02 09:00 事件：签收\n时间：",
                    "2024-12-31 08:00    到达\n\n\n2025-01-02 09:00    签收\n\n\n"},
        ExtractCase{"Interface2Year2023", Interface::Second, "-2023-06-01 事件：揽收 时间：",
                    "2023-06-01    揽收 \n\n"},
        ExtractCase{"Interface2EventSpansLines", Interface::Second, "-2030-01-01\n事件：\n签收\n时间：",
                    "2030-01-01\n   \n签收\n\n\n"},
        ExtractCase{"Interface2NoYear", Interface::Second, "查询无结果 时间：", ""},
        ExtractCase{"Interface2ShortNumberIsNoYear", Interface::Second, "-202 事件：x 时间：", ""},
        ExtractCase{"Interface2YearWithoutDateIsNoEvent", Interface::Second, "-2024 事件：x 时间：", ""},
        ExtractCase{"Interface2OtherCenturyIsNoEvent", Interface::Second, "-1999-12-31 事件：x 时间：", ""},
        // A phone number before the events is no event of its own, and alone it gives no match.
        ExtractCase{"Interface2PhoneNumberBeforeAnEvent", Interface::Second,
                    "客服电话：0571-5555 查询结果如下\n-2025-01-03 10:00:00 事件：已签收\n时间：",
                    "2025-01-03 10:00:00    已签收\n\n\n"},
        ExtractCase{"Interface2PhoneNumberOnly", Interface::Second, "客服电话：0571-5555 查询结果如下 时间：",
                    ""},
        ExtractCase{"Interface2Empty", Interface::Second, "", "", ExtractError::EmptyAnswer},
        ExtractCase{"Interface1EndOnALaterLineIsNoEnd", Interface::First,
                    "{\"time\":\"a\n\"}{\"time\":\"b\"}", "b\n\n"},
        ExtractCase{"Interface1QuoteOfTheStartIsNoEnd", Interface::First, "time\":\"}x\"}", "}x\n\n"},
        ExtractCase{"Interface2DateRightAfterAnEvent", Interface::Second,
                    "-2023-01-01a时间：-2024-02-02b时间：", "2023-01-01a\n\n2024-02-02b\n\n"}),
    [](const testing::TestParamInfo<ExtractCase>& info) { return std::string(info.param.name); });

// Stands in for the network: answers by URL and records what was asked.
struct FakeNetwork {
    // Only URLs with a body are reachable. Any other URL answers with an Unreachable error body.
    std::map<std::string, std::string> bodies; // URL -> body; others cannot be reached
    // A status is used only for a URL that also has a body. Unlisted reachable URLs answer 200.
    std::map<std::string, int> statuses;       // URL -> status, when not 200
    // Every request is recorded in order, unreachable ones included, so request counts cover
    // failed steps too.
    std::vector<net::WebRequestOptions> asked;

    // The returned callable captures this, so the FakeNetwork must outlive every call to it.
    tracking::Fetch fetch() {
        return [this](const net::WebRequestOptions& options) {
            asked.push_back(options);
            net::WebAnswer answer;
            if (const auto found = bodies.find(options.url); found != bodies.end()) {
                const auto status = statuses.find(options.url);
                answer.status = status == statuses.end() ? 200 : status->second;
                answer.body = found->second;
            } else {
                answer.body = std::unexpected(net::WebError{net::WebFailure::Unreachable});
            }
            return answer;
        };
    }
};

const tracking::Hosts kHosts{"kd.test", "time.test", "wl.test"};

// Three requests in order: the company POST, whose headers carry the browser string, then the time
// page, then the events GET. The URL of the events request carries the company code "yuantong" and
// the time value taken from the time page. The company line is announced once and also returned,
// and the result is kBanner followed by the expected events.
TEST(TrackingQuery, Interface1AsksCompanyTimeAndEventsAndDecodesTheGbkAnswer) {
    FakeNetwork network;
    network.bodies["http://kd.test/index-ajaxselectinfo-YT2200000000000.html"] =
        trackingFixture("interface1_company.gbk");
    network.bodies["http://time.test/"] = trackingFixture("time_page.html");
    network.bodies
        ["http://kd.test/index-ajaxselectcourierinfo-YT2200000000000yuantong-KUAIDICODE1736000000.html"] =
        trackingFixture("interface1_events.gbk");
    std::vector<std::string> announced;

    const tracking::QueryResult outcome =
        tracking::runQuery(Interface::First, "YT2200000000000", kHosts, network.fetch(),
                           [&](const std::string& line) { announced.push_back(line); });

    ASSERT_EQ(network.asked.size(), 3u);
    EXPECT_EQ(network.asked[0].method, net::HttpMethod::Post);
    EXPECT_NE(network.asked[0].headers.find("Chrome/50.0.2661.87"), std::string::npos);
    EXPECT_EQ(network.asked[2].method, net::HttpMethod::Get);
    EXPECT_EQ(announced, std::vector<std::string>{"系统返回：yuantong"});
    EXPECT_EQ(outcome.companyLine, "系统返回：yuantong");
    ASSERT_TRUE(outcome.result.has_value());
    EXPECT_EQ(*outcome.result, std::string(tracking::kBanner) + kInterface1Events);
}

// With no time page the time request fails, yet the query goes on. The events URL then ends with
// "KUAIDICODE" and nothing after it. The four-argument call shows that the announce callback can
// be left out.
TEST(TrackingQuery, Interface1WithoutTimePageSendsTheEventsRequestWithoutTime) {
    FakeNetwork network;
    network.bodies["http://kd.test/index-ajaxselectinfo-X1.html"] = trackingFixture("interface1_company.gbk");
    network.bodies["http://kd.test/index-ajaxselectcourierinfo-X1yuantong-KUAIDICODE.html"] =
        trackingFixture("interface1_events.gbk");

    const tracking::QueryResult outcome = tracking::runQuery(Interface::First, "X1", kHosts, network.fetch());
    ASSERT_TRUE(outcome.result.has_value());
    EXPECT_EQ(*outcome.result, std::string(tracking::kBanner) + kInterface1Events);
}

// An unknown number gives an empty company code, but the events request is still sent: "0000" is
// followed directly by "-KUAIDICODE". An answer without events ends as NoMatch wrapped in a
// QueryError.
TEST(TrackingQuery, Interface1UnknownNumberEndsWithNoMatch) {
    FakeNetwork network;
    network.bodies["http://kd.test/index-ajaxselectinfo-0000.html"] =
        trackingFixture("interface1_unknown.gbk");
    network.bodies["http://time.test/"] = trackingFixture("time_page.html");
    network.bodies["http://kd.test/index-ajaxselectcourierinfo-0000-KUAIDICODE1736000000.html"] =
        trackingFixture("interface1_unknown.gbk");

    const tracking::QueryResult outcome =
        tracking::runQuery(Interface::First, "0000", kHosts, network.fetch());
    EXPECT_EQ(outcome.companyLine, "系统返回：");
    ASSERT_EQ(network.asked.size(), 3u);
    EXPECT_EQ(network.asked[2].url,
              "http://kd.test/index-ajaxselectcourierinfo-0000-KUAIDICODE1736000000.html");
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error(), tracking::QueryError{ExtractError::NoMatch});
}

// The second interface needs one GET and no company or time request.
TEST(TrackingQuery, Interface2ShowsEventsOfEveryYear) {
    FakeNetwork network;
    network.bodies["http://wl.test/wqwlapi/kd100.php?dh=YT2200000000000&type=text"] =
        trackingFixture("interface2_events.txt");

    const tracking::QueryResult outcome =
        tracking::runQuery(Interface::Second, "YT2200000000000", kHosts, network.fetch());
    ASSERT_EQ(network.asked.size(), 1u);
    EXPECT_EQ(network.asked[0].method, net::HttpMethod::Get);
    EXPECT_EQ(outcome.companyLine, "接口2不支持");
    ASSERT_TRUE(outcome.result.has_value());
    EXPECT_EQ(*outcome.result, std::string(tracking::kBanner) + kInterface2Events);
}

// A ServiceError pairs a transport failure with a status: unreachable has status 0, while an error
// status has no transport failure and carries 503. A failed company request stops the query after
// one request. A failed events request comes after three: company, time (unreachable here, and
// ignored) and events.
TEST(TrackingQuery, AFailedRequestEndsTheQueryWithItsFailureNotWithNoMatch) {
    const net::ServiceError unreachable{net::WebFailure::Unreachable, 0};
    const net::ServiceError refused{net::WebFailure::None, 503};
    struct Case {
        const char* name;
        Interface which;
        std::map<std::string, std::string> bodies;
        std::map<std::string, int> statuses;
        net::ServiceError failure;
        std::size_t asked;
    };
    const std::string company = "http://kd.test/index-ajaxselectinfo-1.html";
    const std::string events = "http://kd.test/index-ajaxselectcourierinfo-1yuantong-KUAIDICODE.html";
    const std::string api = "http://wl.test/wqwlapi/kd100.php?dh=1&type=text";
    const Case cases[] = {
        // The events are not asked for once the company request failed.
        {"CompanyUnreachable", Interface::First, {}, {}, unreachable, 1},
        {"CompanyErrorStatus", Interface::First, {{company, "busy"}}, {{company, 503}}, refused, 1},
        // The time page only adds a value: its failure passes, the events request's failure counts.
        {"EventsUnreachable",
         Interface::First,
         {{company, trackingFixture("interface1_company.gbk")}},
         {},
         unreachable,
         3},
        {"EventsErrorStatus",
         Interface::First,
         {{company, trackingFixture("interface1_company.gbk")},
          {events, trackingFixture("interface1_events.gbk")}},
         {{events, 503}},
         refused,
         3},
        {"Interface2Unreachable", Interface::Second, {}, {}, unreachable, 1},
        {"Interface2ErrorStatus", Interface::Second, {{api, "-2024 x 时间："}}, {{api, 503}}, refused, 1},
    };
    // A fresh network per case, so request counts do not add up across cases. Each check carries
    // the case name.
    for (const Case& c : cases) {
        FakeNetwork network;
        network.bodies = c.bodies;
        network.statuses = c.statuses;
        const tracking::QueryResult outcome = tracking::runQuery(c.which, "1", kHosts, network.fetch());
        ASSERT_FALSE(outcome.result.has_value()) << c.name;
        EXPECT_EQ(outcome.result.error(), tracking::QueryError{c.failure}) << c.name;
        EXPECT_EQ(network.asked.size(), c.asked) << c.name;
        // Only the failed company request leaves the code empty. Once it succeeded, the line names
        // "yuantong" even though a later step failed.
        EXPECT_EQ(outcome.companyLine, c.which == Interface::First
                                           ? (c.asked == 1 ? "系统返回：" : "系统返回：yuantong")
                                           : "接口2不支持")
            << c.name;
    }
}

// The searches give what the interfaces' patterns give, on answers made of their pieces at random.
TEST(EventSearch, AgreesWithThePatterns) {
    // Whole, partial and differently cased markers, line breaks, and digit runs that almost form a
    // date, so random joins hit the near misses the searches must reject.
    const std::vector<std::string> pieces{"time\":\"", "TiMe\":\"", "\"}",  "\"",  "}",      "\n",
                                          "\r",        "-",         "2023", "7",   "时间：", "时间",
                                          "事件：",    "x",         " ",    "-01", "20",     "2023-01-01"};
    // Runs the regex over the whole answer and joins the first two groups of each match, the same
    // way the searches report an event.
    const auto byPattern = [](std::string_view pattern, const std::string& answer) {
        net::RegexMatcher matcher;
        EXPECT_TRUE(matcher.Create(pattern, answer, false, true, true));
        std::vector<std::string> events;
        for (int match = 1; match <= matcher.Count(); ++match)
            events.push_back(matcher.SubMatch(match, 1) + matcher.SubMatch(match, 2));
        return events;
    };
    // Copies the found views into strings so they compare directly with the pattern's results.
    const auto bySearch = [](const std::optional<std::vector<std::string_view>>& found) {
        return std::vector<std::string>(found->begin(), found->end());
    };
    // A fixed seed makes the 4000 answers the same on each run, so a failure repeats; the failing
    // answer is printed with it.
    std::mt19937 random(416);
    for (int round = 0; round < 4000; ++round) {
        std::string answer;
        // From 0 to 29 pieces, so the empty answer is among those tried.
        for (int count = static_cast<int>(random() % 30); count > 0; --count)
            answer += pieces[random() % pieces.size()];
        ASSERT_EQ(bySearch(tracking::findEvents1(answer)), byPattern(tracking::kEvents1Pattern, answer))
            << answer;
        ASSERT_EQ(bySearch(tracking::findEvents2(answer)), byPattern(tracking::kEvents2Pattern, answer))
            << answer;
    }
}

// Holds a search to linear work: it looks at every byte of the answer (none can be skipped on the
// answers below) and at none more than twice, once on the way to an event's end and once for a line
// feed before it. A lazy pattern tried from every start would look at the rest of the answer from each.
void expectAtMostTwoPasses(Interface which, std::string_view answer) {
    // The searches add each byte they look at to looked. At least the answer's size must be
    // reached, and at most twice that.
    std::size_t looked = 0;
    const auto found = which == Interface::First ? tracking::findEvents1(answer, {}, &looked)
                                                 : tracking::findEvents2(answer, {}, &looked);
    ASSERT_TRUE(found.has_value());
    EXPECT_GE(looked, answer.size());
    EXPECT_LE(looked, 2 * answer.size());
}

// A megabyte of starts without an end, for either interface, with one event at its very end: the lazy
// patterns tried from every start would keep a core busy for half an hour. The same answers at the most
// a service may send stay a moment's work.
TEST(EventSearch, HostileMegabyteAnswersTakeOnePass) {
    // Eight-byte starts for the first interface and twelve-byte dates for the second, repeated
    // until the answer is within 64 bytes of the limit. The inner repeats are part of the first
    // event, not new events.
    std::string answer1;
    std::string answer2;
    while (answer1.size() < tracking::kMaxAnswerBytes - 64) {
        answer1 += "time\":\"x";
        answer2 += "-2023-01-01x";
    }
    answer1 += "\"}";
    answer2 += "时间：";
    const auto events1 = tracking::extractEvents(Interface::First, answer1);
    ASSERT_TRUE(events1.has_value());
    // One event from the first start: drop the 7 bytes of the opening marker and the 2 of the end
    // "\"}", then add the 2 line feeds.
    EXPECT_EQ(events1->size(), answer1.size() - 7 - 2 + 2) << "one event from the first start to the end";
    const auto events2 = tracking::extractEvents(Interface::Second, answer2);
    ASSERT_TRUE(events2.has_value());
    // The event is all that follows the leading "-" up to the end marker, then "\n\n".
    EXPECT_EQ(*events2, answer2.substr(1, answer2.size() - 1 - std::string_view("时间：").size()) + "\n\n");
    expectAtMostTwoPasses(Interface::First, answer1);
    expectAtMostTwoPasses(Interface::Second, answer2);

    // Without the end, but with its last character, so that no quick look for it can tell.
    answer1.resize(answer1.size() - 2);
    // The end "\"}" is replaced by its last byte alone, so a check for that byte would find it
    // though no event ends.
    answer1 += "}";
    EXPECT_EQ(tracking::extractEvents(Interface::First, answer1).error(), ExtractError::NoMatch);
    answer2.resize(answer2.size() - std::string_view("时间：").size());
    // A blank inside the marker means it no longer counts as an end.
    answer2 += "时间 ：";
    EXPECT_EQ(tracking::extractEvents(Interface::Second, answer2).error(), ExtractError::NoMatch);
    expectAtMostTwoPasses(Interface::First, answer1);
    expectAtMostTwoPasses(Interface::Second, answer2);
}

// Answers shaped so that looking ahead from every event to the end of its line, or to the next end from
// every start, would take time growing with the square of their size.
TEST(EventSearch, MegabyteAnswersWithManyEventsOrManyLines) {
    // lastEvents are the events expected from the text after the repeats.
    struct Case {
        const char* name;
        std::string_view piece; // repeated up to a megabyte
        std::string_view last;  // after the repeats
        std::size_t eventsPerPiece;
        std::vector<std::string_view> lastEvents;
    };
    const Case cases[] = {
        {"many events on one line", "time\":\"x\"},", "", 1, {}},
        {"a start on each of many lines, an end on the last", "time\":\"x\n", "time\":\"y\"}", 0, {"y"}},
        {"starts and ends on lines of their own", "time\":\"x\n\"}\n", "", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string answer;
        std::size_t pieces = 0;
        // A piece is added only while it and last still fit within kMaxAnswerBytes, and pieces
        // counts how many were added.
        for (; answer.size() + c.piece.size() + c.last.size() <= tracking::kMaxAnswerBytes; ++pieces)
            answer += c.piece;
        answer += c.last;
        const auto events = tracking::findEvents1(answer);
        ASSERT_TRUE(events.has_value());
        // "many events": one "x" per piece. "many lines": starts never closed on their line give
        // nothing, and only the final "y" counts. "own lines": a start and an end on separate
        // lines give no event.
        ASSERT_EQ(events->size(), pieces * c.eventsPerPiece + c.lastEvents.size());
        // The first pieces times eventsPerPiece events must all be "x".
        EXPECT_TRUE(std::all_of(events->begin(),
                                events->begin() + static_cast<std::ptrdiff_t>(pieces * c.eventsPerPiece),
                                [](std::string_view event) { return event == "x"; }));
        // The trailing events must be exactly lastEvents, in order.
        EXPECT_TRUE(std::equal(c.lastEvents.begin(), c.lastEvents.end(),
                               events->end() - static_cast<std::ptrdiff_t>(c.lastEvents.size())));
        expectAtMostTwoPasses(Interface::First, answer);
    }
}

// The stop callback is asked repeatedly during extraction. It returns true on its third call, the
// search ends as Stopped, and it is not asked again.
TEST(EventSearch, AStopRequestEndsTheSearch) {
    std::string answer;
    while (answer.size() < tracking::kMaxAnswerBytes)
        answer += "-2023-01-01 事件：x 时间：";
    int asked = 0;
    const auto stopped = tracking::extractEvents(Interface::Second, answer, [&] { return ++asked == 3; });
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error(), ExtractError::Stopped);
    EXPECT_EQ(asked, 3);
    // A callback that never asks to stop lets the same answer succeed.
    EXPECT_TRUE(tracking::extractEvents(Interface::Second, answer, [] { return false; }).has_value());
}

// What the second interface shows of bytes that are not UTF-8 is U+FFFD for each, never the bytes
// themselves: also for lead bytes of old five- and six-byte forms and for values past U+10FFFF, which
// the system's converter would let through.
TEST(TrackingQuery, Interface2ShowsBytesThatAreNotUtf8AsReplacements) {
    // Each byte that is not valid UTF-8 shows as one U+FFFD. The six-byte form gives four plus two
    // replacements, and the four bytes past U+10FFFF give four.
    const std::string kFour = "\uFFFD\uFFFD\uFFFD\uFFFD";
    const struct {
        const char* name;
        std::string body;
        std::string shown;
    } cases[] = {
        {"stray bytes", "-2024-01-01 \xff\xfe 事件：x 时间：", "2024-01-01 \uFFFD\uFFFD    x "},
        {"six-byte form", "-2024-01-01 \xfd\x86\x86\x86\x86\x86 时间：",
         "2024-01-01 " + kFour + "\uFFFD\uFFFD "},
        {"past U+10FFFF", "-2024-01-01 \xf4\x90\x80\x80 时间：", "2024-01-01 " + kFour + " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNetwork network;
        // The number "1" goes into the URL unchanged.
        network.bodies["http://wl.test/wqwlapi/kd100.php?dh=1&type=text"] = c.body;
        const tracking::QueryResult outcome =
            tracking::runQuery(Interface::Second, "1", kHosts, network.fetch());
        ASSERT_TRUE(outcome.result.has_value());
        // The shown events follow the banner, ending with the "\n\n" added after each event.
        EXPECT_EQ(*outcome.result, std::string(tracking::kBanner) + c.shown + "\n\n");
    }
}

} // namespace
