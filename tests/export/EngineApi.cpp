/*
 * Helpers shared by the export tests for Prometheus on loopback. They start it with a
 * configuration from a directory, poll an HTTP endpoint until a predicate accepts the JSON, and
 * run instant queries with the PromQL percent-encoded. ReplaceOnce edits example text and records
 * a gtest failure when the expected text is missing.
 */
#include "EngineApi.h"

#include <gtest/gtest.h>

#include <thread>

#include "LoopbackHttp.h"

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(250);

// `text` as a URL query component.
std::string PercentEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char c : text) {
        // Unreserved characters pass through unchanged. Every other byte, including each byte of
        // UTF-8, becomes %XX; for example '{' (0x7B) becomes "%7B".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0xF];
        }
    }
    return encoded;
}

} // namespace

std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" in the example";
    // Only the first occurrence is replaced. When `from` is missing, the text comes back unchanged
    // after the failure is recorded, so the test can continue.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

Json PollJson(int port, const std::string& target, const std::function<bool(const Json&)>& accept,
              std::chrono::seconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    Json last;
    while (Clock::now() < deadline) {
        std::string error;
        const auto reply = LoopbackRequest(static_cast<std::uint16_t>(port), "GET", target, error);
        // A failed request or a non-200 reply leaves `last` as it was and waits for the next
        // round. Unparseable JSON still reaches `accept` as a discarded value.
        if (reply && reply->status == 200) {
            last = Json::parse(reply->body, nullptr, false);
            if (accept(last)) {
                return last;
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return last;
}

std::unique_ptr<ChildProcess> StartPrometheus(const std::filesystem::path& directory, int port) {
    return std::make_unique<ChildProcess>(
        "prometheus",
        std::vector<std::string>{"--config.file=" + (directory / "prometheus.yml").string(),
                                 "--storage.tsdb.path=" + (directory / "data").string(),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                 "--log.level=warn"},
        directory / "prometheus.out");
}

Json QueryResult(int port, const std::string& query) {
    std::string error;
    const auto reply = LoopbackRequest(static_cast<std::uint16_t>(port), "GET",
                                       "/api/v1/query?query=" + PercentEncoded(query), error);
    if (!reply || reply->status != 200) {
        return Json::array();
    }
    const Json answer = Json::parse(reply->body, nullptr, false);
    // An empty array covers transport errors, non-200 replies and a non-success status alike, as
    // well as a query with no series.
    return answer.is_object() && answer.value("status", "") == "success" ? answer["data"]["result"]
                                                                         : Json::array();
}
