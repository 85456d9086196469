#include "EngineApi.h"
#include "HostProbes.h"
#include "LoopbackHttp.h"
#include "ServeProcess.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kGridColumns = 24;
// The oldest dashboard schema of the Grafana releases in support (10.0).
constexpr int kOldestSchema = 36;
constexpr const char* kDataSourceReference = "${datasource}";

Json Dashboard() {
    return Json::parse(ReadWholeFile(kContribDirectory / "grafana" / "sorvane.json"), nullptr,
                       false);
}

// Every query of every panel, as the dashboard holds it.
std::vector<std::string> Expressions(Json& dashboard) {
    std::vector<std::string> expressions;
    for (Json& panel : dashboard["panels"]) {
        for (Json& target : panel.value("targets", Json::array())) {
            expressions.push_back(target.value("expr", ""));
        }
    }
    return expressions;
}

// The panel (not a row) titled `title`; null when there is none.
Json Panel(Json& dashboard, const std::string& title) {
    for (Json& panel : dashboard["panels"]) {
        if (panel.value("title", "") == title && panel.value("type", "") != "row") {
            return panel;
        }
    }
    return nullptr;
}

std::vector<double> ThresholdValues(Json& thresholds) {
    std::vector<double> values;
    for (Json& step : thresholds["steps"]) {
        if (step["value"].is_number()) {
            values.push_back(step["value"]);
        }
    }
    return values;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(GrafanaDashboardTest, TheJsonHasWhatGrafanasImporterNeeds) {
    Json dashboard = Dashboard();
    ASSERT_TRUE(dashboard.is_object()) << "not JSON";
    EXPECT_FALSE(dashboard.value("title", "").empty());
    EXPECT_TRUE(std::regex_match(dashboard.value("uid", ""), std::regex("[A-Za-z0-9_-]{1,40}")));
    ASSERT_TRUE(dashboard["schemaVersion"].is_number_integer());
    EXPECT_GE(dashboard["schemaVersion"].get<int>(), kOldestSchema);
    // A dashboard to import carries no database id of its own.
    EXPECT_TRUE(!dashboard.contains("id") || dashboard["id"].is_null());
    EXPECT_TRUE(dashboard["time"]["from"].is_string() && dashboard["time"]["to"].is_string());

    // A data-source variable instead of a fixed data source, so that the file imports and
    // provisions as it is; and the boards to show.
    ASSERT_TRUE(dashboard["templating"]["list"].is_array());
    std::map<std::string, Json> variables;
    for (Json& variable : dashboard["templating"]["list"]) {
        EXPECT_TRUE(variables.emplace(variable.value("name", ""), variable).second)
            << "variable named twice: " << variable.dump();
    }
    ASSERT_TRUE(variables.contains("datasource") && variables.contains("instance"));
    EXPECT_EQ(variables["datasource"]["type"], "datasource");
    EXPECT_EQ(variables["datasource"]["query"], "prometheus");
    Json instance = variables["instance"];
    EXPECT_EQ(instance["type"], "query");
    EXPECT_EQ(instance["datasource"]["uid"], kDataSourceReference);
    EXPECT_EQ(instance["multi"], true);
    EXPECT_EQ(instance["includeAll"], true);

    ASSERT_TRUE(dashboard["panels"].is_array());
    std::set<int> ids;
    std::vector<Json> placed;
    for (Json& panel : dashboard["panels"]) {
        SCOPED_TRACE(panel.value("title", ""));
        ASSERT_TRUE(panel["id"].is_number_integer());
        EXPECT_TRUE(ids.insert(panel["id"].get<int>()).second) << "id used twice";
        Json grid = panel["gridPos"];
        for (const char* key : {"x", "y", "w", "h"}) {
            ASSERT_TRUE(grid[key].is_number_integer()) << key;
        }
        EXPECT_GE(grid["x"].get<int>(), 0);
        EXPECT_GT(grid["w"].get<int>(), 0);
        EXPECT_GT(grid["h"].get<int>(), 0);
        EXPECT_LE(grid["x"].get<int>() + grid["w"].get<int>(), kGridColumns);
        for (Json& other : placed) {
            const bool apart =
                grid["x"].get<int>() >= other["x"].get<int>() + other["w"].get<int>() ||
                other["x"].get<int>() >= grid["x"].get<int>() + grid["w"].get<int>() ||
                grid["y"].get<int>() >= other["y"].get<int>() + other["h"].get<int>() ||
                other["y"].get<int>() >= grid["y"].get<int>() + grid["h"].get<int>();
            EXPECT_TRUE(apart) << "overlaps " << other.dump();
        }
        placed.push_back(grid);

        const std::string type = panel.value("type", "");
        EXPECT_TRUE(type == "row" || type == "stat" || type == "table" || type == "timeseries")
            << type;
        if (type == "row") {
            EXPECT_EQ(panel["collapsed"], false);
            EXPECT_EQ(panel["panels"], Json::array());
            continue;
        }
        EXPECT_EQ(panel["datasource"]["uid"], kDataSourceReference);
        ASSERT_TRUE(panel["targets"].is_array() && !panel["targets"].empty());
        std::set<std::string> refIds;
        for (Json& target : panel["targets"]) {
            EXPECT_TRUE(refIds.insert(target.value("refId", "")).second) << "refId used twice";
            EXPECT_FALSE(target.value("expr", "").empty());
            EXPECT_EQ(target["datasource"]["uid"], kDataSourceReference);
        }
    }

    // Units, and the limits each board's alarms use, from the exported limits rather than fixed
    // thresholds that only hold for the default settings.
    struct PanelCase {
        std::string title;
        std::string unit;
        std::string limits;
    };
    const PanelCase cases[] = {
        {"CPU temperature", "celsius",
         R"(sorvane_alarm_limit{instance=~"$instance", sensor="cpu", kind="high"})"},
        {"System temperature", "celsius",
         R"(sorvane_alarm_limit{instance=~"$instance", sensor="system", kind="high"})"},
        {"Voltages", "volt", R"(sorvane_alarm_limit{instance=~"$instance", kind="deviation"})"},
        {"Fan speeds", "rpm", R"(sorvane_alarm_limit{instance=~"$instance", kind="stopped"})"},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.title);
        Json panel = Panel(dashboard, c.title);
        ASSERT_FALSE(panel.is_null());
        EXPECT_EQ(panel["fieldConfig"]["defaults"]["unit"], c.unit);
        EXPECT_EQ(ThresholdValues(panel["fieldConfig"]["defaults"]["thresholds"]),
                  std::vector<double>{});
        bool drawsLimits = false;
        for (Json& target : panel["targets"]) {
            drawsLimits = drawsLimits || target.value("expr", "") == c.limits;
        }
        EXPECT_TRUE(drawsLimits) << c.limits;
    }
    // +12 V on an axis of its own, with the default band.
    std::map<std::string, Json> twelveVolt;
    Json voltages = Panel(dashboard, "Voltages");
    for (Json& override : voltages["fieldConfig"]["overrides"]) {
        if (override["matcher"]["options"] == ".* 12v$") {
            for (Json& property : override["properties"]) {
                twelveVolt[property["id"]] = property["value"];
            }
        }
    }
    EXPECT_EQ(twelveVolt["custom.axisPlacement"], "right");
    EXPECT_EQ(ThresholdValues(twelveVolt["thresholds"]), (std::vector<double>{11.4, 12.6}));
}

