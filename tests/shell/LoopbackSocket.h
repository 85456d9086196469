#pragma once

#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Plain TCP over 127.0.0.1 for tests, each operation given up after its timeout.

// Everything the server answers to a GET of `target` (with "Connection: close") until it
// closes the connection; nullopt when it could not connect or the answer did not end in time.
std::optional<std::string> LoopbackGet(std::uint16_t port, std::string_view target, int timeoutMs);

// A TCP socket of the test's own.
class LoopbackSocket {
public:
    // A socket listening on 127.0.0.1 at a port the system chooses.
    static LoopbackSocket Listening();
    // A connection to 127.0.0.1:`port`; check Valid().
    static LoopbackSocket Connected(std::uint16_t port);

    LoopbackSocket(LoopbackSocket&& other) noexcept;
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(LoopbackSocket&&) = delete;

    bool Valid() const { return m_socket != INVALID_SOCKET; }
    SOCKET Handle() const { return m_socket; }
    std::uint16_t Port() const;
    // Whether the peer closes the connection (or resets it) within `timeoutMs`.
    bool ClosedByPeerWithin(int timeoutMs);

private:
    explicit LoopbackSocket(SOCKET socket) : m_socket(socket) {}

    SOCKET m_socket;
};
