// Boost.Beast and Asio stay inside this one file: they are slow to compile. It is built with a
// UTF-8 execution character set (they include <chrono>), so it holds no text meant as GBK.
//
// Every template argument here is kept to one type where it can be (the io_context's own
// executor, one buffer sequence per direction): each variant costs a copy of the I/O machinery.
#include "export/HttpServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <list>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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
using Address = net::ip::address;
using Timer = net::basic_waitable_timer<Clock, net::wait_traits<Clock>, Executor>;

// After a failed accept (out of file descriptors, say), before the next one: no busy loop.
constexpr Milliseconds kAcceptRetryDelay{100};

constexpr std::string_view kContinueResponse = "HTTP/1.1 100 Continue\r\n\r\n";

constexpr int kMisdirectedRequest = 421;
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";
// On every answer, the server's own refusals included: nothing from another origin, no guessing
// of types, no Referer sent on.
constexpr std::pair<std::string_view, std::string_view> kSecurityFields[] = {
    {"Content-Security-Policy", "default-src 'self'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
};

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

// Whether a coding's parameters give it the weight zero, "not acceptable": q=0, with up to three
// decimals, all zero (RFC 9110's qvalue).
template <typename Parameters> bool WeighsZero(const Parameters& parameters) {
    for (const auto& [name, value] : parameters) {
        if (beast::iequals(name, "q")) {
            return value.starts_with('0') &&
                   (value.size() == 1 ||
                    (value[1] == '.' && value.find_first_not_of('0', 2) == value.npos));
        }
    }
    return false;
}

// Whether an Accept-Encoding value allows gzip: named with a weight above zero, or else matched
// by "*" with one.
bool AcceptsGzip(beast::string_view acceptEncoding) {
    std::optional<bool> byWildcard;
    for (const auto& [coding, parameters] : http::ext_list{acceptEncoding}) {
        if (beast::iequals(coding, "gzip")) {
            return !WeighsZero(parameters);
        }
        if (coding == "*" && !byWildcard) {
            byWildcard = !WeighsZero(parameters);
        }
    }
    return byWildcard.value_or(false);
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

// Whether only this computer can reach the address (an IPv4 loopback address mapped into IPv6
// included).
bool IsLoopback(const Address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).is_loopback();
    }
    return address.is_loopback();
}

bool ExpectsContinue(const Request& request) {
    return request.version() >= 11 && beast::iequals(request[http::field::expect], "100-continue");
}

class Connection;

struct ConnectionRegistry {
    ServerLimits limits;
    HttpServer::Handler handler;
    // Set while every listening address is a loopback one: then a request must name the server
    // by a loopback name or address, or by `listenHost`, so that a web page from elsewhere that
    // reaches it through its own name (DNS rebinding) reads nothing.
    bool loopbackOnly = false;
    std::string listenHost;
    // Every open connection, the one that has waited longest for its client first. Touched on
    // the worker thread only.
    std::list<Connection*> waiting;
};

