/*
 * Runs serve, Prometheus and Alertmanager as child processes on loopback, each fed a copy of the
 * shipped contrib configuration that is rewritten for free ports and one-second intervals, then
 * checks what reaches the far end. The first test raises the CPU alarm through a low limit, waits
 * for the firing notification at a LoopbackReceiver webhook, then restarts serve on the same
 * address with a high limit and waits for the resolved notice. The second test starts serve with a
 * simulated held bus, reads its /metrics directly, and then polls Prometheus until the stale and
 * bus-held alerts fire.
 */
#include "EngineApi.h"
#include "HostProbes.h"
#include "LoopbackHttp.h"
#include "ServeProcess.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The shipped files are only read here; edited copies are written into each test's temporary
// folder.
const std::filesystem::path kContrib = kContribDirectory / "prometheus";

// The simulated CPU runs between 35 and 60 °C: a limit of 30 °C is passed at once, one of
// 90 °C never.
constexpr const char* kHotSettings = R"({"alarms": {"cpu_temp": {"high": 30, "clear": 25}}})";
constexpr const char* kCoolSettings = R"({"alarms": {"cpu_temp": {"high": 90, "clear": 85}}})";

// Alertmanager with `directory`/alertmanager.yml on 127.0.0.1:`port`, alone (no cluster).
std::unique_ptr<ChildProcess> StartAlertmanager(const std::filesystem::path& directory, int port) {
    // Storage and output both stay inside `directory`, and Output() can later print
    // alertmanager.out when an assertion fails.
    return std::make_unique<ChildProcess>(
        "prometheus-alertmanager",
        std::vector<std::string>{"--config.file=" + (directory / "alertmanager.yml").string(),
                                 "--storage.path=" + (directory / "alertmanager").string(),
                                 "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                 "--cluster.listen-address=", "--log.level=warn"},
        directory / "alertmanager.out");
}

// The first alert named `name` with `status` in a webhook notification received so far.
std::optional<Json> Notified(const LoopbackReceiver& webhook, const std::string& name,
                             const std::string& status) {
    // Every call rescans all bodies received so far, so a notification that arrived before the
    // call still counts.
    for (const std::string& body : webhook.Bodies()) {
        // With exceptions off, a malformed body parses to a discarded value, which is not an
        // object and is skipped.
        const Json notification = Json::parse(body, nullptr, false);
        if (!notification.is_object() || !notification.contains("alerts")) {
            continue;
        }
        for (const Json& alert : notification["alerts"]) {
            if (alert["labels"].value("alertname", "") == name &&
                alert.value("status", "") == status) {
                return alert;
            }
        }
    }
    return std::nullopt;
}

std::optional<Json> AwaitNotified(const LoopbackReceiver& webhook, const std::string& name,
                                  const std::string& status) {
    // Polls every 100 ms for up to kEngineTimeout (90 s). Returning nullopt lets the caller's
    // ASSERT print the outputs of the processes.
    const Clock::time_point deadline = Clock::now() + kEngineTimeout;
    while (Clock::now() < deadline) {
        if (auto alert = Notified(webhook, name, status)) {
            return alert;
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

// The shipped rules with every `for:` cut to a second.
std::string HurriedRules() {
    const std::string rules = ReadWholeFile(kContrib / "sorvane-rules.yml");
    // Any `for:` duration such as "for: 2m" becomes "for: 1s". EXPECT_NE fails the test when
    // nothing matched, so a reworded rules file cannot pass unhurried.
    const std::string hurried = std::regex_replace(rules, std::regex(R"(for: \w+)"), "for: 1s");
    EXPECT_NE(hurried, rules);
    return hurried;
}

// serve raises the CPU temperature alarm; Prometheus with the shipped rules fires the alert;
// Alertmanager with the example configuration delivers it to a webhook with the rules' labels
// and annotations. A raised limit clears the alarm, and the resolved notice follows.
TEST(AlertPathTest, AnAlarmInServeReachesTheWebhookAndItsClearingToo) {
    // Both engines must be on PATH; stopping here gives a clear message instead of a later failure
    // at Started().
    for (const char* program : {"prometheus", "prometheus-alertmanager"}) {
        ASSERT_FALSE(FindInPath(program).empty())
            << program << " is missing: install the Debian packages prometheus and "
            << "prometheus-alertmanager";
    }
    TempFolder directory;
    const std::filesystem::path& dir = directory.Path();
    WriteWholeFile(dir / "hot.json", kHotSettings);
    WriteWholeFile(dir / "cool.json", kCoolSettings);

    LoopbackReceiver webhook;
    // The webhook URL gets the receiver's port, and group_wait 30 s and group_interval 1 m drop to
    // 1 s, so both the first notice and the resolved one arrive well inside the timeout.
    std::string alertmanagerConfig = ReadWholeFile(kContrib / "alertmanager.yml");
    alertmanagerConfig =
        ReplaceOnce(alertmanagerConfig, "http://127.0.0.1:9099/sorvane",
                    "http://127.0.0.1:" + std::to_string(webhook.Port()) + "/sorvane");
    alertmanagerConfig = ReplaceOnce(alertmanagerConfig, "group_wait: 30s", "group_wait: 1s");
    alertmanagerConfig =
        ReplaceOnce(alertmanagerConfig, "group_interval: 1m", "group_interval: 1s");
    WriteWholeFile(dir / "alertmanager.yml", alertmanagerConfig);
    // Alertmanager starts before Prometheus, so alerts have somewhere to go as soon as they fire.
    const int alertmanagerPort = FreeLoopbackPort();
    const auto alertmanager = StartAlertmanager(dir, alertmanagerPort);
    ASSERT_TRUE(alertmanager->Started()) << alertmanager->Output();

    // Held by unique_ptr so that serve can be replaced later on the same address.
    auto serve = std::make_unique<ServeProcess>(
        dir, std::vector<std::string>{"--config", (dir / "hot.json").string()});
    ASSERT_TRUE(serve->Ready()) << serve->Output();
    const std::uint16_t servePort = serve->Port();
    // This address serves as the scrape target, the expected `instance` label, and part of the
    // expected description.
    const std::string target = "127.0.0.1:" + std::to_string(servePort);

    std::string config = ReadWholeFile(kContrib / "prometheus.yml");
    // The example's default serve and Alertmanager addresses are swapped for the test ports.
    // Scrape and evaluation intervals are cut to 1 s so the hurried `for: 1s` rules can fire
    // quickly.
    config = ReplaceOnce(config, "127.0.0.1:9310", target);
    config = ReplaceOnce(config, "127.0.0.1:9093", "127.0.0.1:" + std::to_string(alertmanagerPort));
    config = ReplaceOnce(config, "scrape_interval: 5s", "scrape_interval: 1s");
    config = ReplaceOnce(config, "evaluation_interval: 15s", "evaluation_interval: 1s");
    WriteWholeFile(dir / "prometheus.yml", config);
    WriteWholeFile(dir / "sorvane-rules.yml", HurriedRules());
    const int prometheusPort = FreeLoopbackPort();
    const auto prometheus = StartPrometheus(dir, prometheusPort);
    ASSERT_TRUE(prometheus->Started()) << prometheus->Output();

    const std::optional<Json> firing = AwaitNotified(webhook, "SorvaneTemperatureHigh", "firing");
    ASSERT_TRUE(firing) << serve->Output() << prometheus->Output() << alertmanager->Output();
    const Json& labels = (*firing)["labels"];
    EXPECT_EQ(labels.value("severity", ""), "warning");
    EXPECT_EQ(labels.value("sensor", ""), "cpu");
    EXPECT_EQ(labels.value("kind", ""), "high");
    EXPECT_EQ(labels.value("instance", ""), target);
    EXPECT_EQ(labels.value("job", ""), "sorvane");
    EXPECT_EQ(labels.value("room", ""), "lab");
    const Json& annotations = (*firing)["annotations"];
    // Group 1 captures the whole-degree reading. The pattern is anchored to this serve's port, and
    // the reading must lie in the simulated 35 to 60 °C range.
    std::smatch reading;
    const std::string summary = annotations.value("summary", "");
    ASSERT_TRUE(std::regex_match(
        summary, reading,
        std::regex(R"(cpu temperature (\d+) °C on 127\.0\.0\.1:)" + std::to_string(servePort))))
        << summary;
    EXPECT_GE(std::stoi(reading[1]), 35);
    EXPECT_LE(std::stoi(reading[1]), 60);
    // HurriedRules only rewrites `for:` lines, so the annotation text still says "a minute". The
    // 30 °C comes from hot.json.
    EXPECT_EQ(annotations.value("description", ""),
              "The cpu temperature of " + target +
                  " is above its alarm limit of 30 °C and has been for a minute.");
    // No other shipped alert may have fired at this point during a healthy run.
    for (const char* other : {"SorvaneReadingsStale", "SorvaneBusHeld", "SorvaneTargetDown",
                              "SorvaneFanStopped", "Sorvane12VOutOfRange"}) {
        EXPECT_FALSE(Notified(webhook, other, "firing")) << other;
    }

    // The same board, on the same address, with the limit raised above any reading.
    serve->Process().Signal(SIGTERM);
    // Serve must exit with status 0 within 10 s after SIGTERM.
    ASSERT_EQ(serve->Process().WaitForExit(10s), 0) << serve->Output();
    // `--listen target` reuses the old address, so Prometheus scrapes the same instance and the
    // alert keeps the same label set.
    serve = std::make_unique<ServeProcess>(
        dir,
        std::vector<std::string>{"--config", (dir / "cool.json").string(), "--listen", target});
    ASSERT_TRUE(serve->Ready()) << serve->Output();

    const std::optional<Json> resolved =
        AwaitNotified(webhook, "SorvaneTemperatureHigh", "resolved");
    ASSERT_TRUE(resolved) << prometheus->Output() << alertmanager->Output();
    // Matching labels show that the resolved notice is for the same alert that fired.
    EXPECT_EQ((*resolved)["labels"], labels);

    // Resolved for the raised limit, not only for the moment between the two serves: once
    // Prometheus has the new limit, the alert stays away past its hold time.
    const Json limit = PollJson(
        prometheusPort,
        "/api/v1/query?query=sorvane_alarm_limit%7Bsensor%3D%22cpu%22%2Ckind%3D%22high%22%7D",
        [](const Json& j) {
            // The Prometheus API gives a sample as [timestamp, "value"], with the value as a
            // string. The predicate waits for exactly one series whose value is "90", the limit
            // from cool.json.
            return j.contains("data") && j["data"]["result"].size() == 1 &&
                   j["data"]["result"][0]["value"][1] == "90";
        });
    // PollJson returns its last answer at the deadline, so the value is checked again here.
    ASSERT_EQ(limit["data"]["result"][0]["value"][1], "90") << limit.dump();
    // Three seconds exceed the 1 s hold and several 1 s evaluations. A fresh firing or pending
    // alert would then show up in ALERTS.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(
        QueryResult(prometheusPort, "ALERTS{alertname=\"SorvaneTemperatureHigh\"}").empty());
}

// A board whose bus another program holds from the start: /metrics still has the skipped ticks
// and the last-tick time, and the shipped rules (their 2 minutes cut to 2 s) fire on it.
TEST(AlertPathTest, ABusHeldFromTheStartFiresTheStaleAndBusHeldAlerts) {
    ASSERT_FALSE(FindInPath("prometheus").empty())
        << "prometheus is missing: install the Debian package prometheus";
    TempFolder directory;
    const std::filesystem::path& dir = directory.Path();
    // The optional allows reset() right after serve is constructed, which ends the variable's
    // scope before Prometheus starts.
    std::optional<ScopedEnvironmentVariable> fault(std::in_place, "SORVANE_SIMULATE_FAULT",
                                                   "bus-held");
    // Wall-clock time is needed because the last-tick metric is seconds since the epoch.
    const auto startedAt = std::chrono::system_clock::now();
    ServeProcess serve(dir);
    fault.reset();
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    const std::string target = "127.0.0.1:" + std::to_string(serve.Port());

    std::string error;
    const auto reply = LoopbackRequest(serve.Port(), "GET", "/metrics", error);
    ASSERT_TRUE(reply) << error;
    // Looks for the sample at the start of a line followed by a space, so one name never matches
    // as part of a longer one. For "\nsorvane_ticks_total 12", parsing starts at `at` + size + 2
    // (newline and space) and yields 12. The result is -1 when the sample is absent.
    const auto value = [&](const std::string& sample) {
        const std::size_t at = reply->body.find("\n" + sample + " ");
        return at == std::string::npos ? -1.0
                                       : std::stod(reply->body.substr(at + sample.size() + 2));
    };
    // With the bus held from the start, no hardware reading is ever exported.
    EXPECT_EQ(reply->body.find("sorvane_hwmon_"), std::string::npos) << reply->body;
    EXPECT_GT(value("sorvane_ticks_total"), 0) << reply->body;
    // Every tick was skipped with reason bus_busy.
    EXPECT_EQ(value(R"(sorvane_ticks_skipped_total{reason="bus_busy"})"),
              value("sorvane_ticks_total"));
    const double startSeconds = std::chrono::duration<double>(startedAt.time_since_epoch()).count();
    // The floor allows a timestamp in whole seconds. The last tick must fall within 20 s of the
    // start.
    EXPECT_GE(value("sorvane_last_tick_timestamp_seconds"), std::floor(startSeconds));
    EXPECT_LT(value("sorvane_last_tick_timestamp_seconds"), startSeconds + 20);

    std::string config = ReadWholeFile(kContrib / "prometheus.yml");
    config = ReplaceOnce(config, "127.0.0.1:9310", target);
    // Nothing listens on this port; this test reads alerts only from Prometheus.
    config =
        ReplaceOnce(config, "127.0.0.1:9093", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    config = ReplaceOnce(config, "scrape_interval: 5s", "scrape_interval: 1s");
    config = ReplaceOnce(config, "evaluation_interval: 15s", "evaluation_interval: 1s");
    WriteWholeFile(dir / "prometheus.yml", config);
    // The staleness threshold drops from 120 s to 2 s, on top of the hurried `for:` lines.
    WriteWholeFile(dir / "sorvane-rules.yml",
                   ReplaceOnce(HurriedRules(), "sorvane_last_tick_timestamp_seconds > 120",
                               "sorvane_last_tick_timestamp_seconds > 2"));
    const int port = FreeLoopbackPort();
    const auto prometheus = StartPrometheus(dir, port);
    ASSERT_TRUE(prometheus->Started()) << prometheus->Output();

    std::set<std::string> firing;
    const Clock::time_point deadline = Clock::now() + kEngineTimeout;
    // The set is rebuilt on each round, so it holds only what is firing now. EXPECT_EQ then
    // demands exactly these two names; any extra firing alert fails the test.
    while (Clock::now() < deadline && firing.size() < 2) {
        firing.clear();
        for (Json& alert : QueryResult(port, R"(ALERTS{alertstate="firing"})")) {
            firing.insert(alert["metric"].value("alertname", ""));
        }
        std::this_thread::sleep_for(250ms);
    }
    EXPECT_EQ(firing, (std::set<std::string>{"SorvaneBusHeld", "SorvaneReadingsStale"}))
        << prometheus->Output();
}

} // namespace
