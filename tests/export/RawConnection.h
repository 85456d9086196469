#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A TCP connection to 127.0.0.1 (or ::1) that sends whatever bytes a test gives it, as a
// misbehaving client would.
class RawConnection {
public:
    enum class Loopback { V4, V6 };

    explicit RawConnection(std::uint16_t port, Loopback address = Loopback::V4);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return m_fd >= 0; }
    // False when the bytes could not all be sent (the server closed, say).
    bool Send(std::string_view bytes);
    // Everything the server sends until it closes the connection; `closed` is false when
    // `timeoutMs` passed first.
    std::string ReceiveUntilClosed(int timeoutMs, bool& closed);
    // What the server sends until `end` has come, it closes or `timeoutMs` passes.
    std::string ReceiveUntil(std::string_view end, int timeoutMs);
    // Closes at once with a reset, dropping whatever the server is still sending.
    void Reset();

private:
    // Receives until `end` (when not empty) has come, the server closes or the time is up.
    std::string Receive(std::string_view end, int timeoutMs, bool& closed);

    int m_fd = -1;
};
