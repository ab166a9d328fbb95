/*
 * Parses HTTP/1.1 requests off a Stream and builds answer heads. Bytes read but not yet used live
 * in the caller's pending string; readRequest consumes them from the front and leaves whatever
 * follows, so requests on a kept-alive connection come out one call at a time. It cuts the head at
 * the blank line, splits the request line and headers, decodes the target into path and query
 * pairs, then reads the body by chunked encoding or Content-Length; any read that runs out yields
 * nullopt.
 */
#include "http_wire.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace testsupport::wire {
namespace {

// Far more than any test sends; a stream that never ends its head is not a request.
constexpr std::size_t kMaxHeadBytes = std::size_t{1} << 20;

// ASCII lowercasing for case-insensitive comparison of header names and tokens; each char goes
// through unsigned char because tolower is undefined for negative values.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& character : result)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return result;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Appends one read's worth; the end of the stream and a failure both end the caller's wait.
bool readMore(Stream& stream, std::string& pending) {
    char buffer[16384];
    const long count = stream.read(buffer, sizeof buffer);
    if (count <= 0)
        return false;
    pending.append(buffer, static_cast<std::size_t>(count));
    return true;
}

// Returns the text before the first `end` and drops both from pending; it reads more only while
// `end` is not yet buffered, and gives up once more than kMaxHeadBytes are held without it.
std::optional<std::string> takeUntil(Stream& stream, std::string& pending, std::string_view end) {
    for (;;) {
        if (const auto at = pending.find(end); at != std::string::npos) {
            std::string taken = pending.substr(0, at);
            pending.erase(0, at + end.size());
            return taken;
        }
        if (pending.size() > kMaxHeadBytes || !readMore(stream, pending))
            return std::nullopt;
    }
}

// Exactly `count` bytes, or nullopt if the stream ends first.
std::optional<std::string> takeBytes(Stream& stream, std::string& pending, std::size_t count) {
    while (pending.size() < count)
        if (!readMore(stream, pending))
            return std::nullopt;
    std::string taken = pending.substr(0, count);
    pending.erase(0, count);
    return taken;
}

// At least one digit is needed and any text after the number is ignored: "1a;ext" in base 16 gives
// 26, "zz" gives nullopt, and a value too large for Number gives nullopt too.
template <typename Number> std::optional<Number> numberIn(std::string_view text, int base) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end == text.data())
        return std::nullopt;
    return value;
}

// A %XX escape becomes its byte and a '%' without two hex digits after it stays as it is; '+'
// becomes a space only when plusIsSpace is set, so "a%20b+c" gives "a b c" with it and "a b+c"
// without.
std::string percentDecoded(std::string_view text, bool plusIsSpace) {
    const auto isHex = [](char character) {
        return std::isxdigit(static_cast<unsigned char>(character)) != 0;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            // Cannot be nullopt: both digits were checked to be hex.
            decoded += static_cast<char>(*numberIn<unsigned>(text.substr(i + 1, 2), 16));
            i += 2;
        } else {
            decoded += plusIsSpace && text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

// Splits on '&', skipping empty pieces, and keeps order and repeats; a piece without '=' gets an
// empty value, so "a=1&&b" gives (a, 1) and (b, "").
std::vector<std::pair<std::string, std::string>> queryOf(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view piece = query.substr(0, end);
        // The min keeps the cut inside the view when the last piece has no '&' after it.
        query.remove_prefix(std::min(end + 1, query.size()));
        if (piece.empty())
            continue;
        const std::size_t equals = std::min(piece.find('='), piece.size());
        pairs.emplace_back(percentDecoded(piece.substr(0, equals), true),
                           percentDecoded(piece.substr(std::min(equals + 1, piece.size())), true));
    }
    return pairs;
}

std::optional<std::string> chunkedBody(Stream& stream, std::string& pending) {
    std::string body;
    for (;;) {
        const auto line = takeUntil(stream, pending, "\r\n");
        if (!line)
            return std::nullopt;
        // The size line is hex and any extension after ';' is dropped: "1A;x" announces 26 bytes.
        const auto size = numberIn<std::size_t>(std::string_view(*line).substr(0, line->find(';')), 16);
        if (!size)
            return std::nullopt;
        // A zero-size chunk ends the body; the trailer lines after it are read and discarded up to
        // the empty line.
        if (*size == 0) {
            for (;;) { // trailers, up to an empty line
                const auto trailer = takeUntil(stream, pending, "\r\n");
                if (!trailer)
                    return std::nullopt;
                if (trailer->empty())
                    return body;
            }
        }
        // The +2 takes the chunk's closing CRLF off the stream; only the first size bytes go into
        // the body.
        const auto data = takeBytes(stream, pending, *size + 2);
        if (!data)
            return std::nullopt;
        body.append(*data, 0, *size);
    }
}

// Lines are split on CRLF only, so a bare LF stays inside a line.
std::vector<std::string_view> linesOf(std::string_view head) {
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const std::size_t end = std::min(head.find("\r\n"), head.size());
        lines.push_back(head.substr(0, end));
        head.remove_prefix(std::min(end + 2, head.size()));
    }
    return lines;
}

