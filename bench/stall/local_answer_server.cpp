/*
 * Runs a small HTTP server on a loopback port that the kernel picks, answering each request with a
 * body set through answerWith. start() binds and listens, then the constructor launches a thread
 * that runs run(). run() accepts one connection at a time and hands it to serve(), which reads the
 * request head and replies. The body, piece size and pause are shared with the caller's thread
 * under m_mutex. The destructor sets m_stop, joins the thread, and only then closes the listener.
 */
#include "local_answer_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool sendAll(int connection, const char* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has hung up return an error here instead of raising
        // SIGPIPE.
        const ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads the request up to the blank line that ends its header; the body (a GET has none) is not read.
bool readRequestHead(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{connection, POLLIN, 0};
        // The 5 s wait means a client that never finishes its header is dropped, so later
        // connections can still be served.
        if (::poll(&readable, 1, 5000) <= 0)
            return false;
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

} // namespace

std::expected<std::unique_ptr<LocalAnswerServer>, std::string> LocalAnswerServer::start() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return std::unexpected("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        return std::unexpected("cannot listen on 127.0.0.1");
    }
    // sin_port was zero at bind, so the kernel chose the port, and getsockname read it back.
    return std::unique_ptr<LocalAnswerServer>(new LocalAnswerServer(listener, ntohs(address.sin_port)));
}

LocalAnswerServer::LocalAnswerServer(int listener, int port) : m_listener(listener), m_port(port) {
    m_thread = std::thread([this] { run(); });
}

LocalAnswerServer::~LocalAnswerServer() {
    // m_stop is set before the join so that both the accept loop and serve's piece loop see it and
    // return.
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
}

std::string LocalAnswerServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LocalAnswerServer::answerWith(std::string body, std::size_t piece, std::chrono::milliseconds pause) {
    const std::lock_guard lock(m_mutex);
    m_body = std::move(body);
    // A piece of 0 becomes 1, so serve's loop always moves forward.
    m_piece = std::max<std::size_t>(piece, 1);
    m_pause = pause;
}

void LocalAnswerServer::run() {
    while (!m_stop) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The 50 ms poll limits how long the destructor waits for an idle loop to see m_stop.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        serve(connection);
        ::close(connection);
    }
}

void LocalAnswerServer::serve(int connection) {
    if (!readRequestHead(connection))
        return;
    std::string body;
    std::size_t piece = 0;
    std::chrono::milliseconds pause{};
    {
        // The settings are copied once per request, so a concurrent answerWith cannot change the
        // body after Content-Length has been sent.
        const std::lock_guard lock(m_mutex);
        body = m_body;
        piece = m_piece;
        pause = m_pause;
    }
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    if (!sendAll(connection, head.data(), head.size()))
        return;
    // For a 40 KB body with 16 KB pieces, this sends 16, 16 and then 8 KB, pausing after each
    // piece, including the last.
    for (std::size_t from = 0; from < body.size() && !m_stop; from += piece) {
        if (!sendAll(connection, body.data() + from, std::min(piece, body.size() - from)))
            return;
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
    }
}
