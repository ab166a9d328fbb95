/*
 * Implements the test HTTP(S) server. An acceptor thread takes connections from the listening
 * socket and starts one worker thread per connection; each worker reads requests through a
 * wire::Stream, records them, runs the handler registered for the path and writes the answer.
 * Impl's mutex guards the handlers, recorded requests, open connections, workers and the list of
 * gates that answers wait at. Every thread checks the stopped flag, set under that mutex, before
 * taking on new work. The destructor sets stopped, shuts the connections, releases the gates,
 * wakes the acceptor with a throwaway connection and joins every thread.
 */
#include "mock_http_server.h"

#include "http_wire.h"
#include "local_socket.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#ifdef VARROW_TEST_TLS
#include <openssl/ssl.h>
#endif
#ifndef _WIN32
#include <csignal>
#endif

namespace testsupport {
namespace {

// The size check comes first, so "Host" against "Hosts" fails without comparing. The cast to
// unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// An idle client connection is dropped after this long, so a test's server never waits on it for ever.
constexpr int kReadTimeoutSeconds = 5;

} // namespace

// Scans linearly and returns the first match, so when a header repeats, the earliest entry in
// headers wins.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalIgnoringCase(key, name))
            return value;
    return std::nullopt;
}

std::size_t RecordedRequest::headerCount(const std::string& name) const {
    return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(), [&](const auto& header) {
        return equalIgnoringCase(header.first, name);
    }));
}

ResponseGate::ResponseGate(std::chrono::milliseconds deadline) : m_deadline(deadline) {}

// The result is read under the lock. A pass() that already timed out reports false here, while one
// whose deadline falls after m_open is set still sees the gate open through its predicate.
bool ResponseGate::release() {
    bool heldThroughout = false;
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        heldThroughout = !m_overrun;
    }
    // Notified after unlocking, so the woken waiters do not block at once on the mutex.
    m_released.notify_all();
    return heldThroughout;
}

int ResponseGate::holding() const {
    std::lock_guard lock(m_mutex);
    return m_holding;
}

// m_holding counts the callers inside the wait, which holding() reports. wait_for with a predicate
// returns false only when the deadline passes with the gate still closed, and m_overrun then stays
// set for good. Once the gate is open, callers return at once.
void ResponseGate::pass() {
    std::unique_lock lock(m_mutex);
    ++m_holding;
    if (!m_released.wait_for(lock, m_deadline, [this] { return m_open; }))
        m_overrun = true;
    --m_holding;
}

#ifdef VARROW_TEST_TLS
std::optional<TlsFiles> makeSelfSignedCertificate(const std::filesystem::path& directory,
                                                  const std::string& subjectAltName) {
    TlsFiles files{directory / "certificate.pem", directory / "key.pem"};
    // An EC key keeps generation quick; the SAN is what host-name checks look at.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                                " -days 2 -subj /CN=varrow-test -addext subjectAltName=" +
                                subjectAltName + " -keyout '" + files.privateKey.string() + "' -out '" +
                                files.certificate.string() + "' >/dev/null 2>&1";
    // Both the tool's exit status and the certificate file's existence must hold before the paths
    // are handed back.
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(files.certificate))
        return std::nullopt;
    return files;
}

namespace {
// Deleters that let unique_ptr free the OpenSSL context and sessions.
struct TlsContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct TlsFree {
    void operator()(SSL* connection) const { SSL_free(connection); }
};
} // namespace
#endif

struct MockHttpServer::Impl {
    LocalSocket listener;
    int port = -1;
    std::thread acceptor;
#ifdef VARROW_TEST_TLS
    std::unique_ptr<SSL_CTX, TlsContextFree> tls;
#endif

    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    std::map<std::string, Handler> handlers;
    std::vector<RecordedRequest> requests;
    std::vector<std::shared_ptr<LocalSocket>> connections; // open ones are shut down on stop
    std::vector<std::thread> workers;
    std::vector<std::shared_ptr<ResponseGate>> heldAt; // one entry per answer waiting at a gate

