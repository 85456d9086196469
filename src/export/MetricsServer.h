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
// answered 431 or 413 and its connection closed; one that does not arrive whole in time, or a
// response the client does not take in time, closes the connection; beyond the connection cap a
// new client gets a 503 (when it can take it at once) and is closed.
struct ServerLimits {
    std::size_t headerBytes = 8 * 1024; // request line and header fields
    std::size_t bodyBytes = 4 * 1024;   // a request body, read and dropped
    int requestTimeoutMs = 10'000;      // a whole request, or an idle kept-alive connection
    int responseTimeoutMs = 10'000;
    int maxConnections = 128;
};

// A small read-only HTTP/1.1 server on one worker thread of its own. Each request's method and
// target go to the handler, on the worker thread; HEAD gets the handler's headers without the
// body. Connections are kept alive as the client asks.
class MetricsServer {
public:
    using Handler = std::function<HttpResponse(std::string_view method, std::string_view target)>;

    explicit MetricsServer(ServerLimits limits = {});
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds and starts serving. On failure `error` names the address and why ("127.0.0.1:9310:
    // address already in use") and nothing is left running.
    bool Start(const ListenAddress& address, Handler handler, std::string& error);

    // The port bound, which is the one the system chose when port 0 was asked for.
    std::uint16_t Port() const { return m_port; }

    // Stops accepting, drops every connection and ends the worker thread, without waiting on
    // any client.
    void Stop();

private:
    class Worker;

    ServerLimits m_limits;
    std::unique_ptr<Worker> m_worker;
    std::uint16_t m_port = 0;
};
