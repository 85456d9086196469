// Boost.Beast and Asio stay inside this one file: they are slow to compile. It is built with a
// UTF-8 execution character set (they include <chrono>), so it holds no text meant as GBK.
#include "export/MetricsServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <optional>
#include <thread>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace errc = boost::system::errc;
using tcp = net::ip::tcp;
using Milliseconds = std::chrono::milliseconds;

// After a failed accept (out of file descriptors, say), before the next one: no busy loop.
constexpr Milliseconds kAcceptRetryDelay{100};

constexpr std::string_view kBusyResponse = "HTTP/1.1 503 Service Unavailable\r\n"
                                           "Content-Length: 0\r\n"
                                           "Connection: close\r\n\r\n";

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

beast::string_view BeastView(std::string_view text) {
    return {text.data(), text.size()};
}

// The reason for a failed bind, in the same words on every system.
std::string BindFailure(const boost::system::error_code& code) {
    if (code == errc::address_in_use) {
        return "address already in use";
    }
    if (code == errc::permission_denied) {
        return "permission denied";
    }
    if (code == errc::address_not_available) {
        return "not an address of this computer";
    }
    if (code == net::error::host_not_found || code == net::error::host_not_found_try_again) {
        return "unknown host";
    }
    return code.message();
}

// The status a malformed or oversized request gets; none when the client merely went away.
std::optional<http::status> RejectionOf(const beast::error_code& code) {
    if (code == http::error::header_limit) {
        return http::status::request_header_fields_too_large;
    }
    if (code == http::error::body_limit) {
        return http::status::payload_too_large;
    }
    if (code.category() == beast::http::make_error_code(http::error::bad_target).category() &&
        code != http::error::end_of_stream && code != http::error::partial_message) {
        return http::status::bad_request;
    }
    return std::nullopt;
}

struct Shared {
    ServerLimits limits;
    MetricsServer::Handler handler;
    int connections = 0; // touched on the worker thread only
};

// One client connection: read a request, answer it, and again while the client keeps it alive.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, Shared& shared)
        : m_stream(std::move(socket)), m_shared(shared),
          m_buffer(shared.limits.headerBytes + shared.limits.bodyBytes) {
        ++m_shared.connections;
    }
    ~Connection() { --m_shared.connections; }

    void ReadRequest() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_shared.limits.headerBytes));
        m_parser->body_limit(m_shared.limits.bodyBytes);
        m_stream.expires_after(Milliseconds(m_shared.limits.requestTimeoutMs));
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code code, std::size_t) {
                             self->OnRead(code);
                         });
    }

private:
    void OnRead(const beast::error_code& code) {
        if (code) {
            if (const auto status = RejectionOf(code)) {
                Reject(*status);
            } else {
                Close();
            }
            return;
        }
        const Request& request = m_parser->get();
        HttpResponse answer =
            m_shared.handler(View(request.method_string()), View(request.target()));
        Response response{static_cast<http::status>(answer.status), request.version()};
        response.set(http::field::content_type, BeastView(answer.contentType));
        if (!answer.allow.empty()) {
            response.set(http::field::allow, BeastView(answer.allow));
        }
        response.keep_alive(request.keep_alive());
        if (request.method() == http::verb::head) {
            response.content_length(answer.body.size());
        } else {
            response.body() = std::move(answer.body);
            response.prepare_payload();
        }
        Write(std::move(response));
    }

    void Reject(http::status status) {
        Response response{status, 11};
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        const beast::string_view reason = http::obsolete_reason(status);
        response.body() = std::string(reason.data(), reason.size()) + "\n";
        response.keep_alive(false);
        response.prepare_payload();
        Write(std::move(response));
    }

    void Write(Response response) {
        m_response = std::move(response);
        m_stream.expires_after(Milliseconds(m_shared.limits.responseTimeoutMs));
        http::async_write(m_stream, m_response,
                          [self = shared_from_this()](beast::error_code code, std::size_t) {
                              self->OnWritten(code);
                          });
    }

    void OnWritten(const beast::error_code& code) {
        if (code || !m_response.keep_alive()) {
            Close();
            return;
        }
        ReadRequest();
    }

    // The socket closes when the last handler lets go of this connection.
    void Close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    beast::tcp_stream m_stream;
    Shared& m_shared;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    Response m_response;
};

} // namespace

class MetricsServer::Worker {
public:
    Worker(ServerLimits limits, Handler handler) : m_shared{limits, std::move(handler)} {}

    ~Worker() {
        m_context.stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    bool Bind(const ListenAddress& address, std::string& error) {
        beast::error_code code;
        const tcp::resolver::results_type endpoints = tcp::resolver(m_context).resolve(
            address.host, std::to_string(address.port), tcp::resolver::passive, code);
        if (!code) {
            Listen(endpoints.begin()->endpoint(), code);
        }
        if (code) {
            error = FormatListenAddress(address) + ": " + BindFailure(code);
            return false;
        }
        return true;
    }

    std::uint16_t Port() const { return m_acceptor.local_endpoint().port(); }

    void Run() {
        Accept();
        m_thread = std::thread([this] { m_context.run(); });
    }

private:
    void Listen(const tcp::endpoint& endpoint, beast::error_code& code) {
        m_acceptor.open(endpoint.protocol(), code);
#ifndef _WIN32
        // Restarting while old connections linger is no conflict; on Windows the same option
        // would let two servers share the port, so it stays off there.
        if (!code) {
            m_acceptor.set_option(net::socket_base::reuse_address(true), code);
        }
#endif
        if (!code) {
            m_acceptor.bind(endpoint, code);
        }
        if (!code) {
            m_acceptor.listen(net::socket_base::max_listen_connections, code);
        }
    }

    void Accept() {
        m_acceptor.async_accept([this](beast::error_code code, tcp::socket socket) {
            if (code == net::error::operation_aborted) {
                return;
            }
            if (code) {
                m_retry.expires_after(kAcceptRetryDelay);
                m_retry.async_wait([this](beast::error_code waited) {
                    if (!waited) {
                        Accept();
                    }
                });
                return;
            }
            Admit(std::move(socket));
            Accept();
        });
    }

    void Admit(tcp::socket socket) {
        if (m_shared.connections < m_shared.limits.maxConnections) {
            std::make_shared<Connection>(std::move(socket), m_shared)->ReadRequest();
            return;
        }
        // Over the cap: a busy answer if the socket takes it without waiting, then closed.
        beast::error_code ignored;
        socket.non_blocking(true, ignored);
        socket.write_some(net::buffer(kBusyResponse.data(), kBusyResponse.size()), ignored);
        socket.shutdown(tcp::socket::shutdown_both, ignored);
    }

    // Declared first: connections that the context destroys still count themselves out here.
    Shared m_shared;
    net::io_context m_context{1};
    tcp::acceptor m_acceptor{m_context};
    net::steady_timer m_retry{m_context};
    std::thread m_thread;
};

MetricsServer::MetricsServer(ServerLimits limits) : m_limits(limits) {}

MetricsServer::~MetricsServer() {
    Stop();
}

bool MetricsServer::Start(const ListenAddress& address, Handler handler, std::string& error) {
    Stop();
    auto worker = std::make_unique<Worker>(m_limits, std::move(handler));
    if (!worker->Bind(address, error)) {
        return false;
    }
    m_port = worker->Port();
    worker->Run();
    m_worker = std::move(worker);
    return true;
}

void MetricsServer::Stop() {
    m_worker.reset();
}
