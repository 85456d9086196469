/*
 * Parses and formats host:port listen addresses, splitting at the last colon so that a bracketed
 * IPv6 host keeps its own colons.
 */
#include "platform/ListenAddress.h"

#include <charconv>

namespace {

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    std::uint16_t port = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars refuses empty text, a sign and values over 65535; the ptr check also refuses
    // trailing characters such as "80x".
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return port;
}

} // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
    // "[::1]:9310" splits before 9310, since the last colon is the port's.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    if (host.starts_with('[')) {
        if (!host.ends_with(']')) {
            return std::nullopt;
        }
        // "[::1]" becomes "::1"; "[]" becomes empty and is refused below.
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt; // an IPv6 address needs its brackets
    }
    const std::optional<std::uint16_t> port = ParsePort(text.substr(colon + 1));
    if (host.empty() || !port) {
        return std::nullopt;
    }
    return ListenAddress{std::string(host), *port};
}

std::string FormatListenAddress(const ListenAddress& address) {
    const bool isIpv6 = address.host.find(':') != std::string::npos;
    // The same colon test as the parser, so the output parses back to the same address.
    const std::string host = isIpv6 ? "[" + address.host + "]" : address.host;
    return host + ":" + std::to_string(address.port);
}
