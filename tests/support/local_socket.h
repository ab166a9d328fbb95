#pragma once

// A TCP socket on the loopback interface, closed with its owner: what the mock HTTP server listens and
// talks on, the same over POSIX sockets and Winsock.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testsupport {

class LocalSocket {
public:
    LocalSocket() = default;
    ~LocalSocket();
    LocalSocket(LocalSocket&& other) noexcept;
    LocalSocket& operator=(LocalSocket&& other) noexcept;
    LocalSocket(const LocalSocket&) = delete;
    LocalSocket& operator=(const LocalSocket&) = delete;

    /// Listening on 127.0.0.1 at a port the system picks; invalid when that fails.
    static LocalSocket listenOnFreePort();
    /// Connected to 127.0.0.1:`port`; invalid when refused.
    static LocalSocket connectTo(int port);

    bool valid() const;
    /// The local port.
    int port() const;
    /// The next connection made to this listening socket; invalid on failure.
    LocalSocket accept() const;
    /// Up to `size` bytes: their count, 0 at the end of the stream, -1 on failure or time-out.
    long read(char* buffer, std::size_t size) const;
    bool writeAll(std::string_view bytes) const;
    /// A read waiting longer than this fails.
    void setReadTimeout(int seconds) const;
    /// Ends both directions: a thread blocked reading or writing wakes up.
    void shutdownBoth() const;
    /// The system's handle, for a TLS layer on top.
    std::intptr_t handle() const { return m_handle; }

private:
    explicit LocalSocket(std::intptr_t handle) : m_handle(handle) {}
    void close();

    std::intptr_t m_handle = -1;
};

} // namespace testsupport
