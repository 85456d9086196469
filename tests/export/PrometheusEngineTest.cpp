#include "ChildProcess.h"
#include "LoopbackHttp.h"
#include "ServeProcess.h"
#include "TestDirectory.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kEngineTimeout = 90s;
constexpr auto kPollInterval = 250ms;

const std::filesystem::path kContrib =
    std::filesystem::path(SORVANE_SOURCE_DIR) / "contrib" / "prometheus";

// `text` with the one occurrence of `from` replaced; the test fails when it is not there.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" in the example";
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The API's answer to `target` once `accept` takes it, or the last answer at the deadline.
Json PollApi(int port, const std::string& target, const std::function<bool(const Json&)>& accept) {
    const Clock::time_point deadline = Clock::now() + kEngineTimeout;
    Json last;
    while (Clock::now() < deadline) {
        std::string error;
        const auto reply = LoopbackRequest(static_cast<std::uint16_t>(port), "GET", target, error);
        if (reply && reply->status == 200) {
            last = Json::parse(reply->body);
            if (accept(last)) {
                return last;
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return last;
}

TEST(PrometheusEngineTest, ContribFilesPassPromtool) {
    ASSERT_FALSE(FindInPath("promtool").empty())
        << "promtool is missing: install the Debian package prometheus";
    struct CheckCase {
        std::vector<std::string> arguments;
    };
    const CheckCase cases[] = {
        {{"check", "rules", (kContrib / "sorvane-rules.yml").string()}},
        {{"check", "config", (kContrib / "prometheus.yml").string()}},
        // The alerts fire, and only then, on series of our metric names.
        {{"test", "rules", std::string(SORVANE_SOURCE_DIR) + "/tests/export/rules-test.yml"}},
    };
    TestDirectory directory;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        ChildProcess promtool("promtool", c.arguments, directory.Path() / "promtool.out");
        ASSERT_TRUE(promtool.Started()) << promtool.Output();
        EXPECT_EQ(promtool.WaitForExit(60s), 0) << promtool.Output();
        EXPECT_NE(promtool.Output().find("SUCCESS"), std::string::npos) << promtool.Output();
    }
}

TEST(PrometheusEngineTest, PrometheusScrapesServeAndAnswersForBothTemperatures) {
    ASSERT_FALSE(FindInPath("prometheus").empty())
        << "prometheus is missing: install the Debian package prometheus";
    TestDirectory directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    const std::string target = "127.0.0.1:" + std::to_string(serve.Port());

    // The example as shipped, pointed at this serve and hurried along.
    std::string config = ReadWholeFile(kContrib / "prometheus.yml");
    config = ReplaceOnce(config, "127.0.0.1:9310", target);
    config = ReplaceOnce(config, "scrape_interval: 5s", "scrape_interval: 1s");
    config = ReplaceOnce(config, "evaluation_interval: 15s", "evaluation_interval: 1s");
    WriteWholeFile(directory.Path() / "prometheus.yml", config);
    std::filesystem::copy_file(kContrib / "sorvane-rules.yml",
                               directory.Path() / "sorvane-rules.yml");

    const int port = FreeLoopbackPort();
    ChildProcess prometheus("prometheus",
                            {"--config.file=" + (directory.Path() / "prometheus.yml").string(),
                             "--storage.tsdb.path=" + (directory.Path() / "data").string(),
                             "--web.listen-address=127.0.0.1:" + std::to_string(port),
                             "--log.level=warn"},
                            directory.Path() / "prometheus.out");
    ASSERT_TRUE(prometheus.Started()) << prometheus.Output();

    const Json answer =
        PollApi(port, "/api/v1/query?query=sorvane_hwmon_temp_celsius", [](const Json& j) {
            return j.contains("data") && j["data"]["result"].size() == 2;
        });
    ASSERT_EQ(answer.value("status", ""), "success") << answer.dump() << prometheus.Output();
    EXPECT_EQ(answer["data"]["resultType"], "vector");
    std::map<std::string, double> temperatures;
    for (const Json& series : answer["data"]["result"]) {
        EXPECT_EQ(series["metric"]["job"], "sorvane");
        EXPECT_EQ(series["metric"]["instance"], target);
        EXPECT_EQ(series["metric"]["room"], "lab");
        temperatures[series["metric"]["sensor"]] = std::stod(series["value"][1].get<std::string>());
    }
    ASSERT_EQ(temperatures.size(), 2u) << answer.dump();
    for (const char* sensor : {"cpu", "system"}) {
        SCOPED_TRACE(sensor);
        ASSERT_TRUE(temperatures.contains(sensor));
        EXPECT_GT(temperatures[sensor], 0);
        EXPECT_LT(temperatures[sensor], 128);
    }

    // The shipped rules loaded beside it, every one healthy.
    const Json rules = PollApi(port, "/api/v1/rules", [](const Json& j) {
        return j.contains("data") && !j["data"]["groups"].empty() &&
               j["data"]["groups"][0]["rules"][0].value("health", "") == "ok";
    });
    ASSERT_EQ(rules["data"]["groups"].size(), 1u) << rules.dump();
    std::vector<std::string> names;
    for (const Json& rule : rules["data"]["groups"][0]["rules"]) {
        names.push_back(rule["name"]);
        EXPECT_NE(rule.value("health", ""), "err") << rule.dump();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SorvaneCpuTemperatureHigh",
                                               "SorvaneSystemTemperatureHigh", "SorvaneFanStopped",
                                               "Sorvane12VOutOfRange", "SorvaneTargetDown"}));
}

} // namespace
