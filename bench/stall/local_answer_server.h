#pragma once

// A plain HTTP server on 127.0.0.1 that answers every request with the same body, at once or dripped in
// pieces: what a slow or generous service sends the program while the probe watches its UI thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class LocalAnswerServer {
public:
    static std::expected<std::unique_ptr<LocalAnswerServer>, std::string> start();
    ~LocalAnswerServer();
    LocalAnswerServer(const LocalAnswerServer&) = delete;
    LocalAnswerServer& operator=(const LocalAnswerServer&) = delete;

    /// The address to give the program, such as "http://127.0.0.1:40123".
    std::string baseUrl() const;

    /// Every later request gets `body`, written in pieces of `piece` bytes with `pause` between them.
    void answerWith(std::string body, std::size_t piece, std::chrono::milliseconds pause);

private:
    LocalAnswerServer(int listener, int port);
    void run();
    void serve(int connection);

    int m_listener;
    int m_port;
    std::mutex m_mutex;
    std::string m_body;
    std::size_t m_piece = 0;
    std::chrono::milliseconds m_pause{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