// One client connection: read a request, answer it, and again while the client keeps it alive.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Socket socket, ConnectionRegistry& registry)
        : m_socket(std::move(socket)), m_timer(m_socket.get_executor()), m_registry(registry),
          m_buffer(registry.limits.headerBytes + registry.limits.bodyBytes),
          m_place(registry.waiting.insert(registry.waiting.end(), this)) {}
    ~Connection() { Unlist(); }

    void ReadRequest() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_registry.limits.headerBytes));
        m_parser->body_limit(m_registry.limits.bodyBytes);
        Expire(m_registry.limits.requestTimeoutMs);
        WaitForClient();
        m_readingRequest = true;
        http::async_read_header(m_socket, m_buffer, *m_parser,
                                [self = shared_from_this()](beast::error_code code, std::size_t) {
                                    self->OnHeader(code);
                                });
    }

    // Whether the client has sent bytes of the request this connection waits for that the worker
    // has yet to read: then the connection is not waiting for its client.
    bool HasUnreadRequest() const {
        beast::error_code ignored;
        return m_readingRequest && m_socket.available(ignored) > 0;
    }

    // Closes the connection at once, whatever it is waiting for, to make room for another.
    void Drop() {
        Unlist();
        beast::error_code ignored;
        m_socket.close(ignored);
        m_timer.cancel();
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

    // The header is in: the body, if any, follows, after a "100 Continue" when the client waits
    // for one before sending it.
    void OnHeader(const beast::error_code& code) {
        if (code) {
            Fail(code);
        } else if (m_parser->is_done()) {
            OnRequest();
        } else if (ExpectsContinue(m_parser->get())) {
            net::async_write(m_socket,
                             net::buffer(kContinueResponse.data(), kContinueResponse.size()),
                             [self = shared_from_this()](beast::error_code code, std::size_t) {
                                 code ? self->Close() : self->ReadBody();
                             });
        } else {
            ReadBody();
        }
    }

    void ReadBody() {
        http::async_read(m_socket, m_buffer, *m_parser,
                         [self = shared_from_this()](beast::error_code code, std::size_t) {
                             code ? self->Fail(code) : self->OnRequest();
                         });
    }

    void Fail(const beast::error_code& code) {
        if (const auto status = RejectionOf(code)) {
            Reject(*status);
        } else {
            Close();
        }
    }

    // Every request passes here: one for another host is answered 421 whatever its target.
    void OnRequest() {
        const Request& request = m_parser->get();
        if (!AddressedHere(request)) {
            Answer(request, {kMisdirectedRequest,
                             kPlainText,
                             "misdirected request: this server answers to localhost and loopback "
                             "addresses only\n",
                             {}});
            return;
        }
        Answer(request,
               m_registry.handler(HttpRequest{View(request.method_string()), View(request.target()),
                                              AcceptsGzip(request[http::field::accept_encoding]),
                                              View(request[http::field::if_none_match])}));
    }

    // Every Host field must pass; a request without one comes from no browser, and so from no
    // page.
    bool AddressedHere(const Request& request) const {
        const auto [first, last] = request.equal_range(http::field::host);
        return !m_registry.loopbackOnly || std::all_of(first, last, [this](const auto& host) {
            return NamesLoopbackHost(View(host.value()), m_registry.listenHost);
        });
    }

    void Answer(const Request& request, HttpResponse answer) {
        Header header{static_cast<http::status>(answer.status), request.version()};
        header.set(http::field::content_type, BeastView(answer.contentType));
        if (!answer.allow.empty()) {
            header.set(http::field::allow, BeastView(answer.allow));
        }
        for (const HttpField& field : answer.fields) {
            header.set(BeastView(field.name), BeastView(field.value));
        }
        header.keep_alive(request.keep_alive());
        if (header.result() != http::status::not_modified) {
            header.content_length(answer.body.size());
        }
        if (request.method() == http::verb::head) {
            answer.body.clear();
        }
        Write(header, std::move(answer.body));
    }

    void Reject(http::status status) {
        Header header{status, 11};
        header.set(http::field::content_type, BeastView(kPlainText));
        const beast::string_view reason = http::obsolete_reason(status);
        std::string body = std::string(reason.data(), reason.size()) + "\n";
        header.keep_alive(false);
        header.content_length(body.size());
        Write(header, std::move(body));
    }

    // The header, with the security fields, and the body go out; HEAD's body is empty.
    void Write(Header& header, std::string body) {
        for (const auto& [name, value] : kSecurityFields) {
            header.set(BeastView(name), BeastView(value));
        }
        m_keepAlive = header.keep_alive();
        m_head = Serialize(header);
        m_body = std::move(body);
        Expire(m_registry.limits.responseTimeoutMs);
        WaitForClient();
        m_readingRequest = false;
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
        Unlist();
        beast::error_code ignored;
        m_socket.shutdown(Socket::shutdown_send, ignored);
        m_timer.cancel();
    }

    // From now on the connection waits for its client: it goes last in the waiting order.
    void WaitForClient() {
        if (m_listed) {
            m_registry.waiting.splice(m_registry.waiting.end(), m_registry.waiting, m_place);
        }
    }

    void Unlist() {
        if (m_listed) {
            m_registry.waiting.erase(m_place);
            m_listed = false;
        }
    }

    Socket m_socket;
    Timer m_timer;
    ConnectionRegistry& m_registry;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::string m_head;
    std::string m_body;
    bool m_keepAlive = false;
    bool m_readingRequest = false; // rather than writing an answer
    std::list<Connection*>::iterator m_place;
    bool m_listed = true;
};

// An address this computer does not have (IPv6 switched off, say): another address of the same
// name can still serve.
bool IsAbsent(const beast::error_code& code) {
    return code == errc::address_not_available || code == errc::address_family_not_supported;
}

// Listens on one address and takes its connections.
struct Listener {
    explicit Listener(const Executor& executor) : acceptor(executor), retry(executor) {}

    Acceptor acceptor;
    Timer retry;
};

} // namespace

bool NamesLoopbackHost(std::string_view value, std::string_view listenHost) {
    const bool bracketed = value.starts_with('[');
    const std::size_t hostEnd = bracketed ? value.find(']') : value.find(':');
    if (bracketed && hostEnd == std::string_view::npos) {
        return false;
    }
    const std::string_view port =
        value.substr(std::min(value.size(), hostEnd + (bracketed ? 1 : 0)));
    if (!port.empty() &&
        (port[0] != ':' || port.find_first_not_of("0123456789", 1) != std::string_view::npos)) {
        return false;
    }
    const std::string_view host =
        bracketed ? value.substr(1, hostEnd - 1) : value.substr(0, hostEnd);
    if (host.empty()) {
        return false;
    }
    if (beast::iequals(BeastView(host), "localhost") ||
        beast::iequals(BeastView(host), BeastView(listenHost))) {
        return true;
    }
    beast::error_code code;
    const Address address = net::ip::make_address(host, code);
    return !code && address.is_v6() == bracketed && IsLoopback(address);
}

class HttpServer::Worker {
public:
    Worker(ServerLimits limits, Handler handler)
        : m_registry{limits, std::move(handler), false, {}, {}} {}

