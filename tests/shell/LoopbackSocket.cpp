/*
 * TCP helpers on the IPv4 loopback address for tests. LoopbackSocket owns one SOCKET and is built
 * only through Listening or Connected. Both start Winsock once per process and leave
 * INVALID_SOCKET on failure, so callers check Valid. The destructor closes a valid handle, and a
 * move leaves the source invalid. Readable waits for data or a close up to a timeout;
 * ClosedByPeerWithin and LoopbackGet loop on it and read until recv reports a close or an error.
 */
#include "LoopbackSocket.h"

#include <ws2tcpip.h>

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// A function-local static runs WSAStartup once, even across threads. No WSACleanup follows, so
// Winsock stays started for the process.
void StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    static_cast<void>(started);
}

// Port 0 lets bind choose a free port. htons puts the port in network byte order; 8080 becomes the
// bytes 0x1F, 0x90.
sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, kLoopback, &address.sin_addr);
    return address;
}

// Whether `handle` can be read from (data or a close) within `timeoutMs`.
bool Readable(SOCKET handle, int timeoutMs) {
    // POLLRDNORM is signalled for incoming data and also when the peer closes. A timeout (0) or an
    // error (SOCKET_ERROR) gives false.
    WSAPOLLFD poll{handle, POLLRDNORM, 0};
    return WSAPoll(&poll, 1, timeoutMs) == 1;
}

} // namespace

LoopbackSocket LoopbackSocket::Listening() {
    StartWinsock();
    // Binds to port 0 and listens; if either step fails, the socket is closed and the object holds
    // INVALID_SOCKET.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = LoopbackAddress(0);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, SOMAXCONN) != 0) {
        closesocket(listener);
        listener = INVALID_SOCKET;
    }
    return LoopbackSocket(listener);
}

LoopbackSocket LoopbackSocket::Connected(std::uint16_t port) {
    StartWinsock();
    SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = LoopbackAddress(port);
    // connect blocks without a timeout of its own; on failure the object holds INVALID_SOCKET.
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closesocket(connection);
        connection = INVALID_SOCKET;
    }
    return LoopbackSocket(connection);
}

// The source is left with INVALID_SOCKET, so only one destructor closes the handle.
LoopbackSocket::LoopbackSocket(LoopbackSocket&& other) noexcept : m_socket(other.m_socket) {
    other.m_socket = INVALID_SOCKET;
}

LoopbackSocket::~LoopbackSocket() {
    if (Valid()) {
        closesocket(m_socket);
    }
}

// Reads the port bind chose. If getsockname fails, the zeroed address gives port 0.
std::uint16_t LoopbackSocket::Port() const {
    sockaddr_in address{};
    int size = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// Received bytes are thrown away. recv returning 0 (an orderly close) or SOCKET_ERROR (a reset)
// means closed. Each wait gets the full timeout, so a peer that keeps sending can stretch the
// total past timeoutMs.
bool LoopbackSocket::ClosedByPeerWithin(int timeoutMs) {
    char byte;
    while (Readable(m_socket, timeoutMs)) {
        if (recv(m_socket, &byte, 1, 0) <= 0) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> LoopbackGet(std::uint16_t port, std::string_view target, int timeoutMs) {
    LoopbackSocket connection = LoopbackSocket::Connected(port);
    if (!connection.Valid()) {
        return std::nullopt;
    }
    const std::string request =
        "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const SOCKET handle = connection.Handle();
    // A partial send counts as failure and is not retried.
    if (send(handle, request.data(), static_cast<int>(request.size()), 0) !=
        static_cast<int>(request.size())) {
        return std::nullopt;
    }
    std::string response;
    char buffer[4096];
    // Each wait restarts the timeout. A close or an error returns what has been read so far. A
    // wait that runs out returns nullopt, even when some bytes have already arrived.
    while (Readable(handle, timeoutMs)) {
        const int received = recv(handle, buffer, sizeof buffer, 0);
        if (received <= 0) {
            return response;
        }
        response.append(buffer, static_cast<std::size_t>(received));
    }
    return std::nullopt;
}
