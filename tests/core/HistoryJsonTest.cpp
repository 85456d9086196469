#include "export/HistoryJson.h"
#include "support/SteadyReadings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

constexpr TimeMs kTickMs = 500;
constexpr TimeMs kFiveMinutesMs = 5 * 60 * 1000;
// A time on a whole minute, so on every step of the tests' grids.
constexpr TimeMs kBase = 1'800'000'000'000;

TEST(HistoryJsonTest, ParametersAreCheckedWhole) {
    struct Good {
        std::string query;
        std::string range;
        TimeMs rangeMs;
        int points;
    };
    const Good good[] = {
        {"range=5m", "5m", 5 * 60 * 1000, 600},
        {"range=1h&points=300", "1h", 60 * 60 * 1000, 300},
        {"points=2000&range=24h", "24h", 24 * 60 * 60 * 1000, 2000},
        {"range=24h&points=1", "24h", 24 * 60 * 60 * 1000, 1},
        {"&range=5m&&points=7&", "5m", 5 * 60 * 1000, 7},
    };
    for (const Good& c : good) {
        SCOPED_TRACE(c.query);
        std::string error;
        const std::optional<HistoryRequest> request = ParseHistoryRequest(c.query, error);
        ASSERT_TRUE(request) << error;
        EXPECT_EQ(request->range, c.range);
        EXPECT_EQ(request->rangeMs, c.rangeMs);
        EXPECT_EQ(request->points, c.points);
    }
    const char* bad[] = {"",
                         "range=",
                         "range=5M",
                         "range=2h",
                         "points=600",
                         "range=5m&range=1h",
                         "range=5m&points=0",
                         "range=5m&points=2001",
                         "range=5m&points=-1",
                         "range=5m&points=1e3",
                         "range=5m&points=60x",
                         "range=5m&points=",
                         "range=5m&points=99999999999",
                         "range=5m&from=0",
                         "range=5m&points"};
    for (const char* query : bad) {
        SCOPED_TRACE(query);
        std::string error;
        EXPECT_FALSE(ParseHistoryRequest(query, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

// Ticks every 500 ms in [first, end) at one CPU temperature.
void AddTicks(History& history, TimeMs first, TimeMs end, int cpuTemp) {
    for (TimeMs time = first; time < end; time += kTickMs) {
        history.Add(SteadyReadings(time, cpuTemp));
    }
}

Json Answer(const History& history, const std::string& query) {
    std::string error;
    const std::optional<HistoryRequest> request = ParseHistoryRequest(query, error);
    EXPECT_TRUE(request) << error;
    const std::optional<std::string> json = HistoryJson(history, *request);
    EXPECT_TRUE(json);
    return json ? Json::parse(*json) : Json();
}

// A series' list as numbers, -1 standing for null.
std::vector<double> Values(const Json& list) {
    std::vector<double> values;
    for (const Json& value : list) {
        values.push_back(value.is_null() ? -1 : value.get<double>());
    }
    return values;
}

TEST(HistoryJsonTest, PointsEndAtTheStepAfterTheLatestTickAndGapsAreNull) {
    History history;
    EXPECT_FALSE(HistoryJson(history, {"5m", kFiveMinutesMs, 10})) << "no tick yet";
    // 40 degrees for a minute, a minute without ticks, 50 degrees for half a minute.
    AddTicks(history, kBase, kBase + 60'000, 40);
    AddTicks(history, kBase + 120'000, kBase + 150'000, 50);

    const Json answer = Answer(history, "range=5m&points=10");
    EXPECT_EQ(answer["range"], "5m");
    EXPECT_EQ(answer["points"], 10);
    EXPECT_EQ(answer["step"], 30'000);
    // The latest tick (kBase + 149.5 s) is in the last point, which ends at kBase + 150 s.
    EXPECT_EQ(answer["start"], kBase + 150'000 - kFiveMinutesMs);
    ASSERT_EQ(answer["series"].size(), 8u);
    const std::vector<std::string> ids = {
        "/lpc/sorvane/temperature/0", "/lpc/sorvane/temperature/1", "/lpc/sorvane/voltage/0",
        "/lpc/sorvane/voltage/1",     "/lpc/sorvane/voltage/2",     "/lpc/sorvane/voltage/3",
        "/lpc/sorvane/fan/0",         "/lpc/sorvane/fan/1"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(answer["series"][i]["id"], ids[i]);
    }
    const Json& cpu = answer["series"][0];
    const std::vector<double> expected = {-1, -1, -1, -1, -1, 40, 40, -1, -1, 50};
    EXPECT_EQ(Values(cpu["avg"]), expected);
    EXPECT_EQ(Values(cpu["min"]), expected);
    EXPECT_EQ(Values(cpu["max"]), expected);
    // Single-precision values come out as the reading was: 1.472 V, not 1.4720000029.
    EXPECT_EQ(answer["series"][2]["avg"][9].get<double>(), 1.472);
    EXPECT_EQ(answer["series"][6]["max"][9].get<double>(), 3000);
}

// Step is range / points, with its fraction when the points do not divide the range; points end
// on the first multiple of the step after the latest tick, so the last point holds that tick,
// one on an edge included.
TEST(HistoryJsonTest, TheLastPointHoldsTheLatestTickAndEndsOnAMultipleOfTheStep) {
    constexpr TimeMs kHourMs = 60 * 60 * 1000;
    struct EdgeCase {
        const char* query;
        TimeMs rangeMs;
        int points;
        TimeMs latest; // after kBase, which is on a multiple of every step here
        int endSteps;  // the points end endSteps steps after kBase
    };
    const EdgeCase cases[] = {
        {"range=5m&points=10", kFiveMinutesMs, 10, 149'500, 5},
        {"range=5m&points=10", kFiveMinutesMs, 10, 150'000, 6}, // on an edge
        {"range=5m&points=7", kFiveMinutesMs, 7, 100'000, 3},
        {"range=5m&points=7", kFiveMinutesMs, 7, 300'000, 8}, // on an edge
        {"range=1h&points=7", kHourMs, 7, 514'000, 1},        // just before 514 285.71
        {"range=1h&points=7", kHourMs, 7, 514'500, 2},        // just after it
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(std::string(c.query) + ", latest tick at +" + std::to_string(c.latest));
        History history;
        AddTicks(history, kBase + c.latest - 10'000, kBase + c.latest, 40);
        history.Add(SteadyReadings(kBase + c.latest, 50));

        const Json answer = Answer(history, c.query);
        const double step = static_cast<double>(c.rangeMs) / c.points;
        EXPECT_DOUBLE_EQ(answer["step"].get<double>(), step);
        // "start" is whole milliseconds: the exact start's within a millisecond.
        const double end = static_cast<double>(kBase) + c.endSteps * step;
        EXPECT_LT(std::abs(answer["start"].get<double>() + c.rangeMs - end), 1.0);
        const Json& cpu = answer["series"][0];
        ASSERT_EQ(cpu["max"].size(), static_cast<std::size_t>(c.points));
        EXPECT_EQ(cpu["max"].back(), 50);
    }
}

TEST(HistoryJsonTest, AClockSetBackDropsWhatIsAheadOfIt) {
    History history;
    AddTicks(history, kBase, kBase + 60'000, 40);
    AddTicks(history, kBase + 120'000, kBase + 150'000, 50);
    history.Add(SteadyReadings(kBase + 75'000, 60)); // the clock went back 74.5 s

    const Json answer = Answer(history, "range=5m&points=10");
    EXPECT_EQ(answer["start"], kBase + 90'000 - kFiveMinutesMs);
    const std::vector<double> expected = {-1, -1, -1, -1, -1, -1, -1, 40, 40, 60};
    EXPECT_EQ(Values(answer["series"][0]["avg"]), expected);
}

TEST(HistoryJsonTest, APointMixingValuesGivesTheirAverageAndBounds) {
    History history;
    AddTicks(history, kBase, kBase + 15'000, 40);
    AddTicks(history, kBase + 15'000, kBase + 30'000, 41);
    const Json answer = Answer(history, "range=1h&points=120"); // 30 s a point
    const Json& cpu = answer["series"][0];
    EXPECT_EQ(cpu["avg"][119], 40.5);
    EXPECT_EQ(cpu["min"][119], 40);
    EXPECT_EQ(cpu["max"][119], 41);
    EXPECT_TRUE(cpu["avg"][118].is_null());
}

} // namespace