    ~Worker() {
        m_context.stop();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    // Listens on every address of the host that this computer has, all on one port: the one
    // asked for, or the one the system chose for the first when 0 was asked for.
    bool Bind(const ListenAddress& address, std::string& error) {
        beast::error_code code;
        const std::vector<tcp::endpoint> endpoints = Resolve(address, code);
        beast::error_code absent = net::error::host_not_found;
        std::uint16_t port = address.port;
        for (tcp::endpoint endpoint : endpoints) {
            endpoint.port(port);
            Listener& listener = m_listeners.emplace_back(m_context.get_executor());
            Listen(listener.acceptor, endpoint, code);
            if (IsAbsent(code)) {
                absent = std::exchange(code, {});
                m_listeners.pop_back();
            } else if (code) {
                break;
            } else {
                port = listener.acceptor.local_endpoint().port();
            }
        }
        if (!code && m_listeners.empty()) {
            code = absent;
        }
        if (code) {
            m_listeners.clear();
            error = FormatListenAddress(address) + ": " + BindFailure(code);
            return false;
        }
        m_registry.loopbackOnly = std::ranges::all_of(m_listeners, [](const Listener& listener) {
            return IsLoopback(listener.acceptor.local_endpoint().address());
        });
        m_registry.listenHost = address.host;
        return true;
    }

    std::uint16_t Port() const { return m_listeners.front().acceptor.local_endpoint().port(); }

    bool LoopbackOnly() const { return m_registry.loopbackOnly; }

    void Run() {
        for (Listener& listener : m_listeners) {
            Accept(listener);
        }
        m_thread = std::thread([this] { m_context.run(); });
    }

private:
    // Every address of the host, each once. "localhost" is both loopback addresses whatever the
    // resolver says: systems differ on which of them the name has.
    std::vector<tcp::endpoint> Resolve(const ListenAddress& address, beast::error_code& code) {
        if (beast::iequals(address.host, "localhost")) {
            return {{net::ip::address_v4::loopback(), address.port},
                    {net::ip::address_v6::loopback(), address.port}};
        }
        Resolver resolver(m_context.get_executor());
        std::vector<tcp::endpoint> endpoints;
        for (const auto& entry : resolver.resolve(address.host, std::to_string(address.port),
                                                  Resolver::passive, code)) {
            if (std::ranges::find(endpoints, entry.endpoint()) == endpoints.end()) {
                endpoints.push_back(entry.endpoint());
            }
        }
        return endpoints;
    }

    void Listen(Acceptor& acceptor, const tcp::endpoint& endpoint, beast::error_code& code) {
        acceptor.open(endpoint.protocol(), code);
#ifndef _WIN32
        // Restarting while old connections linger is no conflict; on Windows the same option
        // would let two servers share the port, so it stays off there.
        if (!code) {
            acceptor.set_option(net::socket_base::reuse_address(true), code);
        }
#endif
        if (!code) {
            acceptor.bind(endpoint, code);
        }
        if (!code) {
            acceptor.listen(net::socket_base::max_listen_connections, code);
        }
    }

    void Accept(Listener& listener) {
        listener.acceptor.async_accept([this, &listener](beast::error_code code, Socket socket) {
            if (code == net::error::operation_aborted) {
                return;
            }
            if (code) {
                listener.retry.expires_after(kAcceptRetryDelay);
                listener.retry.async_wait([this, &listener](beast::error_code waited) {
                    if (!waited) {
                        Accept(listener);
                    }
                });
                return;
            }
            Admit(std::move(socket));
            Accept(listener);
        });
    }

    // At the cap, the connection that has waited longest for its client (idle, or stalled
    // sending its request or taking its answer) makes room: a crowd of silent clients cannot
    // keep a scrape out. A connection whose request has come in but is not read yet (the worker
    // busy with the crowd) is not waiting for its client and stays; when every connection has
    // one, the newcomer is closed instead.
    void Admit(Socket socket) {
        std::list<Connection*>& waiting = m_registry.waiting;
        if (!waiting.empty() && std::ssize(waiting) >= m_registry.limits.maxConnections) {
            const auto idle = std::ranges::find_if(waiting, [](const Connection* connection) {
                return !connection->HasUnreadRequest();
            });
            if (idle == waiting.end()) {
                return;
            }
            (*idle)->Drop();
        }
        std::make_shared<Connection>(std::move(socket), m_registry)->ReadRequest();
    }

    // Declared first: connections that the context destroys still take themselves off its list.
    ConnectionRegistry m_registry;
    net::io_context m_context{1};
    std::list<Listener> m_listeners;
    std::thread m_thread;
};

HttpServer::HttpServer(ServerLimits limits) : m_limits(limits) {}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::Start(const ListenAddress& address, Handler handler, std::string& error) {
    Stop();
    auto worker = std::make_unique<Worker>(m_limits, std::move(handler));
    if (!worker->Bind(address, error)) {
        return false;
    }
    m_port = worker->Port();
    m_loopbackOnly = worker->LoopbackOnly();
    worker->Run();
    m_worker = std::move(worker);
    return true;
}

void HttpServer::Stop() {
    m_worker.reset();
}