// Any status not listed gets the phrase "Status": 418 gives "HTTP/1.1 418 Status".
const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

std::optional<RecordedRequest> readRequest(Stream& stream, std::string& pending, bool& keepAlive) {
    // The head comes without its closing blank line, which is removed from pending along with it.
    const auto head = takeUntil(stream, pending, "\r\n\r\n");
    if (!head)
        return std::nullopt;
    const std::vector<std::string_view> lines = linesOf(*head);
    if (lines.empty())
        return std::nullopt;
    const std::string_view requestLine = lines.front();
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    // The method ends at the first space and the version begins after the last, so a line with
    // fewer than two spaces is not a request line.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return std::nullopt;

    RecordedRequest request;
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    // Only HTTP/1.1 keeps the connection by default; a Connection header below decides either way.
    keepAlive = requestLine.substr(lastSpace + 1) == "HTTP/1.1";
    // Header lines without a colon are skipped; values lose surrounding spaces and tabs.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos)
            continue;
        request.headers.emplace_back(lines[i].substr(0, colon), trimmed(lines[i].substr(colon + 1)));
    }
    // Sorted by case-insensitive name; the sort is stable, so repeats of one name keep their
    // arrival order.
    std::stable_sort(request.headers.begin(), request.headers.end(),
                     [](const auto& a, const auto& b) { return lowered(a.first) < lowered(b.first); });
    // A view into request.target, valid while request lives.
    const std::string_view target = request.target;
    const std::size_t question = std::min(target.find('?'), target.size());
    request.path = percentDecoded(target.substr(0, question), false);
    request.query = queryOf(target.substr(std::min(question + 1, target.size())));

    if (const auto connection = request.header("Connection"))
        keepAlive = lowered(*connection) != "close";
    // The interim answer goes out before the body is read, since a client sending this header
    // holds the body back until it comes.
    if (const auto expect = request.header("Expect"); expect && lowered(*expect) == "100-continue")
        stream.writeAll("HTTP/1.1 100 Continue\r\n\r\n");
    // With no framing header the body is empty.
    std::optional<std::string> body = std::string();
    // When both are present, chunked encoding wins over Content-Length.
    if (const auto encoding = request.header("Transfer-Encoding");
        encoding && lowered(*encoding).find("chunked") != std::string::npos) {
        body = chunkedBody(stream, pending);
    } else if (const auto length = request.header("Content-Length")) {
        const auto count = numberIn<std::size_t>(*length, 10);
        // A Content-Length that is not a decimal number fails the request.
        body = count ? takeBytes(stream, pending, *count) : std::nullopt;
    }
    // A body that could not be read in full makes the whole request nullopt, even though its head
    // was parsed.
    if (!body)
        return std::nullopt;
    request.body = std::move(*body);
    return request;
}

// The response's own headers come first, in order; contentType is added only when none of them is
// a Content-Type in any case. A 404 with no headers and 3 body bytes gives the status line
// "HTTP/1.1 404 Not Found", Content-Type, "Content-Length: 3" and the blank line.
std::string answerHead(const MockResponse& response, std::size_t bodyLength, bool keepAlive) {
    std::string head =
        "HTTP/1.1 " + std::to_string(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool typed = false;
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        typed = typed || lowered(name) == "content-type";
    }
    if (!typed)
        head += "Content-Type: " + response.contentType + "\r\n";
    // The length comes from the caller, also for answers whose body answerHasBody leaves out.
    head += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    // Tells the client that the connection ends after this answer.
    if (!keepAlive)
        head += "Connection: close\r\n";
    return head + "\r\n";
}

// HEAD answers and 1xx, 204 and 304 statuses carry no body: GET with 200 gives true, GET with 304
// or 101 gives false.
bool answerHasBody(const std::string& method, int status) {
    return method != "HEAD" && status >= 200 && status != 204 && status != 304;
}

} // namespace testsupport::wire
