#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the server listens: "host:port", the host a name, an IPv4 address or an IPv6 address
// in brackets ("[::1]:9310"); port 0 takes any free port.
struct ListenAddress {
    std::string host; // without brackets
    std::uint16_t port;
};

// Nullopt when the text is not of that form (no host, no port, a port that is not a number up
// to 65535, an unclosed bracket).
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// "host:port" again, an IPv6 host in brackets.
std::string FormatListenAddress(const ListenAddress& address);
