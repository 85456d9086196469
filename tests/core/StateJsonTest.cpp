/*
 * Tests `StateJson` and `LiveJson`, which turn a PublishedState snapshot and a host name into JSON
 * text; the tests parse that text with nlohmann::json and compare fields. The state document
 * holds, in a fixed sensor order, each reading's id, type, unit, labels, decimals, value and
 * extremes. It also holds the alarms, the guard's settings and last action, the last voltage
 * setting and a "setup" tag. The live document holds only the time, the values, the active flags
 * and that same tag. Tests check that the tag stays the same when only tick data changes, and
 * changes with everything the live document leaves out.
 */
#include "export/StateJson.h"
#include "support/CommaDecimalLocale.h"
#include "support/SampleSnapshot.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

TEST(StateJsonTest, ReadingsAlarmsAndTheHostAsTheSnapshotHasThem) {
    const ScopedCommaDecimalLocale commaLocale; // numbers keep their point whatever the locale
    const Json state = Json::parse(StateJson(SampleSnapshot(), "lab-07"));
    EXPECT_EQ(state["host"], "lab-07");
    EXPECT_EQ(state["simulated"], true);
    EXPECT_EQ(state["version"], "1.1.0");
    EXPECT_EQ(state["time"], kSampleLastRead);

    struct ReadingCase {
        std::string id;
        std::string type;
        std::string unit;
        Json value, min, max;
    };
    // The degree sign is given as UTF-8 bytes and the literal is split, because in one literal the
    // hex escape would swallow the following "C", which is itself a hex digit.
    const ReadingCase readings[] = {
        {"/lpc/sorvane/temperature/0", "temperature",
         "\xC2\xB0"
         "C",
         47, 45, 49},
        {"/lpc/sorvane/temperature/1", "temperature",
         "\xC2\xB0"
         "C",
         35, 35, 35},
        {"/lpc/sorvane/voltage/0", "voltage", "V", 1.456, 1.456, 1.456},
        {"/lpc/sorvane/voltage/1", "voltage", "V", 2.6, 2.6, 2.6},
        {"/lpc/sorvane/voltage/2", "voltage", "V", 12.096, 12.096, 12.096},
        // The nominal value held in single precision comes out to the millivolt.
        {"/lpc/sorvane/voltage/3", "voltage", "V", 1.237, 1.237, 1.237},
        {"/lpc/sorvane/fan/0", "fan", "RPM", 3924, 3924, 3924},
        {"/lpc/sorvane/fan/1", "fan", "RPM", 0, 0, 0}, // stopped
    };
    ASSERT_EQ(state["readings"].size(), std::size(readings));
    for (std::size_t i = 0; i < std::size(readings); ++i) {
        const ReadingCase& c = readings[i];
        const Json& reading = state["readings"][i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(reading["id"], c.id);
        EXPECT_EQ(reading["type"], c.type);
        EXPECT_EQ(reading["unit"], c.unit);
        EXPECT_EQ(reading["value"], c.value);
        EXPECT_EQ(reading["min"], c.min);
        EXPECT_EQ(reading["max"], c.max);
    }

    ASSERT_EQ(state["alarms"].size(), 8u);
    // Unset bounds come out as null. The deviation band here is the 1.456 V reading ± 0.1, giving
    // 1.356 to 1.556.
    EXPECT_EQ(state["alarms"][0], Json::parse(R"({"sensor": "/lpc/sorvane/temperature/0",
        "kind": "high", "active": true, "below": null, "above": 70})"));
    EXPECT_EQ(state["alarms"][2], Json::parse(R"({"sensor": "/lpc/sorvane/voltage/0",
        "kind": "deviation", "active": false, "below": 1.356, "above": 1.556})"));
    EXPECT_EQ(state["alarms"][6], Json::parse(R"({"sensor": "/lpc/sorvane/fan/0",
        "kind": "stopped", "active": false, "below": 600, "above": null})"));

    // By default the guard is off and has no last action, and with no voltage setting made yet,
    // "last_setting" is null.
    EXPECT_EQ(state["guard"], Json::parse(R"({"enabled": false, "cpu_temp_critical": 85,
        "hold_seconds": 3, "last_action": null})"));
    EXPECT_TRUE(state["last_setting"].is_null());
}

// GoogleTest and nlohmann compare these strings as `std::string`, and in C++20 `u8` literals are
// `char8_t`, which does not convert, so the bytes are copied over.
std::string Utf8(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// Each reading's name and unit as the main dialog labels its box (Chinese) and as the page names
// it in English, and the decimals the dialog shows: two for voltages, none otherwise.
TEST(StateJsonTest, EachReadingCarriesItsNamesUnitsAndDecimals) {
    struct LabelCase {
        std::u8string_view en, enUnit, zh, zhUnit;
        int decimals;
    };
    const LabelCase labels[] = {
        {u8"CPU temperature", u8"°C", u8"CPU温度", u8"℃", 0},
        {u8"System temperature", u8"°C", u8"系统温度", u8"℃", 0},
        {u8"CPU voltage", u8"V", u8"CPU电压", u8"V", 2},
        {u8"Memory voltage", u8"V", u8"内存电压", u8"V", 2},
        {u8"+12 V", u8"V", u8"+12伏电压", u8"V", 2},
        {u8"Chipset voltage", u8"V", u8"芯片组电压", u8"V", 2},
        {u8"CPU fan", u8"RPM", u8"CPU风扇转速", u8"转/min", 0},
        {u8"System fan", u8"RPM", u8"系统风扇转速", u8"转/min", 0},
    };
    const Json state = Json::parse(StateJson(SampleSnapshot(), "lab-07"));
    ASSERT_EQ(state["readings"].size(), std::size(labels));
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        const LabelCase& c = labels[i];
        const Json& reading = state["readings"][i];
        SCOPED_TRACE(Utf8(c.en));
        // The label is an object with one entry per language, each holding a name and a unit.
        EXPECT_EQ(reading["label"],
                  (Json{{"en", {{"name", Utf8(c.en)}, {"unit", Utf8(c.enUnit)}}},
                        {"zh", {{"name", Utf8(c.zh)}, {"unit", Utf8(c.zhUnit)}}}}));
        EXPECT_EQ(reading["decimals"], c.decimals);
    }
}

TEST(StateJsonTest, UnknownValuesAreNull) {
    PublishedState noFanNoChipset = SampleSnapshot();
    // Removing the chipset value and its statistics makes both its value and its minimum null. A
    // fan with no reading has a null value but keeps the maximum from its statistics.
    noFanNoChipset.latest->chipsetVolts.reset();
    noFanNoChipset.latest->cpuFan = {FanReading::State::NoReading, 0};
    noFanNoChipset.statistics[SensorIndex(Sensor::ChipsetVolts)] = {};
    const Json partial = Json::parse(StateJson(noFanNoChipset, "lab-07"));
    EXPECT_TRUE(partial["readings"][5]["value"].is_null());
    EXPECT_TRUE(partial["readings"][5]["min"].is_null());
    EXPECT_TRUE(partial["readings"][6]["value"].is_null());
    EXPECT_EQ(partial["readings"][6]["max"], 3924) << "seen before";

    // A default snapshot has no time, and every reading in it has a null value. An empty host name
    // is still accepted.
    PublishedState unread;
    const Json nothing = Json::parse(StateJson(unread, ""));
    EXPECT_TRUE(nothing["time"].is_null());
    for (const Json& reading : nothing["readings"]) {
        EXPECT_TRUE(reading["value"].is_null());
    }
}

TEST(StateJsonTest, TheGuardsActionAndTheLastSettingAreTold) {
    PublishedState snapshot = SampleSnapshot();
    snapshot.guard = {true, 80, 5};
    snapshot.lastGuardAction = GuardEvent{GuardEvent::Outcome::Restored, 86, kSampleLastRead - 500};
    snapshot.lastVoltageSetting = VoltageSettingMade{"cpu", "1.340", kSampleLastRead - 60'000};
    const Json state = Json::parse(StateJson(snapshot, "lab-07"));
    EXPECT_EQ(
        state["guard"],
        (Json{{"enabled", true},
              {"cpu_temp_critical", 80},
              {"hold_seconds", 5},
              {"last_action",
               {{"outcome", "restored"}, {"cpu_temp", 86}, {"time", kSampleLastRead - 500}}}}));
    EXPECT_EQ(state["last_setting"],
              (Json{{"rail", "cpu"}, {"value", "1.340"}, {"time", kSampleLastRead - 60'000}}));

    // The outcome is written as a lower-case word: Restored becomes "restored" and Failed becomes
    // "failed".
    snapshot.lastGuardAction->outcome = GuardEvent::Outcome::Failed;
    EXPECT_EQ(Json::parse(StateJson(snapshot, ""))["guard"]["last_action"]["outcome"], "failed");
}

// The live document is the state's values of the moment, each in the state's order, with the
// state's tag.
TEST(StateJsonTest, TheLiveDocumentCarriesTheStatesValuesOfTheMomentAndItsTag) {
    const PublishedState snapshot = SampleSnapshot();
    const Json state = Json::parse(StateJson(snapshot, "lab-07"));
    const Json live = Json::parse(LiveJson(snapshot, "lab-07"));
    EXPECT_EQ(live["time"], kSampleLastRead);
    EXPECT_EQ(live["values"], Json::parse("[47, 35, 1.456, 2.6, 12.096, 1.237, 3924, 0]"));
    EXPECT_EQ(live["active"],
              Json::parse("[true, false, false, false, false, false, false, false]"));
    EXPECT_EQ(live["setup"], state["setup"]);
    // Exactly four keys — time, values, active and setup — so nothing else leaks into the live
    // document.
    EXPECT_EQ(live.size(), 4u) << live;
}

// The tag moves with whatever the live document does not carry, and only with that.
TEST(StateJsonTest, TheStatesTagMovesWithWhatTheLiveDocumentLeavesOut) {
    const auto tag = [](const PublishedState& snapshot, std::string_view host = "lab-07") {
        return Json::parse(StateJson(snapshot, host))["setup"].get<std::string>();
    };
    const PublishedState sample = SampleSnapshot();
    const std::string before = tag(sample);
    // The tag is 16 characters long.
    EXPECT_EQ(before.size(), 16u);

    // The changes of an ordinary tick (time, value, maximum, alarm state) must leave the tag
    // unchanged.
    PublishedState ticked = sample;
    ticked.latest->time += 500;
    ticked.latest->cpuTemp += 3;
    ticked.statistics[0].max = 52;
    ticked.alarms[0].active = false;
    EXPECT_EQ(tag(ticked), before) << "a new tick: its time, values, extremes and alarms";

    struct Change {
        const char* what;
        void (*apply)(PublishedState&);
    };
    const Change changes[] = {
        {"an alarm's limit", [](PublishedState& s) { s.alarms[0].limits.above = 75; }},
        {"a user's name for a sensor", [](PublishedState& s) { s.labels[0] = "Die"; }},
        {"the guard's settings", [](PublishedState& s) { s.guard.enabled = true; }},
        {"the guard's last action",
         [](PublishedState& s) {
             s.lastGuardAction = GuardEvent{GuardEvent::Outcome::Restored, 86, kSampleLastRead};
         }},
        {"a voltage setting",
         [](PublishedState& s) {
             s.lastVoltageSetting = VoltageSettingMade{"cpu", "1.340", kSampleLastRead};
         }},
    };
    // Each change is made to its own copy of the sample, so every tag is compared against a
    // snapshot that differs in one thing only.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        PublishedState changed = sample;
        change.apply(changed);
        EXPECT_NE(tag(changed), before);
    }
    EXPECT_NE(tag(sample, "lab-08"), before) << "another host";
}

} // namespace