    bool secure() const {
#ifdef VARROW_TEST_TLS
        return tls != nullptr;
#else
        return false;
#endif
    }

    // Waits at the gate; a stopping server releases it, and a stopped one holds nothing.
    void holdAt(const std::shared_ptr<ResponseGate>& gate) {
        {
            std::lock_guard lock(mutex);
            // The check and the push happen under one lock. The destructor therefore either finds
            // this gate in heldAt and releases it, or this call never waits.
            if (stopped)
                return;
            heldAt.push_back(gate);
        }
        gate->pass();
        std::lock_guard lock(mutex);
        // find removes only the first entry, since a shared gate is listed once per answer waiting
        // at it.
        heldAt.erase(std::ranges::find(heldAt, gate));
    }

    // The request is recorded before the lookup, so requests to unknown paths are recorded too.
    // The handler is copied out under the lock and run without it, so a handler may call on() or
    // requests() without deadlocking.
    MockResponse answer(const RecordedRequest& request) {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            requests.push_back(request);
            if (const auto found = handlers.find(request.path); found != handlers.end())
                handler = found->second;
        }
        if (!handler)
            return MockResponse{.status = 404, .body = "no handler", .contentType = "text/plain"};
        MockResponse response = handler(request);
        // The gate comes before the delay. The delay waits on the stopping condition, so the
        // destructor cuts it short.
        if (response.gate)
            holdAt(response.gate);
        if (response.delay.count() > 0) {
            std::unique_lock lock(mutex);
            stopping.wait_for(lock, response.delay, [this] { return stopped; });
        }
        return response;
    }

    // One exchange after another on a connection, until the client closes it or asks to.
    void converse(wire::Stream& stream) {
        // Carries bytes between readRequest calls on this connection.
        std::string pending;
        for (;;) {
            bool keepAlive = false;
            const std::optional<RecordedRequest> request = wire::readRequest(stream, pending, keepAlive);
            if (!request)
                return;
            const MockResponse response = answer(*request);
            const bool withBody = wire::answerHasBody(request->method, response.status);
            // The length handed to answerHead is the body size, except for statuses below 200 and
            // 204 and 304, which get 0. For example, a 204 with body "x" announces 0.
            const std::size_t length =
                response.status >= 200 && response.status != 204 && response.status != 304
                    ? response.body.size()
                    : 0;
            const bool cut = response.cutAfterBytes.has_value();
            // Keep-alive is offered only when the client asked for it and the answer will not be
            // cut.
            std::string bytes = wire::answerHead(response, length, keepAlive && !cut);
            if (withBody)
                bytes += cut ? response.body.substr(0, *response.cutAfterBytes) : response.body;
            // A failed write also ends the conversation.
            if (!stream.writeAll(bytes) || cut || !keepAlive)
                return; // a cut answer drops the connection mid-body
        }
    }

    void serve(const std::shared_ptr<LocalSocket>& socket) {
        socket->setReadTimeout(kReadTimeoutSeconds);
#ifdef VARROW_TEST_TLS
        if (tls) {
            // The session is freed when this scope ends, after converse returns.
            std::unique_ptr<SSL, TlsFree> session(SSL_new(tls.get()));
            if (!session || SSL_set_fd(session.get(), static_cast<int>(socket->handle())) != 1 ||
                SSL_accept(session.get()) != 1)
                return; // a client refusing the certificate ends here
            wire::Stream stream{
                [&](char* buffer, std::size_t size) {
                    return static_cast<long>(SSL_read(session.get(), buffer, static_cast<int>(size)));
                },
                [&](std::string_view bytes) {
                    // An empty write succeeds without calling SSL_write. Otherwise success means
                    // the whole buffer went out in one call.
                    return bytes.empty() ||
                           SSL_write(session.get(), bytes.data(), static_cast<int>(bytes.size())) ==
                               static_cast<int>(bytes.size());
                }};
            converse(stream);
            return;
        }
#endif
        wire::Stream stream{[&](char* buffer, std::size_t size) { return socket->read(buffer, size); },
                            [&](std::string_view bytes) { return socket->writeAll(bytes); }};
        converse(stream);
    }

    void acceptConnections() {
        for (;;) {
            // accept blocks here. The destructor's throwaway connection is what unblocks it at
            // shutdown.
            auto socket = std::make_shared<LocalSocket>(listener.accept());
            std::lock_guard lock(mutex);
            // Checked under the lock after accept returns. The wake-up connection is never served,
            // no worker is added once the destructor has started, and an invalid socket also ends
            // the loop.
            if (stopped || !socket->valid())
                return;
            connections.push_back(socket);
            // The worker holds its own shared_ptr to the socket and shuts it down once serving
            // ends.
            workers.emplace_back([this, socket] {
                serve(socket);
                socket->shutdownBoth();
            });
        }
    }

    void start() {
#ifndef _WIN32
        // A client that hangs up while an answer is written must not end the test (TLS writes included).
        std::signal(SIGPIPE, SIG_IGN);
#endif
        // If no port can be had, port stays -1, which isListening reports, and no acceptor thread
        // starts.
        listener = LocalSocket::listenOnFreePort();
        if (!listener.valid())
            return;
        port = listener.port();
        acceptor = std::thread([this] { acceptConnections(); });
    }

    // Connections are shut under the lock so blocked reads return. Gates are copied because holdAt
    // erases entries as they are released, and they are released outside this lock because holdAt
    // re-locks it after pass returns.
    ~Impl() {
        std::vector<std::shared_ptr<ResponseGate>> gates;
        {
            std::lock_guard lock(mutex);
            stopped = true;
            for (const auto& connection : connections)
                connection->shutdownBoth();
            gates = heldAt;
        }
        stopping.notify_all();
        for (const auto& gate : gates)
            static_cast<void>(gate->release());
        if (acceptor.joinable()) {
            LocalSocket::connectTo(port); // wakes the accepting thread, which then sees the stop
            acceptor.join();
        }
        // Workers are joined after the acceptor, so the vector no longer grows while it is walked.
        for (std::thread& worker : workers)
            worker.join();
    }
};

