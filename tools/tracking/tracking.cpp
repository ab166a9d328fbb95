/*
 * Builds the HTTP requests of the two tracking interfaces, takes values out of their answers, and
 * runs one whole query. For interface 1, runQuery asks the site for a company code, then the
 * network-time page for a time value, and puts the number, code and time into the events request;
 * interface 2 sends one request. The events answer is decoded to UTF-8 and given to extractEvents,
 * which searches it and joins the events under the banner. Every request goes through the caller's
 * Fetch, so tests can answer with any body.
 */
#include "tools/tracking/tracking.h"

#include "tools/tracking/event_search.h"

#include "text/blanks.h"
#include "text/conversion.h"
#include "text/search.h"
#include "text/url.h"

namespace tracking {

namespace {

// Interface 1's browser identity, sent with both of its requests.
constexpr std::string_view kSiteHeaders =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 "
    "(KHTML, like Gecko) Chrome/50.0.2661.87 Safari/537.36";

// Markers and patterns of the two answer formats.
constexpr std::string_view kCompanyStart = "exname\":\"";
constexpr std::string_view kCompanyEnd = "\",\"ico";
constexpr std::string_view kTimeStart = "var t0= \"";
constexpr std::string_view kTimeEnd = "\";";
constexpr std::string_view kEventJoint1 = "\",\"context\":\"";
constexpr std::string_view kEventLabel2 = "事件：";

// Interface 1 is a web site and interface 2 an API, both over plain HTTP unless the host says otherwise.
std::string baseUrl(std::string_view hostOrUrl) {
    return text::baseUrl(hostOrUrl, "http");
}

} // namespace

std::expected<Hosts, net::EndpointError> configuredHosts(Interface which) {
    Hosts hosts;
    const auto read = which == Interface::First
                          ? net::readEndpoints({{net::Endpoint::TrackingSiteHost, &hosts.site},
                                                {net::Endpoint::NetworkTimeHost, &hosts.time}})
                          : net::readEndpoints({{net::Endpoint::TrackingApiHost, &hosts.api}});
    if (!read)
        return std::unexpected(read.error());
    return hosts;
}

std::string urlPiece(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The cast to unsigned char keeps bytes above 0x7F positive, so both table indexes below
        // stay in 0..15 instead of going negative.
        const auto u = static_cast<unsigned char>(c);
        const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                                u == '-' || u == '.' || u == '_' || u == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            // Worked example: a space (0x20) becomes "%20", so "YT 1" becomes "YT%201"; the UTF-8
            // lead byte 0xC3 becomes "%C3".
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

net::WebRequestOptions companyRequest(std::string_view siteHost, std::string_view number) {
    net::WebRequestOptions options;
    // Because the number is encoded, a '/' or '?' typed into it stays inside this one path
    // segment.
    options.url = baseUrl(siteHost) + "/index-ajaxselectinfo-" + urlPiece(number) + ".html";
    options.method = net::HttpMethod::Post;
    options.headers = kSiteHeaders;
    options.maxBodyBytes = kMaxAnswerBytes;
    return options;
}

std::string companyCode(std::string_view answer) {
    return text::TextBetween(answer, kCompanyStart, kCompanyEnd);
}

net::WebRequestOptions timeRequest(std::string_view timeHost) {
    net::WebRequestOptions options;
    options.url = baseUrl(timeHost) + "/";
    options.maxBodyBytes = kMaxAnswerBytes;
    return options;
}

std::string timeValue(std::string_view page) {
    return text::TextBetween(page, kTimeStart, kTimeEnd);
}

net::WebRequestOptions eventsRequest(std::string_view siteHost, std::string_view number,
                                     std::string_view code, std::string_view time) {
    net::WebRequestOptions options;
    // Number, code and time are joined with nothing between them except "-KUAIDICODE". With number
    // "YT1", code "yt" and time "123", the path is
    // "/index-ajaxselectcourierinfo-YT1yt-KUAIDICODE123.html". An empty code or time still gives a
    // request.
    options.url = baseUrl(siteHost) + "/index-ajaxselectcourierinfo-" + urlPiece(number) + urlPiece(code) +
                  "-KUAIDICODE" + urlPiece(time) + ".html";
    options.headers = kSiteHeaders;
    options.maxBodyBytes = kMaxAnswerBytes;
    return options;
}

net::WebRequestOptions interface2Request(std::string_view apiHost, std::string_view number) {
    net::WebRequestOptions options;
    options.url = baseUrl(apiHost) + "/wqwlapi/kd100.php?dh=" + urlPiece(number) + "&type=text";
    options.maxBodyBytes = kMaxAnswerBytes;
    return options;
}

std::expected<std::string, ExtractError> extractEvents(Interface which, std::string_view answer,
                                                       const std::function<bool()>& stopRequested) {
    // A blanks-only answer is rejected before the search runs, so NoMatch always means the answer
    // had text but no event.
    if (text::trimBlanks(answer).empty())
        return std::unexpected(ExtractError::EmptyAnswer);
    const auto found =
        which == Interface::First ? findEvents1(answer, stopRequested) : findEvents2(answer, stopRequested);
    // The finder returns no value only when stopRequested said yes partway through.
    if (!found)
        return std::unexpected(ExtractError::Stopped);
    if (found->empty())
        return std::unexpected(ExtractError::NoMatch);
    std::string events;
    for (const std::string_view event : *found) {
        events += event;
        events += "\n\n";
    }
    // The markers are removed after joining. An interface-1 event "a\",\"context\":\"b" ends up as
    // "ab" followed by an empty line. In interface 2, each "事件：" becomes three spaces.
    if (which == Interface::First)
        return text::replaceAll(events, kEventJoint1, "");
    return text::replaceAll(events, kEventLabel2, "   ");
}

std::string companyLine(Interface which, std::string_view code) {
    if (which == Interface::Second)
        return "接口2不支持";
    return "系统返回：" + std::string(code);
}

Fetch webFetch(std::function<bool()> stopRequested, int timeoutSeconds) {
    return [stopRequested = std::move(stopRequested), timeoutSeconds](net::WebRequestOptions options) {
        // This check runs before each request, so once the query is abandoned, every later request
        // fails at once with Stopped and nothing is sent.
        if (stopRequested && stopRequested())
            return net::WebAnswer{.body =
                                      std::unexpected(net::WebError{net::WebFailure::Stopped, "abandoned"})};
        options.stopRequested = stopRequested;
        options.timeout = timeoutSeconds;
        return net::WebRequest(options);
    };
}

QueryResult runQuery(Interface which, std::string_view number, const Hosts& hosts, const Fetch& fetch,
                     const std::function<void(const std::string&)>& onCompanyLine,
                     const std::function<bool()>& stopRequested) {
    QueryResult outcome;
    // Stores the line in the result and also hands it to the caller, once per query.
    const auto announce = [&](std::string line) {
        outcome.companyLine = std::move(line);
        if (onCompanyLine)
            onCompanyLine(outcome.companyLine);
    };
    const auto failed = [&](const net::ServiceError& error) {
        outcome.result = std::unexpected(QueryError{error});
        return outcome;
    };

    std::string answer;
    if (which == Interface::First) {
        // The tracking site answers in GBK; the time page is plain ASCII, read the same way.
        const auto company = net::successBody(fetch(companyRequest(hosts.site, number)));
        // The company line says the site gave no code, whatever the reason; the message says why.
        const std::string code = company ? companyCode(text::ConvertCharset(*company, "GBK", "UTF-8")) : "";
        announce(companyLine(which, code));
        if (!company)
            return failed(company.error());
        const std::string time =
            timeValue(text::ConvertCharset(fetch(timeRequest(hosts.time)).body.value_or(""), "GBK", "UTF-8"));
        const auto events = net::successBody(fetch(eventsRequest(hosts.site, number, code, time)));
        if (!events)
            return failed(events.error());
        answer = text::UnescapeText(text::ConvertCharset(*events, "GBK", "UTF-8"));
    } else {
        const auto events = net::successBody(fetch(interface2Request(hosts.api, number)));
        // Interface 2 announces its fixed line only after its one request returns, whether or not
        // that request succeeded.
        announce(companyLine(which, {}));
        if (!events)
            return failed(events.error());
        // Passing UTF-8 through the converter turns stray bytes into U+FFFD before the search.
        answer = text::ConvertCharset(*events, "UTF-8", "UTF-8");
    }

    // The search gets the same stop check as the requests, so a long search of an abandoned query
    // is given up too.
    auto events = extractEvents(which, answer, stopRequested);
    if (!events)
        outcome.result = std::unexpected(QueryError{events.error()});
    else
        outcome.result = std::string(kBanner) + *events;
    return outcome;
}

} // namespace tracking
