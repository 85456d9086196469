/*
 * Implements NotifyReceiver as a small Boost.Beast HTTP server that handles one request per
 * connection. The constructor binds an acceptor to port 0 on loopback, reads the port the system
 * chose, queues the first accept and runs the io_context on the receiver's own thread. Each
 * accepted socket becomes a shared Connection that reads one request, records it through Keep
 * under the mutex, answers with the current status and an empty body, and shuts the socket down.
 * The destructor stops the context and joins the thread.
 */
#include "notify/NotifyReceiver.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <algorithm>
#include <cctype>
#include <functional>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct NotifyReceiver::Server {
    // Each Connection lives only as long as a pending handler holds it through shared_from_this;
    // it is freed once the last handler finishes.
    struct Connection : std::enable_shared_from_this<Connection> {
        Connection(tcp::socket socket, NotifyReceiver& owner)
            : stream(std::move(socket)), owner(owner) {}

        void Read() {
            http::async_read(stream, buffer, request,
                             [self = shared_from_this()](beast::error_code code, std::size_t) {
                                 // A failed read records nothing and drops the connection.
                                 if (!code) {
                                     self->Answer();
                                 }
                             });
        }

        void Answer() {
            ReceivedRequest kept{std::string(request.method_string()),
                                 std::string(request.target()),
                                 {},
                                 request.body()};
            // Names are lowered so tests can look up "content-type" whatever case the sender used.
            for (const auto& field : request) {
                std::string name(field.name_string());
                std::ranges::transform(name, name.begin(),
                                       [](unsigned char c) { return std::tolower(c); });
                kept.headers[name] = std::string(field.value());
            }
            owner.Keep(std::move(kept));
            // The status is read when each answer is built, so AnswerWith affects later requests
            // only.
            response = {static_cast<http::status>(owner.m_status.load()), request.version()};
            // Keep-alive is off, so each connection carries exactly one request.
            response.keep_alive(false);
            response.prepare_payload();
            http::async_write(
                stream, response, [self = shared_from_this()](beast::error_code, std::size_t) {
                    beast::error_code ignored;
                    // Shutdown errors are ignored; the peer may already have closed.
                    self->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
                });
        }

        beast::tcp_stream stream;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::empty_body> response;
        NotifyReceiver& owner;
    };

    explicit Server(NotifyReceiver& owner)
        : acceptor(context, tcp::endpoint(net::ip::address_v4::loopback(), 0)), owner(owner) {}

    void Accept() {
        // Accept queues itself again only on success, so once the context is stopped no further
        // accept is started.
        acceptor.async_accept([this](beast::error_code code, tcp::socket socket) {
            if (code) {
                return;
            }
            std::make_shared<Connection>(std::move(socket), owner)->Read();
            Accept();
        });
    }

    net::io_context context;
    tcp::acceptor acceptor;
    NotifyReceiver& owner;
};

// The acceptor is already bound when the server is built, so Port and Url are valid as soon as the
// constructor returns.
NotifyReceiver::NotifyReceiver() : m_server(std::make_unique<Server>(*this)) {
    m_port = m_server->acceptor.local_endpoint().port();
    m_server->Accept();
    m_thread = std::thread([this] { m_server->context.run(); });
}

NotifyReceiver::~NotifyReceiver() {
    // stop makes run return on the server thread; the join comes before m_server is destroyed, so
    // no handler can touch it afterwards.
    m_server->context.stop();
    m_thread.join();
}

std::string NotifyReceiver::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// A copy is returned, so callers can read the requests without holding the lock while the server
// keeps adding to the list.
std::vector<ReceivedRequest> NotifyReceiver::Requests() const {
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void NotifyReceiver::Keep(ReceivedRequest request) {
    const std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
}
