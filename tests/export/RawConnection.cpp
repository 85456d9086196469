/*
 * A blocking TCP client to a loopback port over plain POSIX sockets, with no knowledge of HTTP.
 * The constructor connects at once and leaves m_fd at -1 on any failure. Every later call checks
 * m_fd first, so after a failed connect Send returns false and the receives return empty strings.
 * Receive waits with poll against one deadline for the whole call. Reset closes with a zero
 * linger, so the peer sees a reset rather than an orderly close.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

RawConnection::RawConnection(std::uint16_t port, Loopback address) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    if (address == Loopback::V4) {
        // sockaddr_storage holds either family. It is filled through the matching view, and size
        // records which length connect must be given.
        auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof v4;
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        v6.sin6_addr = in6addr_loopback;
        size = sizeof v6;
    }
    m_fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed connect closes the socket and marks the object unconnected, which Connected()
    // reports.
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&storage), size) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool RawConnection::Send(std::string_view bytes) {
    while (m_fd >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL makes sending to a closed peer fail with an error instead of raising
        // SIGPIPE, so Send can return false.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EINTR) {
            return false;
        }
        // A partial send removes only the bytes sent and loops for the rest; after EINTR nothing
        // is removed and the send is retried.
        bytes.remove_prefix(sent < 0 ? 0 : static_cast<std::size_t>(sent));
    }
    return m_fd >= 0;
}

std::string RawConnection::ReceiveUntilClosed(int timeoutMs, bool& closed) {
    return Receive({}, timeoutMs, closed);
}

std::string RawConnection::ReceiveUntil(std::string_view end, int timeoutMs) {
    bool closed = false;
    return Receive(end, timeoutMs, closed);
}

std::string RawConnection::Receive(std::string_view end, int timeoutMs, bool& closed) {
    using Clock = std::chrono::steady_clock;
    // There is one deadline for the whole call, and each poll waits only for the time left, so
    // many small arrivals cannot stretch the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    closed = false;
    std::array<char, 16 * 1024> chunk{};
    // The loop stops once `end` appears anywhere in what has arrived; bytes that came after it in
    // the same chunk are returned as well.
    while (m_fd >= 0 && !closed && (end.empty() || received.find(end) == std::string::npos)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{m_fd, POLLIN, 0};
        // Time running out, or poll timing out, ends the loop with closed still false. A poll
        // result of -1 is not treated as a timeout and goes on to recv.
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) == 0) {
            break;
        }
        const ssize_t got = ::recv(m_fd, chunk.data(), chunk.size(), 0);
        if (got > 0) {
            received.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            closed = true; // an orderly close, or a reset
        }
    }
    return received;
}

void RawConnection::Reset() {
    if (m_fd < 0) {
        return;
    }
    // l_onoff 1 with l_linger 0 makes close discard unsent data and send a reset.
    const linger abort{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(m_fd);
    m_fd = -1;
}
