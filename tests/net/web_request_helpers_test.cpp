/*
 * Checks the pure text helpers in net::detail that web requests use. They fill in default request
 * headers, capitalise header names, collect and merge cookies, derive the connect and idle
 * timeouts from one timeout parameter, and escape URLs. Each helper is checked against a table of
 * inputs and expected outputs.
 */
#include "net/web_request.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The User-Agent line CompleteHeaders is expected to append when none is present.
constexpr const char* kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Missing defaults are appended in order: Accept, Referer set to the URL, Accept-Language,
// User-Agent, and Content-Type only for Post. Each is preceded by CR LF, so an empty block ends up
// starting with CR LF. Existing names match in any case, and an existing Content-Type suppresses
// the Post default.
TEST(CompleteHeaders, AppendsOnlyTheMissingDefaults) {
    const std::string url = "http://h/p";
    struct Case {
        const char* name;
        std::string headers;
        net::HttpMethod method;
        std::string expected;
    } cases[] = {
        {"empty block", "", net::HttpMethod::Get,
         "\r\nAccept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n" + std::string(kAgent)},
        {"post adds a content type", "", net::HttpMethod::Post,
         "\r\nAccept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n" + std::string(kAgent) +
             "\r\nContent-Type: application/x-www-form-urlencoded"},
        {"accept present in any case", "accept: text/html", net::HttpMethod::Get,
         "accept: text/html\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n" + std::string(kAgent)},
        {"everything present", "ACCEPT: a\r\nreferer: r\r\naccept-language: en\r\nuser-agent: u",
         net::HttpMethod::Get, "ACCEPT: a\r\nreferer: r\r\naccept-language: en\r\nuser-agent: u"},
        {"content type only for post", "Content-Type: text/plain", net::HttpMethod::Post,
         "Content-Type: text/plain\r\nAccept: */*\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n" +
             std::string(kAgent)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(net::detail::CompleteHeaders(row.headers, url, row.method), row.expected);
    }
}

// The first letter of each dash-separated part of the name is upper-cased, other letters and the
// value are untouched, and lines are rejoined with CR LF without a trailing one. Empty lines and
// lines without a colon are dropped, while a line whose name is empty stays as it was.
TEST(NormalizeHeaderCase, CapitalisesEveryPartOfTheName) {
    struct Case {
        const char* name;
        std::string block, expected;
    } cases[] = {
        {"one part", "accept: */*", "Accept: */*"},
        {"dashed name", "accept-encoding: gzip", "Accept-Encoding: gzip"},
        {"three parts", "sec-ch-ua-mobile: ?0", "Sec-Ch-Ua-Mobile: ?0"},
        {"other letters keep their case", "x-reQuested-with: XMLHttpRequest",
         "X-ReQuested-With: XMLHttpRequest"},
        {"value untouched", "a: b-c d", "A: b-c d"},
        {"lines without colon dropped", "\r\nfoo\r\nb: 1\r\n", "B: 1"},
        {"empty name stays", ":authority: x", ":authority: x"},
        {"several lines", "a: 1\r\nb-c: 2", "A: 1\r\nB-C: 2"},
        {"empty", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(net::detail::NormalizeHeaderCase(row.block), row.expected);
    }
}

// Only headers named exactly Set-Cookie, in any case, count, and each keeps the text before its
// first ';'. Items are joined with "; ".
TEST(Cookies, TakesItemsFromSetCookieLines) {
    struct Case {
        const char* name;
        std::string headers, expected;
    } cases[] = {
        {"with attributes", "Set-Cookie: sid=abc; Path=/", "sid=abc"},
        {"without attributes", "Set-Cookie: flag", "flag"},
        {"several", "Content-Type: x\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2", "a=1; b=2"},
        {"lower-case name", "set-cookie: a=1; HttpOnly", "a=1"},
        {"other headers ignored", "X-Set-Cookie: a=1\r\nSet-Cookie2: b=2", ""},
        {"none", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(net::detail::CookiesFromHeaders(row.headers), row.expected);
    }
}

// New items come first, followed by old items whose names the new ones do not use. A value of
// "deleted" drops the item, repeated items are kept once, empty items are dropped and names are
// compared trimmed. For example, "a=1; b=2" merged with "b=3; a=deleted" gives "b=3".
TEST(Cookies, MergesOldAndNewItems) {
    struct Case {
        const char* name;
        std::string oldCookies, newCookies, expected;
    } cases[] = {
        {"new value replaces and deleted drops", "a=1; b=2", "b=3; a=deleted", "b=3"},
        {"old items kept after new ones", "a=1; b=2", "c=3", "c=3; a=1; b=2"},
        {"duplicates kept once", "", "x=1; x=1", "x=1"},
        {"trailing semicolons and blanks", " a=1; ", "b=2;", "b=2; a=1"},
        {"names compared trimmed", "a =1", "a=2", "a=2"},
        {"only old", "a=1", "", "a=1"},
        {"both empty", "", "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(net::detail::MergeCookies(row.oldCookies, row.newCookies), row.expected);
    }
}

TEST(Cookies, NamesAndDuplicates) {
    // CookieName trims the text before the first '=', or the whole item when it has no '='.
    // RemoveDuplicateItems keeps the first occurrence of each item, in order.
    EXPECT_EQ(net::detail::CookieName(" sid = 1"), "sid");
    EXPECT_EQ(net::detail::CookieName(" flag "), "flag");
    EXPECT_EQ(net::detail::CookieName("a=b=c"), "a");
    EXPECT_EQ(net::detail::RemoveDuplicateItems("a; b; a; c; b", "; "), "a; b; c");
    EXPECT_EQ(net::detail::RemoveDuplicateItems("", "; "), "");
}

TEST(PhaseTimeouts, FollowTheTimeoutParameter) {
    using std::chrono::milliseconds;
    struct Case {
        int timeout;
        milliseconds connect, idle;
    } cases[] = {
        {0, milliseconds(15000), milliseconds(15000)},  {3, milliseconds(3000), milliseconds(3000)},
        {1, milliseconds(1000), milliseconds(1000)},    {-2, milliseconds(15000), milliseconds(15000)},
        {-1, milliseconds(60000), milliseconds(30000)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.timeout);
        const net::detail::PhaseTimeouts timeouts = net::detail::phaseTimeouts(row.timeout);
        EXPECT_EQ(timeouts.connect, row.connect);
        EXPECT_EQ(timeouts.idle, row.idle);
    }
}

TEST(EscapeUrl, EncodesBlanksAndNonAsciiBytesOnly) {
    // Blanks become %20 and each byte of non-ASCII text becomes %XX, so 中 gives three escapes.
    // Existing escapes and characters such as ?, &, / and # are left alone, which makes escaping
    // twice harmless.
    EXPECT_EQ(net::detail::escapeUrl("http://h/a b?q=中"), "http://h/a%20b?q=%E4%B8%AD");
    EXPECT_EQ(net::detail::escapeUrl("http://h/a%20b?x=1&y=/#f"), "http://h/a%20b?x=1&y=/#f");
    EXPECT_EQ(net::detail::escapeUrl(""), "");
}

} // namespace
