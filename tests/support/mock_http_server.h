#pragma once

// A local HTTP server for tests: it listens on 127.0.0.1 on a free port in a background thread,
// records every request and answers from handlers registered per path. It stops in its destructor.
// Plain HTTP everywhere; HTTPS where the tests are built with OpenSSL (VARROW_TEST_TLS, on Linux).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// One request as the server received it.
struct RecordedRequest {
    std::string method{};
    std::string path{};   // without the query
    std::string target{}; // the request line's target, as sent
    std::vector<std::pair<std::string, std::string>> query{};
    std::vector<std::pair<std::string, std::string>> headers{}; // sorted by name, any case
    std::string body{};

    /// The first value of header `name` (any case), if sent.
    std::optional<std::string> header(const std::string& name) const;
    /// How many times header `name` (any case) was sent.
    std::size_t headerCount(const std::string& name) const;
};

/// Holds back the answers given with it until the test releases it, so that a test acts while a request
/// is provably unanswered, however slowly the machine runs. A held answer still goes out at the gate's
/// deadline (counted from when it came to the gate) or when its server stops, so a test that never
/// releases cannot hang.
class ResponseGate {
public:
    explicit ResponseGate(std::chrono::milliseconds deadline = std::chrono::seconds(20));
    ResponseGate(const ResponseGate&) = delete;
    ResponseGate& operator=(const ResponseGate&) = delete;

    /// Lets the held answers go, and later ones straight through. False when an answer went out at the
    /// deadline before: what the test did meanwhile may have come after it.
    [[nodiscard]] bool release();
    /// How many answers wait at the gate now.
    int holding() const;
    /// The server's side: waits until the gate is released or the deadline passes.
    void pass();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::chrono::milliseconds m_deadline;
    bool m_open = false;
    bool m_overrun = false;
    int m_holding = 0;
};

/// The answer a handler gives.
struct MockResponse {
    int status = 200;
    std::string body{};
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers{};
    /// Wait this long before answering (cut short when the server stops).
    std::chrono::milliseconds delay{0};
    /// When set, announce the whole body but send only this many bytes, then close the connection.
    std::optional<std::size_t> cutAfterBytes{};
    /// When set, the answer waits at this gate (before any delay) until the test releases it.
    std::shared_ptr<ResponseGate> gate{};
};

#ifdef VARROW_TEST_TLS
/// A PEM certificate and key in files.
struct TlsFiles {
    std::filesystem::path certificate;
    std::filesystem::path privateKey;
};

/// Makes a self-signed certificate (EC key) for the given subjectAltName, such as "IP:127.0.0.1",
/// in `directory` with the openssl tool; nullopt when that fails.
std::optional<TlsFiles> makeSelfSignedCertificate(const std::filesystem::path& directory,
                                                  const std::string& subjectAltName = "IP:127.0.0.1");
#endif

class MockHttpServer {
public:
    using Handler = std::function<MockResponse(const RecordedRequest&)>;

    /// A plain HTTP server.
    MockHttpServer();
#ifdef VARROW_TEST_TLS
    /// An HTTPS server with the given certificate.
    explicit MockHttpServer(const TlsFiles& tls);
#endif
    ~MockHttpServer();
    MockHttpServer(const MockHttpServer&) = delete;
    MockHttpServer& operator=(const MockHttpServer&) = delete;

    /// False when the server could not start (no port, bad certificate).
    bool isListening() const;
    int port() const;
    /// "http://127.0.0.1:<port>" (or https).
    std::string baseUrl() const;
    /// baseUrl() + path.
    std::string url(const std::string& path) const;

    /// Answers every method on exactly `path` (without query); unknown paths get 404.
    void on(const std::string& path, Handler handler);
    /// Answers every method on `path` with a fixed response.
    void on(const std::string& path, MockResponse response);

    /// Every request received so far, in order.
    std::vector<RecordedRequest> requests() const;
    /// The last request received, if any.
    std::optional<RecordedRequest> lastRequest() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace testsupport