MockHttpServer::MockHttpServer() : m_impl(std::make_unique<Impl>()) {
    m_impl->start();
}

#ifdef VARROW_TEST_TLS
// On any failure start() is skipped, so port stays -1 and isListening is false, while secure() is
// true once a context exists.
MockHttpServer::MockHttpServer(const TlsFiles& tls) : m_impl(std::make_unique<Impl>()) {
    m_impl->tls.reset(SSL_CTX_new(TLS_server_method()));
    SSL_CTX* context = m_impl->tls.get();
    if (!context || SSL_CTX_use_certificate_chain_file(context, tls.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, tls.privateKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1)
        return;
    m_impl->start();
}
#endif

// Defined here, where Impl is a complete type.
MockHttpServer::~MockHttpServer() = default;

bool MockHttpServer::isListening() const {
    return m_impl->port > 0;
}

int MockHttpServer::port() const {
    return m_impl->port;
}

std::string MockHttpServer::baseUrl() const {
    return std::string(m_impl->secure() ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_impl->port);
}

std::string MockHttpServer::url(const std::string& path) const {
    return baseUrl() + path;
}

void MockHttpServer::on(const std::string& path, Handler handler) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->handlers[path] = std::move(handler);
}

// Each request gets a copy of the response. A gate in it is a shared_ptr, so every answer on this
// path waits at the same gate.
void MockHttpServer::on(const std::string& path, MockResponse response) {
    on(path, [response](const RecordedRequest&) { return response; });
}

std::vector<RecordedRequest> MockHttpServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

std::optional<RecordedRequest> MockHttpServer::lastRequest() const {
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->requests.empty())
        return std::nullopt;
    return m_impl->requests.back();
}

} // namespace testsupport
