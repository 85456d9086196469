#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A request as a notify receiver got it.
struct ReceivedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// An HTTP/1.1 receiver for tests on 127.0.0.1, on a port the system chooses, that answers every
// request with `status` (settable) and keeps the requests. It serves on a thread of its own
// until destroyed.
class NotifyReceiver {
public:
    NotifyReceiver();
    ~NotifyReceiver();
    NotifyReceiver(const NotifyReceiver&) = delete;
    NotifyReceiver& operator=(const NotifyReceiver&) = delete;

    std::uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    void AnswerWith(int status) { m_status = status; }
    std::vector<ReceivedRequest> Requests() const;

private:
    struct Server;
    void Keep(ReceivedRequest request);

    std::unique_ptr<Server> m_server;
    std::uint16_t m_port = 0;
    std::atomic<int> m_status{200};
    mutable std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests; // guarded by m_mutex
    std::thread m_thread;
};
