#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "export/HttpRoutes.h"
#include "platform/ListenAddress.h"

// What one client may take of the server. A request whose header or body is over its limit is
// answered 431 or 413 and its connection closed; one that does not arrive whole in time (counted
// from the connection's start or the last answer, so an idle kept-alive connection too), or a
// response the client does not take in time, closes the connection. At the connection cap the
// connection that has waited longest for its client is closed to make room for a new one; one
// whose request has come in but is not read yet is not waiting.
struct ServerLimits {
    std::size_t headerBytes = 8 * 1024; // request line and header fields
    std::size_t bodyBytes = 4 * 1024;   // a request body, read and dropped
    int requestTimeoutMs = 3'000;
    int responseTimeoutMs = 10'000;
    int maxConnections = 128;
};

// Whether a Host field's value ("name", "address" or "[IPv6 address]", each with or without
// ":port") names this computer's loopback: "localhost", an IPv4 loopback address, ::1, or
// `listenHost`.
bool NamesLoopbackHost(std::string_view value, std::string_view listenHost);

// A small read-only HTTP/1.1 server on one worker thread of its own. Each request goes to the
// handler, on the worker thread; HEAD gets the handler's headers without the body. Connections
// are kept alive as the client asks; a client waiting for "100 Continue" gets it. Listening on
// loopback only, it answers only requests whose Host is a loopback name or address, or the host
// it listens on (with any port), and 421 to the rest. Every answer forbids other origins'
// content, sniffing and referrers.
class HttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest& request)>;

    explicit HttpServer(ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds every address of the host ("localhost" is 127.0.0.1 and ::1) that this computer has,
    // on one port, and starts serving. On failure `error` names the address and why
    // ("127.0.0.1:9310: address already in use") and nothing is left running.
    bool Start(const ListenAddress& address, Handler handler, std::string& error);

    // The port bound, which is the one the system chose when port 0 was asked for.
    std::uint16_t Port() const { return m_port; }

    // Whether every address listened on is a loopback one: then only this computer connects.
    bool LoopbackOnly() const { return m_loopbackOnly; }

    // Stops accepting, drops every connection and ends the worker thread, without waiting on
    // any client.
    void Stop();

private:
    class Worker;

    ServerLimits m_limits;
    std::unique_ptr<Worker> m_worker;
    std::uint16_t m_port = 0;
    bool m_loopbackOnly = true;
};
