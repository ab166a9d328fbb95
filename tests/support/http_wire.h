#pragma once

// HTTP/1.1 on the wire, as far as the mock server speaks it: requests read off a byte stream (with
// Content-Length or chunked bodies, and Expect: 100-continue) and answers written back.

#include "mock_http_server.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport::wire {

/// Where a connection's bytes come from and go to (a plain socket, or TLS on top of one).
struct Stream {
    /// Up to `size` bytes: their count, 0 at the end, negative on failure.
    std::function<long(char* buffer, std::size_t size)> read;
    std::function<bool(std::string_view bytes)> writeAll;
};

/// The next request on the stream; nullopt at the end of the stream or when it is not HTTP.
std::optional<RecordedRequest> readRequest(Stream& stream, std::string& pending, bool& keepAlive);

/// The bytes before the body: status line and headers, the body's length announced in full.
std::string answerHead(const MockResponse& response, std::size_t bodyLength, bool keepAlive);

/// Whether an answer to `method` with `status` carries a body.
bool answerHasBody(const std::string& method, int status);

} // namespace testsupport::wire
