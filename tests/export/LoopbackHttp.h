#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// HTTP/1.1 for tests, over 127.0.0.1 only: a client and a receiver.

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

using RequestFields = std::map<std::string, std::string>;

// One request on a connection of its own, with `fields` beside Host, given up after
// `timeoutMs`; nullopt with `error` saying why when no whole response came.
std::optional<HttpReply> LoopbackRequest(std::uint16_t port, std::string_view method,
                                         std::string_view target, std::string& error,
                                         int timeoutMs = 10'000, const RequestFields& fields = {});

// An HTTP/1.1 server for tests on 127.0.0.1, on a port the system chooses, that answers every
// request 200 with an empty body and keeps the request bodies: a webhook's receiver. It serves
// on a thread of its own until destroyed.
class LoopbackReceiver {
public:
    LoopbackReceiver();
    ~LoopbackReceiver();
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The bodies received so far, in order of arrival.
    std::vector<std::string> Bodies() const;

private:
    struct Server;
    void Keep(std::string body);

    std::unique_ptr<Server> m_server;
    std::uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_bodies; // guarded by m_mutex
    std::thread m_thread;
};
