#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// An HTTP/1.1 client for tests, to 127.0.0.1 only.

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// One request on a connection of its own, given up after `timeoutMs`; nullopt with `error`
// saying why when no whole response came.
std::optional<HttpReply> LoopbackRequest(std::uint16_t port, std::string_view method,
                                         std::string_view target, std::string& error,
                                         int timeoutMs = 10'000);
