// Beast and Asio stay in this file; it is built with a UTF-8 execution character set.
#include "export/ExportPublisher.h"
#include "support/SampleSnapshot.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kRequests = 10'000;
constexpr int kConnections = 50;
constexpr std::size_t kResponseRoom = 4 * 1024;

// What the whole load came to, shared by the connections on the client's one thread.
struct Tally {
    int remaining = kRequests;
    int errors = 0;
    std::vector<double> latenciesMs;
};

// One kept-alive client connection asking for /metrics again and again while requests remain.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
public:
    LoadConnection(net::io_context& context, std::uint16_t port, Tally& tally)
        : m_stream(context), m_endpoint(net::ip::address_v4::loopback(), port), m_tally(tally) {
        m_request.method(http::verb::get);
        m_request.target("/metrics");
        m_request.version(11);
        m_request.set(http::field::host, "127.0.0.1");
        m_request.keep_alive(true);
        // Room for a whole response, so that one read takes it in.
        m_buffer.reserve(kResponseRoom);
    }

    void Start() {
        m_stream.async_connect(m_endpoint, [self = shared_from_this()](beast::error_code code) {
            if (code) {
                ++self->m_tally.errors;
                return;
            }
            self->Next();
        });
    }

private:
    void Next() {
        if (m_tally.remaining == 0) {
            return;
        }
        --m_tally.remaining;
        m_started = Clock::now();
        m_response.emplace();
        http::async_write(m_stream, m_request,
                          [self = shared_from_this()](beast::error_code code, std::size_t) {
                              if (code) {
                                  ++self->m_tally.errors;
                                  return;
                              }
                              self->Read();
                          });
    }

    void Read() {
        http::async_read(m_stream, m_buffer, *m_response,
                         [self = shared_from_this()](beast::error_code code, std::size_t) {
                             self->Answered(code);
                         });
    }

    void Answered(const beast::error_code& code) {
        const auto& response = m_response->get();
        if (code || response.result() != http::status::ok || response.body().empty()) {
            ++m_tally.errors;
            return;
        }
        const std::chrono::duration<double, std::milli> latency = Clock::now() - m_started;
        m_tally.latenciesMs.push_back(latency.count());
        Next();
    }

    beast::tcp_stream m_stream;
    tcp::endpoint m_endpoint;
    Tally& m_tally;
    beast::flat_buffer m_buffer;
    http::request<http::empty_body> m_request;
    std::optional<http::response_parser<http::string_body>> m_response;
    Clock::time_point m_started;
};

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values.empty() ? 0 : values[index];
}

// Runs the whole load to its end: every connection asks until no request remains.
Tally RunLoad(std::uint16_t port) {
    Tally tally;
    tally.latenciesMs.reserve(kRequests);
    net::io_context context;
    for (int i = 0; i < kConnections; ++i) {
        std::make_shared<LoadConnection>(context, port, tally)->Start();
    }
    context.run();
    return tally;
}

// 10,000 GETs of /metrics over 50 kept-alive loopback connections to the export's server, which
// serves the published snapshot from its own worker thread as the program runs it. The resident
// memory is compared around the measured load, after a first load has brought the client's and
// the server's allocations to their working size.
void MetricsUnderLoad(benchmark::State& state) {
    ExportPublisher publisher({"127.0.0.1:0", ""}, "bench");
    std::string error;
    if (!publisher.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    publisher.Publish(SampleSnapshot(), kSampleLastRead);
    RunLoad(publisher.Port());
    const long residentBefore = ResidentKiB();
    Tally tally;
    for (auto _ : state) {
        tally = RunLoad(publisher.Port());
    }
    const long residentAfter = ResidentKiB();
    publisher.Stop();

    state.counters["requests"] = static_cast<double>(tally.latenciesMs.size());
    state.counters["errors"] = tally.errors;
    state.counters["p50_ms"] = Percentile(tally.latenciesMs, 0.50);
    state.counters["p99_ms"] = Percentile(tally.latenciesMs, 0.99);
    state.counters["max_ms"] = Percentile(tally.latenciesMs, 1.0);
    state.counters["rss_growth_KiB"] = static_cast<double>(residentAfter - residentBefore);
}
BENCHMARK(MetricsUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
