// Beast and Asio stay in this file; it is built with a UTF-8 execution character set.
#include "LoopbackHttp.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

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
    context.run_for(std::chrono::milliseconds(timeoutMs));
    return context.stopped();
}

} // namespace

std::optional<HttpReply> LoopbackRequest(std::uint16_t port, std::string_view method,
                                         std::string_view target, std::string& error,
                                         int timeoutMs) {
    net::io_context context;
    beast::tcp_stream stream(context);
    beast::flat_buffer buffer;
    http::request<http::empty_body> request = Request(method, target);
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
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
        reply.headers[Lower(field.name_string())] =
            std::string(field.value().data(), field.value().size());
    }
    reply.body = response.body();
    return reply;
}
