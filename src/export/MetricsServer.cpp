// Boost.Beast and Asio stay inside this one file: they are slow to compile. It is built with a
// UTF-8 execution character set (they include <chrono>), so it holds no text meant as GBK.
//
// Every template argument here is kept to one type where it can be (the io_context's own
// executor, one buffer sequence per direction): each variant costs a copy of the I/O machinery.
#include "export/MetricsServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <chrono>
#include <optional>
#include <thread>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace errc = boost::system::errc;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;
using Acceptor = net::basic_socket_acceptor<tcp, Executor>;
using Resolver = net::ip::basic_resolver<tcp, Executor>;
using Timer = net::basic_waitable_timer<Clock, net::wait_traits<Clock>, Executor>;

// After a failed accept (out of file descriptors, say), before the next one: no busy loop.
constexpr Milliseconds kAcceptRetryDelay{100};

constexpr std::string_view kBusyResponse = "HTTP/1.1 503 Service Unavailable\r\n"
                                           "Content-Length: 0\r\n"
                                           "Connection: close\r\n\r\n";

using Request = http::request<http::string_body>;
using Header = http::response<http::empty_body>;

// The status line and header fields, written by the fields' own serializer: the message
// serializer would add its chunked and body variants for nothing, the body being sent as is.
std::string Serialize(const Header& header) {
    http::fields::writer writer{header, header.version(), header.result_int()};
    const auto buffers = writer.get();
    std::string text;
    for (const net::const_buffer buffer : beast::buffers_range_ref(buffers)) {
        text.append(static_cast<const char*>(buffer.data()), buffer.size());
    }
    return text;
}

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
    Connection(Socket socket, Shared& shared)
        : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_shared(shared),
          m_buffer(shared.limits.headerBytes + shared.limits.bodyBytes) {
        ++m_shared.connections;
    }
    ~Connection() { --m_shared.connections; }

    void ReadRequest() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_shared.limits.headerBytes));
        m_parser->body_limit(m_shared.limits.bodyBytes);
        Expire(m_shared.limits.requestTimeoutMs);
        http::async_read(m_socket, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code code, std::size_t) {
                             self->OnRead(code);
                         });
    }

private:
    // Closes the socket when the time is up, failing the read or write under way.
    void Expire(int timeoutMs) {
        m_timer.expires_after(Milliseconds(timeoutMs));
        m_timer.async_wait(
            [self = shared_from_this()](beast::error_code code) { self->OnTimer(code); });
    }

    // A wait that ended as a newer deadline was set does nothing.
    void OnTimer(const beast::error_code& code) {
        if (!code && m_timer.expiry() <= Clock::now()) {
            beast::error_code ignored;
            m_socket.close(ignored);
        }
    }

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
        Header header{static_cast<http::status>(answer.status), request.version()};
        header.set(http::field::content_type, BeastView(answer.contentType));
        if (!answer.allow.empty()) {
            header.set(http::field::allow, BeastView(answer.allow));
        }
        header.keep_alive(request.keep_alive());
        header.content_length(answer.body.size());
        if (request.method() == http::verb::head) {
            answer.body.clear();
        }
        Write(header, std::move(answer.body));
    }

    void Reject(http::status status) {
        Header header{status, 11};
        header.set(http::field::content_type, "text/plain; charset=utf-8");
        const beast::string_view reason = http::obsolete_reason(status);
        std::string body = std::string(reason.data(), reason.size()) + "\n";
        header.keep_alive(false);
        header.content_length(body.size());
        Write(header, std::move(body));
    }

    // The header and the body go out as they are, HEAD's body empty.
    void Write(const Header& header, std::string body) {
        m_keepAlive = header.keep_alive();
        m_head = Serialize(header);
        m_body = std::move(body);
        Expire(m_shared.limits.responseTimeoutMs);
        const std::array<net::const_buffer, 2> buffers{net::buffer(m_head), net::buffer(m_body)};
        net::async_write(m_socket, buffers,
                         [self = shared_from_this()](beast::error_code code, std::size_t) {
                             self->OnWritten(code);
                         });
    }

    void OnWritten(const beast::error_code& code) {
        if (code || !m_keepAlive) {
            Close();
            return;
        }
        ReadRequest();
    }

    // The socket closes when the last handler, the timer's too, lets go of this connection.
    void Close() {
        beast::error_code ignored;
        m_socket.shutdown(Socket::shutdown_send, ignored);
        m_timer.cancel();
    }

    Socket m_socket;
    Timer m_timer;
    Shared& m_shared;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::string m_head;
    std::string m_body;
    bool m_keepAlive = false;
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
        Resolver resolver(m_context.get_executor());
        const auto endpoints =
            resolver.resolve(address.host, std::to_string(address.port), Resolver::passive, code);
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
        m_acceptor.async_accept([this](beast::error_code code, Socket socket) {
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

    void Admit(Socket socket) {
        if (m_shared.connections < m_shared.limits.maxConnections) {
            std::make_shared<Connection>(std::move(socket), m_shared)->ReadRequest();
            return;
        }
        // Over the cap: a busy answer if the socket takes it without waiting, then closed.
        beast::error_code ignored;
        socket.non_blocking(true, ignored);
        socket.write_some(net::buffer(kBusyResponse.data(), kBusyResponse.size()), ignored);
        socket.shutdown(Socket::shutdown_both, ignored);
    }

    // Declared first: connections that the context destroys still count themselves out here.
    Shared m_shared;
    net::io_context m_context{1};
    Acceptor m_acceptor{m_context.get_executor()};
    Timer m_retry{m_context.get_executor()};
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
