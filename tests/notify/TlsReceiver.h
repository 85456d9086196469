#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A certificate authority made for one test with the openssl tool, and a certificate it signed
// for 127.0.0.1, in `folder`.
struct TestCertificates {
    std::filesystem::path caFile;
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;
};
TestCertificates MakeTestCertificates(const std::filesystem::path& folder);

// An HTTPS receiver for tests on 127.0.0.1, at a port the system chooses, showing `certificates`'
// server certificate; answers every request with 200 and keeps the request targets. It serves
// on a thread of its own until destroyed.
class TlsReceiver {
public:
    explicit TlsReceiver(const TestCertificates& certificates);
    ~TlsReceiver();
    TlsReceiver(const TlsReceiver&) = delete;
    TlsReceiver& operator=(const TlsReceiver&) = delete;

    std::string Url(const std::string& path) const;
    std::vector<std::string> Targets() const;

private:
    struct Server;
    void Keep(std::string target);

    std::unique_ptr<Server> m_server;
    std::uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_targets; // guarded by m_mutex
    std::thread m_thread;
};
