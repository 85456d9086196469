/*
 * Starts sorvanectl serve in simulation on a loopback port the system chooses. It sets m_port only
 * once the port printed in the output answers a /metrics request with 200. Every step that fails
 * or times out returns with m_port still 0, so Ready() is false and tests can show Output() for
 * the cause.
 */
#include "ServeProcess.h"

#include <chrono>
#include <regex>
#include <thread>

#include "LoopbackHttp.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 20s;
constexpr auto kScrapeRetry = 50ms;

} // namespace

ServeProcess::ServeProcess(const std::filesystem::path& directory,
                           std::vector<std::string> extraArguments) {
    // Port 0 lets the system choose, and a 100 ms interval makes ticks come quickly. The extra
    // arguments are appended after these.
    std::vector<std::string> arguments{"serve",       "--simulate", "--listen",
                                       "127.0.0.1:0", "--interval", "100ms"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    m_process = std::make_unique<ChildProcess>(SORVANECTL_PATH, arguments, directory / "serve.out");
    if (!m_process->WaitForOutput("serving on http://", kStartTimeout)) {
        return;
    }
    std::smatch match;
    const std::string output = m_process->Output();
    if (!std::regex_search(output, match, std::regex(R"(serving on http://127\.0\.0\.1:(\d+)/)"))) {
        return;
    }
    const auto port = static_cast<std::uint16_t>(std::stoi(match[1]));
    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    std::string error;
    // The printed line alone is not taken as readiness. A /metrics request is retried every 50 ms
    // until a 200, under a fresh kStartTimeout counted from here.
    while (Clock::now() < deadline) {
        const auto reply = LoopbackRequest(port, "GET", "/metrics", error);
        if (reply && reply->status == 200) {
            m_port = port;
            return;
        }
        std::this_thread::sleep_for(kScrapeRetry);
    }
}