// Whether `expression` turns a metric in seconds into the milliseconds that Grafana's dateTime
// units take: it names a `_seconds` metric and multiplies by 1000.
bool GivesMillisecondsOfSeconds(const std::string& expression) {
    static const std::regex seconds(R"(\bsorvane_\w+_seconds\b)");
    static const std::regex timesThousand(R"(\*\s*1000\b|\b1000\s*\*)");
    return std::regex_search(expression, seconds) && std::regex_search(expression, timesThousand);
}

// A panel with a dateTime unit reads its value as milliseconds since 1970; the export's times are
// seconds, so a query that passes them on unconverted shows a setting made today as decades ago.
TEST(GrafanaDashboardTest, EveryDateTimePanelConvertsSecondsToMilliseconds) {
    const std::string setting =
        R"(sorvane_last_voltage_setting_timestamp_seconds{instance=~"$instance"})";
    ASSERT_FALSE(GivesMillisecondsOfSeconds(setting)) << "the check must tell a bare metric apart";
    ASSERT_TRUE(GivesMillisecondsOfSeconds(setting + " * 1000"));

    Json dashboard = Dashboard();
    ASSERT_TRUE(dashboard.is_object()) << "not JSON";
    int dateTimePanels = 0;
    for (Json& panel : dashboard["panels"]) {
        const std::string unit = panel.value(Json::json_pointer("/fieldConfig/defaults/unit"), "");
        if (!unit.starts_with("dateTime")) {
            continue;
        }
        ++dateTimePanels;
        SCOPED_TRACE(panel.value("title", ""));
        for (Json& target : panel["targets"]) {
            EXPECT_TRUE(GivesMillisecondsOfSeconds(target.value("expr", "")))
                << target.value("expr", "");
        }
    }
    EXPECT_GT(dateTimePanels, 0) << "the last voltage setting is shown as a time";
}

