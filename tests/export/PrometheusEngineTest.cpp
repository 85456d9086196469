/*
 * Runs the Prometheus tools against the example files in the contrib prometheus folder. promtool
 * and amtool check the rules, the scrape config and the Alertmanager config, and promtool runs the
 * rules' unit tests. Then a real Prometheus is started on the shipped config, edited to scrape a
 * live serve; it must return both temperature series and report the eight shipped rules. A missing
 * tool fails the test and names the package to install.
 */
#include "EngineApi.h"
#include "HostProbes.h"
#include "LoopbackHttp.h"
#include "ServeProcess.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The shipped files are read from here; the engine test copies or rewrites them into a temp folder
// and leaves them unchanged.
const std::filesystem::path kContrib = kContribDirectory / "prometheus";

TEST(PrometheusEngineTest, ContribFilesPassTheirEnginesChecks) {
    struct CheckCase {
        std::string program;
        std::string package;
        std::vector<std::string> arguments;
    };
    // Each case gives the program, the package named when the program is missing, and its
    // arguments; the first argument labels the trace.
    const CheckCase cases[] = {
        {"promtool", "prometheus", {"check", "rules", (kContrib / "sorvane-rules.yml").string()}},
        {"promtool", "prometheus", {"check", "config", (kContrib / "prometheus.yml").string()}},
        // The alerts fire, and only then, on series of our metric names.
        {"promtool",
         "prometheus",
         {"test", "rules", std::string(SORVANE_SOURCE_DIR) + "/tests/export/rules-test.yml"}},
        {"amtool",
         "prometheus-alertmanager",
         {"check-config", (kContrib / "alertmanager.yml").string()}},
    };
    TempFolder directory;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.program + " " + c.arguments[0]);
        ASSERT_FALSE(FindInPath(c.program).empty())
            << c.program << " is missing: install the Debian package " << c.package;
        ChildProcess check(c.program, c.arguments, directory.Path() / "check.out");
        ASSERT_TRUE(check.Started()) << check.Output();
        // A check passes only with exit status 0 within 60 s and the word SUCCESS somewhere in its
        // output.
        EXPECT_EQ(check.WaitForExit(60s), 0) << check.Output();
        EXPECT_NE(check.Output().find("SUCCESS"), std::string::npos) << check.Output();
    }
}

TEST(PrometheusEngineTest, PrometheusScrapesServeAndAnswersForBothTemperatures) {
    ASSERT_FALSE(FindInPath("prometheus").empty())
        << "prometheus is missing: install the Debian package prometheus";
    TempFolder directory;
    ServeProcess serve(directory.Path());
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    const std::string target = "127.0.0.1:" + std::to_string(serve.Port());

    // The example as shipped, pointed at this serve and hurried along.
    std::string config = ReadWholeFile(kContrib / "prometheus.yml");
    // Each ReplaceOnce is given a literal taken from the shipped config, so these strings have to
    // match that file's text.
    config = ReplaceOnce(config, "127.0.0.1:9310", target);
    config = ReplaceOnce(config, "scrape_interval: 5s", "scrape_interval: 1s");
    config = ReplaceOnce(config, "evaluation_interval: 15s", "evaluation_interval: 1s");
    // No alert leaves the test: the Alertmanager named is a port nobody listens on.
    config =
        ReplaceOnce(config, "127.0.0.1:9093", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    // The rules file is copied beside the edited config in the temp folder, where Prometheus is
    // started.
    WriteWholeFile(directory.Path() / "prometheus.yml", config);
    std::filesystem::copy_file(kContrib / "sorvane-rules.yml",
                               directory.Path() / "sorvane-rules.yml");

    // A second free port for Prometheus's own HTTP API, which PollJson queries.
    const int port = FreeLoopbackPort();
    const auto prometheus = StartPrometheus(directory.Path(), port);
    ASSERT_TRUE(prometheus->Started()) << prometheus->Output();

    // The predicate is satisfied only by exactly two series in the result, one for each
    // temperature sensor; the status check below runs on whatever answer came back.
    const Json answer =
        PollJson(port, "/api/v1/query?query=sorvane_hwmon_temp_celsius", [](const Json& j) {
            return j.contains("data") && j["data"]["result"].size() == 2;
        });
    ASSERT_EQ(answer.value("status", ""), "success") << answer.dump() << prometheus->Output();
    EXPECT_EQ(answer["data"]["resultType"], "vector");
    std::map<std::string, double> temperatures;
    for (const Json& series : answer["data"]["result"]) {
        EXPECT_EQ(series["metric"]["job"], "sorvane");
        EXPECT_EQ(series["metric"]["instance"], target);
        EXPECT_EQ(series["metric"]["room"], "lab");
        // The value is a [time, "number"] pair with the number sent as a string, hence stod on
        // element 1.
        temperatures[series["metric"]["sensor"]] = std::stod(series["value"][1].get<std::string>());
    }
    ASSERT_EQ(temperatures.size(), 2u) << answer.dump();
    for (const char* sensor : {"cpu", "system"}) {
        SCOPED_TRACE(sensor);
        ASSERT_TRUE(temperatures.contains(sensor));
        EXPECT_GT(temperatures[sensor], 0);
        // A bound from 0 to 128 °C checks for a plausible reading without tying the test to
        // particular simulated values.
        EXPECT_LT(temperatures[sensor], 128);
    }

    // The shipped rules loaded beside it, every one healthy.
    const Json rules = PollJson(port, "/api/v1/rules", [](const Json& j) {
        // The predicate is met once the first group's first rule reports health ok; the loop below
        // then requires that no rule reports err.
        return j.contains("data") && !j["data"]["groups"].empty() &&
               j["data"]["groups"][0]["rules"][0].value("health", "") == "ok";
    });
    ASSERT_EQ(rules["data"]["groups"].size(), 1u) << rules.dump();
    std::vector<std::string> names;
    for (const Json& rule : rules["data"]["groups"][0]["rules"]) {
        names.push_back(rule["name"]);
        EXPECT_NE(rule.value("health", ""), "err") << rule.dump();
    }
    // The names, in order, must match the eight rules of the single group in the shipped file.
    EXPECT_EQ(names, (std::vector<std::string>{"SorvaneTemperatureHigh", "Sorvane12VOutOfRange",
                                               "SorvaneFanStopped", "SorvaneVoltageDeviation",
                                               "SorvaneReadingsStale", "SorvaneBusHeld",
                                               "SorvaneTargetDown", "SorvaneChipMissing"}));
}

} // namespace
