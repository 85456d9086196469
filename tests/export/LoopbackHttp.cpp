// Beast and Asio stay in this file; it is built with a UTF-8 execution character set.
#include "LoopbackHttp.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Lowercases each byte so that header names can be looked up as, for example, "content-length"
// whatever case the server sent. The unsigned char cast keeps tolower defined for bytes above 127.
std::string Lower(beast::string_view text) {
    std::string lower(text.data(), text.size());
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

beast::string_view BeastView(std::string_view text) {
    return {text.data(), text.size()};
}

http::request<http::empty_body> Request(std::string_view method, std::string_view target) {
    http::request<http::empty_body> request;
    request.method_string(BeastView(method));
    request.target(BeastView(target));
    request.version(11);
    request.set(http::field::host, "127.0.0.1");
    return request;
}

// Runs the context until the operations end or the deadline passes; false on the deadline.
bool RunFor(net::io_context& context, int timeoutMs) {
    // run_for returns either when the work runs out or when the time is up, and stopped() is true
    // only when the work ran out.
    context.run_for(std::chrono::milliseconds(timeoutMs));
    return context.stopped();
}

} // namespace

// Connect, write and read are chained through nested handlers on one io_context that runs on this
// thread. Each step stores any error in result and ends the chain, so after RunFor result holds
// the first failure or the outcome of the read.
std::optional<HttpReply> LoopbackRequest(std::uint16_t port, std::string_view method,
                                         std::string_view target, std::string& error, int timeoutMs,
                                         const RequestFields& fields) {
    net::io_context context;
    beast::tcp_stream stream(context);
    beast::flat_buffer buffer;
    http::request<http::empty_body> request = Request(method, target);
    for (const auto& [name, value] : fields) {
        request.set(name, value);
    }
    http::response_parser<http::string_body> parser;
    // 64 MiB: the cap on a response body the parser will take.
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD response has a Content-Length but no body, and skip tells the parser not to wait for
    // those bytes.
    parser.skip(method == "HEAD");
    beast::error_code result;

    stream.async_connect(
        tcp::endpoint(net::ip::address_v4::loopback(), port), [&](beast::error_code code) {
            if (code) {
                result = code;
                return;
            }
            http::async_write(stream, request, [&](beast::error_code wrote, std::size_t) {
                if (wrote) {
                    result = wrote;
                    return;
                }
                http::async_read(stream, buffer, parser,
                                 [&](beast::error_code read, std::size_t) { result = read; });
            });
        });
    if (!RunFor(context, timeoutMs)) {
        error = "no answer within " + std::to_string(timeoutMs) + " ms";
        return std::nullopt;
    }
    if (result) {
        error = result.message();
        return std::nullopt;
    }
    HttpReply reply;
    const auto& response = parser.get();
    reply.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        // Names are lowercased before storing, so a field repeated in any case keeps only its last
        // value.
        reply.headers[Lower(field.name_string())] =
            std::string(field.value().data(), field.value().size());
    }
    reply.body = response.body();
    return reply;
}

// Owns the io_context that the receiver's thread runs. Accept re-arms itself after each
// connection, and each Connection stays alive through the shared_from_this held by its pending
// handler.
struct LoopbackReceiver::Server {
    // One connection: requests read and answered in turn while the client keeps it open.
    struct Connection : std::enable_shared_from_this<Connection> {
        Connection(tcp::socket socket, std::function<void(std::string)> keep)
            : stream(std::move(socket)), keep(std::move(keep)) {}

        void Read() {
            // Resetting the message lets a kept-alive connection read its next request into a
            // fresh one.
            request = {};
            http::async_read(stream, buffer, request,
                             [self = shared_from_this()](beast::error_code code, std::size_t) {
                                 if (!code) {
                                     self->Answer();
                                 }
                             });
        }

        void Answer() {
            // The body goes to keep before the reply is written, so Bodies() already holds it by
            // the time the client has its 200.
            keep(std::move(request.body()));
            response = {http::status::ok, request.version()};
            // The reply mirrors the request's keep-alive, and the write handler reads again only
            // in that case; otherwise the connection ends when its last handler releases it.
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            http::async_write(stream, response,
                              [self = shared_from_this()](beast::error_code code, std::size_t) {
                                  if (!code && self->response.keep_alive()) {
                                      self->Read();
                                  }
                              });
        }

        beast::tcp_stream stream;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::empty_body> response;
        std::function<void(std::string)> keep;
    };

    explicit Server(std::function<void(std::string)> keep)
        : acceptor(context, tcp::endpoint(net::ip::address_v4::loopback(), 0)),
          keep(std::move(keep)) {}

    void Accept() {
        acceptor.async_accept([this](beast::error_code code, tcp::socket socket) {
            // An accept error ends the loop, so no further accept is queued.
            if (code) {
                return;
            }
            std::make_shared<Connection>(std::move(socket), keep)->Read();
            Accept();
        });
    }

    net::io_context context;
    tcp::acceptor acceptor;
    std::function<void(std::string)> keep;
};

LoopbackReceiver::LoopbackReceiver()
    : m_server(std::make_unique<Server>([this](std::string body) { Keep(std::move(body)); })) {
    m_port = m_server->acceptor.local_endpoint().port();
    m_server->Accept();
    // The port is read and the first accept queued before the thread starts, so a client can
    // connect as soon as the constructor returns.
    m_thread = std::thread([this] { m_server->context.run(); });
}

LoopbackReceiver::~LoopbackReceiver() {
    // stop makes run return, which lets the join complete.
    m_server->context.stop();
    m_thread.join();
}

std::vector<std::string> LoopbackReceiver::Bodies() const {
    // The copy is taken under the lock, so callers can read while the io thread appends.
    const std::lock_guard lock(m_mutex);
    return m_bodies;
}

void LoopbackReceiver::Keep(std::string body) {
    const std::lock_guard lock(m_mutex);
    m_bodies.push_back(std::move(body));
}
