#include "local_socket.h"

#include <algorithm>
#include <climits>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace testsupport {
namespace {

#ifdef _WIN32
using Native = SOCKET;
constexpr int kShutBoth = SD_BOTH;
constexpr int kSendFlags = 0;

// Winsock wants starting once per process before any socket exists.
bool socketsReady() {
    // A function-local static is initialised once even with several threads; a failed start-up is
    // remembered, so every later open fails too.
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}
void closeNative(Native socket) {
    ::closesocket(socket);
}
#else
using Native = int;
constexpr int kShutBoth = SHUT_RDWR;
constexpr int kSendFlags = MSG_NOSIGNAL; // a client gone must not end the test with SIGPIPE

bool socketsReady() {
    return true;
}
void closeNative(Native socket) {
    ::close(socket);
}
#endif

Native native(std::intptr_t handle) {
    return static_cast<Native>(handle);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::intptr_t openStream() {
    if (!socketsReady())
        return -1;
    // A failed socket() gives -1 on POSIX and INVALID_SOCKET (all bits set) on Winsock, which as
    // intptr_t is also -1, so valid() covers both.
    return static_cast<std::intptr_t>(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

} // namespace

LocalSocket::~LocalSocket() {
    close();
}

// The moved-from object holds -1, so its destructor closes nothing.
LocalSocket::LocalSocket(LocalSocket&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

LocalSocket& LocalSocket::operator=(LocalSocket&& other) noexcept {
    // Guards a self-move, which would otherwise close the handle it keeps.
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

void LocalSocket::close() {
    if (valid())
        closeNative(native(m_handle));
    // Reset to -1 so a second close, or the destructor after one, does nothing.
    m_handle = -1;
}

LocalSocket LocalSocket::listenOnFreePort() {
    LocalSocket socket(openStream());
    if (!socket.valid())
        return {};
    // Port 0 asks the system to choose a free port.
    const sockaddr_in address = loopback(0);
    // On a failed bind or listen an invalid socket is returned; the half-made one is closed by its
    // destructor.
    if (::bind(native(socket.m_handle), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(native(socket.m_handle), SOMAXCONN) != 0)
        return {};
    return socket;
}

LocalSocket LocalSocket::connectTo(int port) {
    LocalSocket socket(openStream());
    if (!socket.valid())
        return {};
    const sockaddr_in address = loopback(port);
    if (::connect(native(socket.m_handle), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    return socket;
}

bool LocalSocket::valid() const {
    return m_handle != -1;
}

int LocalSocket::port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(native(m_handle), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    // Converted from network byte order.
    return ntohs(address.sin_port);
}

LocalSocket LocalSocket::accept() const {
    return LocalSocket(static_cast<std::intptr_t>(::accept(native(m_handle), nullptr, nullptr)));
}

long LocalSocket::read(char* buffer, std::size_t size) const {
    // Clamped to INT_MAX because Winsock's recv takes an int length; a count shorter than asked
    // for is normal.
    const int wanted = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    const auto count = ::recv(native(m_handle), buffer, wanted, 0);
    return count < 0 ? -1 : static_cast<long>(count);
}

bool LocalSocket::writeAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const auto sent = ::send(native(m_handle), bytes.data(), chunk, kSendFlags);
        // send can take fewer bytes than given, so the rest goes on the next round; 0 or an error
        // stops with false.
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void LocalSocket::setReadTimeout(int seconds) const {
#ifdef _WIN32
    // Winsock takes the time-out as a DWORD of milliseconds, POSIX as a timeval.
    const DWORD milliseconds = static_cast<DWORD>(seconds) * 1000;
    ::setsockopt(native(m_handle), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&milliseconds),
                 sizeof milliseconds);
#else
    const timeval limit{seconds, 0};
    ::setsockopt(native(m_handle), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
#endif
}

void LocalSocket::shutdownBoth() const {
    // Shutdown rather than close: the handle stays valid for the destructor while any blocked
    // thread wakes.
    if (valid())
        ::shutdown(native(m_handle), kShutBoth);
}

} // namespace testsupport