// Each query of the dashboard, with its variables as Grafana fills them in for one board,
// answers with data from a real Prometheus scraping serve; one of serve's alarms is raised,
// for the panel of raised alarms.
TEST(GrafanaDashboardTest, EveryQueryAnswersWithDataFromServe) {
    ASSERT_FALSE(FindInPath("prometheus").empty())
        << "prometheus is missing: install the Debian package prometheus";
    Json dashboard = Dashboard();
    ASSERT_TRUE(dashboard.is_object()) << "not JSON";

    TempFolder directory;
    const std::filesystem::path& dir = directory.Path();
    WriteWholeFile(dir / "hot.json", R"({"alarms": {"cpu_temp": {"high": 30, "clear": 25}}})");
    ServeProcess serve(dir, {"--config", (dir / "hot.json").string()});
    ASSERT_TRUE(serve.Ready()) << serve.Output();
    const std::string target = "127.0.0.1:" + std::to_string(serve.Port());

    std::string config = ReadWholeFile(kContribDirectory / "prometheus" / "prometheus.yml");
    config = ReplaceOnce(config, "127.0.0.1:9310", target);
    config = ReplaceOnce(config, "scrape_interval: 5s", "scrape_interval: 1s");
    config = ReplaceOnce(config, "rule_files:\n  - sorvane-rules.yml\n", "");
    config =
        ReplaceOnce(config, "127.0.0.1:9093", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    WriteWholeFile(dir / "prometheus.yml", config);
    const int port = FreeLoopbackPort();
    const auto prometheus = StartPrometheus(dir, port);
    ASSERT_TRUE(prometheus->Started()) << prometheus->Output();

    // The board variable lists the board.
    Json boards = PollJson(port, "/api/v1/label/instance/values?match%5B%5D=sorvane_build_info",
                           [&](Json j) { return j.contains("data") && j["data"] == Json{target}; });
    ASSERT_EQ(boards["data"], Json{target}) << boards.dump() << prometheus->Output();

    std::string metrics;
    std::string error;
    if (const auto reply = LoopbackRequest(serve.Port(), "GET", "/metrics", error)) {
        metrics = reply->body;
    }
    // As Grafana fills them in for Prometheus: a chosen board as an escaped regular expression,
    // its own intervals for a 1 s scrape and a short range.
    const std::string escapedTarget = Replaced(target, ".", "\\\\.");
    for (const std::string& expression : Expressions(dashboard)) {
        SCOPED_TRACE(expression);
        std::string query = Replaced(expression, "$instance", escapedTarget);
        query = Replaced(query, "$__rate_interval", "4s");
        query = Replaced(query, "$__range", "1m");
        ASSERT_EQ(query.find('$'), std::string::npos) << "a variable left: " << query;

        // Only names the export has (and Prometheus's own `up`).
        const std::regex metricName(R"(sorvane_\w+)");
        for (std::sregex_iterator name(query.begin(), query.end(), metricName), end; name != end;
             ++name) {
            const bool exported = metrics.find("\n" + name->str() + "{") != std::string::npos ||
                                  metrics.find("\n" + name->str() + " ") != std::string::npos;
            EXPECT_TRUE(exported) << name->str();
        }
        Json result;
        const Clock::time_point deadline = Clock::now() + 30s;
        while (Clock::now() < deadline && (result = QueryResult(port, query)).empty()) {
            std::this_thread::sleep_for(250ms);
        }
        EXPECT_FALSE(result.empty()) << "no data for " << query;
    }
}

} // namespace
