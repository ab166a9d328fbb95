// libFuzzer target over what the tracking tool makes of a service's answer. Byte 0 picks the interface
// (its lowest bit); the rest is the body of every answer the query gets. Besides never crashing:
//  - the query shows its company line, and a result that is the banner and events, or why there is none;
//  - the answer as the query decodes it is UTF-8, and on it each search gives what its pattern gives.
#include "net/regex_matcher.h"
#include "net/web_request.h"
#include "text/conversion.h"
#include "text/utf8.h"
#include "tools/tracking/event_search.h"
#include "tools/tracking/tracking.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using tracking::Interface;

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkQuery(Interface which, std::string_view body) {
    const auto fetch = [&](const net::WebRequestOptions&) {
        net::WebAnswer answer;
        answer.status = 200;
        answer.body = std::string(body);
        return answer;
    };
    const tracking::QueryResult outcome =
        tracking::runQuery(which, "YT1", {"a.test", "b.test", "c.test"}, fetch);
    check(outcome.companyLine.starts_with(which == Interface::First ? "系统返回：" : "接口2不支持"));
    if (outcome.result) {
        check(outcome.result->starts_with(tracking::kBanner) && outcome.result->ends_with("\n\n"));
        check(text::isValidUtf8(*outcome.result));
    } else {
        const auto* error = std::get_if<tracking::ExtractError>(&outcome.result.error());
        check(error != nullptr && *error != tracking::ExtractError::Stopped);
    }
}

// The matches of `pattern` in `answer`, each its groups joined; false when the matcher gave up.
bool byPattern(std::string_view pattern, std::string_view answer, std::vector<std::string>& events) {
    net::RegexMatcher matcher;
    if (!matcher.Create(pattern, answer, false, true, true))
        return false; // too much backtracking: the very reason the searches exist
    for (int match = 1; match <= matcher.Count(); ++match)
        events.push_back(matcher.SubMatch(match, 1) + matcher.SubMatch(match, 2));
    return true;
}

void checkSearch(Interface which, std::string_view answer) {
    // The pattern would read no character across bytes that are not UTF-8; the search reads bytes.
    check(text::isValidUtf8(answer));
    const auto found =
        which == Interface::First ? tracking::findEvents1(answer) : tracking::findEvents2(answer);
    check(found.has_value());
    std::vector<std::string> expected;
    if (byPattern(which == Interface::First ? tracking::kEvents1Pattern : tracking::kEvents2Pattern, answer,
                  expected))
        check(std::vector<std::string>(found->begin(), found->end()) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const Interface which = data[0] & 1 ? Interface::Second : Interface::First;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    checkQuery(which, body);
    // As the query decodes it: interface 1 answers in GBK with escapes, interface 2 in UTF-8.
    checkSearch(which, which == Interface::First
                           ? text::UnescapeText(text::ConvertCharset(body, "GBK", "UTF-8"))
                           : text::ConvertCharset(body, "UTF-8", "UTF-8"));
    return 0;
}
