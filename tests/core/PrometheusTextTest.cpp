/*
 * Renders PublishedState snapshots with PrometheusText and parses the result with ReadExposition,
 * so each test checks families, HELP, TYPE, labels and values rather than raw text. Most tests
 * start from SampleSnapshot, change one field, then assert which families and samples appear.
 * Readings drop out when unknown or when the chip is missing, and alarm limits appear only once
 * known. A bare snapshot still exposes counters and build info. Label escaping and locale
 * independence are checked against both the text and the parsed values.
 */
#include "export/PrometheusText.h"
#include "support/CommaDecimalLocale.h"
#include "support/Exposition.h"
#include "support/SampleSnapshot.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// One expected metric family: its name and the TYPE it must declare.
struct FamilyCase {
    std::string name;
    std::string type;
};

// Every family the exposition defines, with its type.
const std::vector<FamilyCase> kFamilies = {
    {"sorvane_hwmon_temp_celsius", "gauge"},
    {"sorvane_hwmon_in_volts", "gauge"},
    {"sorvane_hwmon_fan_rpm", "gauge"},
    {"sorvane_alarm", "gauge"},
    {"sorvane_alarm_limit", "gauge"},
    {"sorvane_chip_missing", "gauge"},
    {"sorvane_ticks_total", "counter"},
    {"sorvane_ticks_skipped_total", "counter"},
    {"sorvane_log_rows_missed_total", "counter"},
    {"sorvane_last_tick_timestamp_seconds", "gauge"},
    {"sorvane_guard_actions_total", "counter"},
    {"sorvane_last_voltage_setting_timestamp_seconds", "gauge"},
    {"sorvane_build_info", "gauge"},
    {"sorvane_simulated", "gauge"},
};

TEST(PrometheusTextTest, EveryFamilyHasHelpAndItsTypeAndNoSampleIsTimestamped) {
    const std::string text = PrometheusText(SampleSnapshot());
    const Exposition exposition = ReadExposition(text);

    // Comparing with an empty vector makes a failure print every parser complaint, not just a
    // count.
    EXPECT_EQ(exposition.errors, std::vector<std::string>{});
    // Equal sizes plus the contains check below mean the families are exactly these fourteen, with
    // none extra.
    ASSERT_EQ(exposition.families.size(), kFamilies.size());
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(exposition.families.contains(c.name));
        const ExpositionFamily& family = exposition.families.at(c.name);
        ASSERT_TRUE(family.help.has_value());
        EXPECT_FALSE(family.help->empty());
        EXPECT_EQ(family.type, c.type);
    }
    // Each sample's name must itself be a family name, so no family writes samples under other
    // names, and no sample carries a timestamp.
    for (const ExpositionSample& sample : exposition.samples) {
        SCOPED_TRACE(sample.name);
        EXPECT_TRUE(exposition.families.contains(sample.name));
        EXPECT_FALSE(sample.timestamped);
    }
}

TEST(PrometheusTextTest, SamplesCarryTheSnapshotWithPointDecimalsWhateverTheLocale) {
    struct SampleCase {
        std::string name;
        Labels labels;
        double value;
    };
    const SampleCase cases[] = {
        {"sorvane_hwmon_temp_celsius", {{"sensor", "cpu"}}, 47},
        {"sorvane_hwmon_temp_celsius", {{"sensor", "system"}}, 35},
        {"sorvane_hwmon_in_volts", {{"sensor", "cpu"}}, 1.456},
        {"sorvane_hwmon_in_volts", {{"sensor", "memory"}}, 2.6},
        {"sorvane_hwmon_in_volts", {{"sensor", "12v"}}, 12.096},
        {"sorvane_hwmon_in_volts", {{"sensor", "chipset"}}, 1.237},
        {"sorvane_hwmon_fan_rpm", {{"sensor", "cpu"}}, 3924},
        {"sorvane_hwmon_fan_rpm", {{"sensor", "system"}}, 0},
        {"sorvane_alarm", {{"sensor", "cpu"}, {"kind", "high"}}, 1},
        {"sorvane_alarm", {{"sensor", "system"}, {"kind", "high"}}, 0},
        {"sorvane_alarm", {{"sensor", "cpu"}, {"kind", "deviation"}}, 0},
        {"sorvane_alarm", {{"sensor", "memory"}, {"kind", "deviation"}}, 0},
        {"sorvane_alarm", {{"sensor", "12v"}, {"kind", "high"}}, 0},
        {"sorvane_alarm", {{"sensor", "12v"}, {"kind", "low"}}, 0},
        {"sorvane_alarm", {{"sensor", "cpu"}, {"kind", "stopped"}}, 0},
        {"sorvane_alarm", {{"sensor", "system"}, {"kind", "stopped"}}, 0},
        {"sorvane_alarm_limit", {{"sensor", "cpu"}, {"kind", "high"}}, 70},
        {"sorvane_alarm_limit", {{"sensor", "system"}, {"kind", "high"}}, 55},
        {"sorvane_alarm_limit",
         {{"sensor", "cpu"}, {"kind", "deviation"}, {"bound", "lower"}},
         1.356},
        {"sorvane_alarm_limit",
         {{"sensor", "cpu"}, {"kind", "deviation"}, {"bound", "upper"}},
         1.556},
        {"sorvane_alarm_limit",
         {{"sensor", "memory"}, {"kind", "deviation"}, {"bound", "lower"}},
         2.5},
        {"sorvane_alarm_limit",
         {{"sensor", "memory"}, {"kind", "deviation"}, {"bound", "upper"}},
         2.7},
        {"sorvane_alarm_limit", {{"sensor", "12v"}, {"kind", "high"}}, 12.6},
        {"sorvane_alarm_limit", {{"sensor", "12v"}, {"kind", "low"}}, 11.4},
        {"sorvane_alarm_limit", {{"sensor", "cpu"}, {"kind", "stopped"}}, 600},
        {"sorvane_alarm_limit", {{"sensor", "system"}, {"kind", "stopped"}}, 600},
        {"sorvane_chip_missing", {}, 0},
        {"sorvane_ticks_total", {}, 13},
        {"sorvane_ticks_skipped_total", {{"reason", "bus_busy"}}, 3},
        {"sorvane_log_rows_missed_total", {}, 4},
        {"sorvane_last_tick_timestamp_seconds", {}, 1797240665.25},
        {"sorvane_guard_actions_total", {{"outcome", "restored"}}, 2},
        {"sorvane_guard_actions_total", {{"outcome", "failed"}}, 1},
        {"sorvane_last_voltage_setting_timestamp_seconds", {}, 1797240660.5},
        {"sorvane_build_info", {{"version", "1.1.0"}}, 1},
        {"sorvane_simulated", {}, 1},
    };
    // Held until the test ends, so the rendering below runs under a comma-decimal C++ locale.
    ScopedCommaDecimalLocale commaLocale;
    const Exposition exposition = ReadExposition(PrometheusText(SampleSnapshot()));

    EXPECT_EQ(exposition.errors, std::vector<std::string>{});
    // With the count equal to the table's, every sample is one of these cases; Value looks each
    // one up by name and its full label set.
    EXPECT_EQ(exposition.samples.size(), std::size(cases));
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name + " " + testing::PrintToString(c.labels));
        // Exact: each value is written as the shortest text that reads back as the same double.
        EXPECT_EQ(exposition.Value(c.name, c.labels), c.value);
    }
}

TEST(PrometheusTextTest, SensorSamplesFollowWhatTheTickKnows) {
    using State = FanReading::State;
    // volts and fans list the expected sensor labels in output order. An unknown chipset voltage
    // drops that sample, and so does a fan with no valid reading, while a stopped fan keeps its
    // sample.
    struct KnownCase {
        const char* what;
        std::optional<double> chipsetVolts;
        FanReading cpuFan;
        FanReading systemFan;
        std::vector<std::string> volts; // the `sensor` labels present
        std::vector<std::string> fans;
    };
    const KnownCase cases[] = {
        {"all known",
         1.25,
         {State::Running, 2000},
         {State::Running, 1500},
         {"cpu", "memory", "12v", "chipset"},
         {"cpu", "system"}},
        {"chipset unknown",
         std::nullopt,
         {State::Running, 2000},
         {State::Running, 1500},
         {"cpu", "memory", "12v"},
         {"cpu", "system"}},
        {"system fan without a valid reading",
         1.25,
         {State::Running, 2000},
         {State::NoReading, 0},
         {"cpu", "memory", "12v", "chipset"},
         {"cpu"}},
        {"both fans without a valid reading",
         1.25,
         {State::NoReading, 0},
         {State::NoReading, 0},
         {"cpu", "memory", "12v", "chipset"},
         {}},
        {"both fans stopped",
         1.25,
         {State::Stopped, 0},
         {State::Stopped, 0},
         {"cpu", "memory", "12v", "chipset"},
         {"cpu", "system"}},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.what);
        PublishedState snapshot = SampleSnapshot();
        // Only the latest readings change; the rest of the snapshot stays as SampleSnapshot builds
        // it.
        snapshot.latest->chipsetVolts = c.chipsetVolts;
        snapshot.latest->cpuFan = c.cpuFan;
        snapshot.latest->systemFan = c.systemFan;
        const Exposition exposition = ReadExposition(PrometheusText(snapshot));

        EXPECT_EQ(exposition.errors, std::vector<std::string>{});
        // Collects the sensor label of each sample of a family in output order, so the comparisons
        // also fix that order.
        const auto sensors = [&](const char* name) {
            std::vector<std::string> labels;
            for (const ExpositionSample& sample : exposition.SamplesOf(name)) {
                labels.push_back(sample.labels.at("sensor"));
            }
            return labels;
        };
        EXPECT_EQ(sensors("sorvane_hwmon_in_volts"), c.volts);
        EXPECT_EQ(sensors("sorvane_hwmon_fan_rpm"), c.fans);
        // A family without samples has no HELP or TYPE either.
        EXPECT_EQ(exposition.families.contains("sorvane_hwmon_fan_rpm"), !c.fans.empty());
        for (const ExpositionSample& fan : exposition.SamplesOf("sorvane_hwmon_fan_rpm")) {
            const FanReading& reading = fan.labels.at("sensor") == "cpu" ? c.cpuFan : c.systemFan;
            // A stopped fan is exposed as 0 RPM whatever rpm its reading holds; a running one is
            // exposed at its rpm.
            EXPECT_EQ(fan.value, reading.state == State::Stopped ? 0 : reading.rpm);
        }
    }
}

// A tick without a chip publishes no readings, only the gauge saying so.
TEST(PrometheusTextTest, ATickWithoutAChipPublishesTheGaugeAndNoReadings) {
    PublishedState snapshot = SampleSnapshot();
    // The latest readings still hold values, yet this flag alone must remove the three reading
    // families checked below.
    snapshot.latest->chipMissing = true;
    const Exposition exposition = ReadExposition(PrometheusText(snapshot));
    EXPECT_EQ(exposition.errors, std::vector<std::string>{});
    EXPECT_EQ(exposition.Value("sorvane_chip_missing"), 1);
    for (const char* family :
         {"sorvane_hwmon_temp_celsius", "sorvane_hwmon_in_volts", "sorvane_hwmon_fan_rpm"}) {
        EXPECT_FALSE(exposition.families.contains(family)) << family;
    }
}

TEST(PrometheusTextTest, BeforeTheFirstReadTheCountsTheFirstTickAndTheBuildAreExposed) {
    // A default snapshot has no readings; only a skip count, the first tick time and the version
    // are set.
    PublishedState snapshot;
    snapshot.ticksBusBusy = 2;
    snapshot.firstTick = kSampleLastRead;
    snapshot.version = "1.1.0";
    const Exposition exposition = ReadExposition(PrometheusText(snapshot));

    EXPECT_EQ(exposition.errors, std::vector<std::string>{});
    std::vector<std::string> families;
    for (const auto& [name, family] : exposition.families) {
        families.push_back(name);
    }
    // Exactly seven families appear without a reading, and no sensor, alarm, limit or chip-missing
    // family is among them. The names are listed sorted, which is the order the families are
    // iterated in here.
    EXPECT_EQ(families, (std::vector<std::string>{
                            "sorvane_build_info", "sorvane_guard_actions_total",
                            "sorvane_last_tick_timestamp_seconds",
                            "sorvane_last_voltage_setting_timestamp_seconds", "sorvane_simulated",
                            "sorvane_ticks_skipped_total", "sorvane_ticks_total"}));
    // The tick count includes skipped ticks: with none read and two skipped on a busy bus it is 2.
    EXPECT_EQ(exposition.Value("sorvane_ticks_total"), 2);
    EXPECT_EQ(exposition.Value("sorvane_ticks_skipped_total", {{"reason", "bus_busy"}}), 2);
    // A bus held from the start: the last-tick time stays at the first tick and ages.
    EXPECT_EQ(exposition.Value("sorvane_last_tick_timestamp_seconds"), 1797240665.25);
    EXPECT_EQ(exposition.Value("sorvane_guard_actions_total", {{"outcome", "restored"}}), 0);
    EXPECT_EQ(exposition.Value("sorvane_guard_actions_total", {{"outcome", "failed"}}), 0);
    // Never set, the voltage-setting time is still exposed, as 0, unlike the last-tick time.
    EXPECT_EQ(exposition.Value("sorvane_last_voltage_setting_timestamp_seconds"), 0);
    EXPECT_EQ(exposition.Value("sorvane_simulated"), 0);

    // Without a first tick the last-tick family is left out entirely rather than written as 0.
    snapshot.firstTick.reset();
    EXPECT_FALSE(ReadExposition(PrometheusText(snapshot))
                     .families.contains("sorvane_last_tick_timestamp_seconds"));
}

TEST(PrometheusTextTest, AnAlarmLimitIsExposedOnceKnown) {
    // One alarm's limits and the limit samples expected from them. A band gives one sample per
    // bound, labelled lower and upper. A single bound gives one sample with no bound label. No
    // bound gives no sample and no family.
    struct LimitCase {
        const char* what;
        AlarmLimits limits;
        std::map<std::string, double> byBound; // "" for an alarm with one bound
    };
    const LimitCase cases[] = {
        {"deviation before its reference", {}, {}},
        {"deviation band", {1.2, 1.4}, {{"lower", 1.2}, {"upper", 1.4}}},
        {"lower only", {600, {}}, {{"", 600}}},
        {"upper only", {{}, 70}, {{"", 70}}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        PublishedState snapshot = SampleSnapshot();
        // Replaces every alarm with a single CPU-voltage deviation alarm, so each limit sample
        // must belong to it.
        snapshot.alarms = {{{Sensor::CpuVolts, AlarmKind::Deviation}, c.limits, false}};
        const Exposition exposition = ReadExposition(PrometheusText(snapshot));

        EXPECT_EQ(exposition.errors, std::vector<std::string>{});
        std::map<std::string, double> byBound;
        for (const ExpositionSample& sample : exposition.SamplesOf("sorvane_alarm_limit")) {
            EXPECT_EQ(sample.labels.at("sensor"), "cpu");
            EXPECT_EQ(sample.labels.at("kind"), "deviation");
            const auto bound = sample.labels.find("bound");
            // A sample without a bound label is keyed by the empty string, matching the one-bound
            // cases.
            byBound[bound == sample.labels.end() ? "" : bound->second] = sample.value;
        }
        EXPECT_EQ(byBound, c.byBound);
        EXPECT_EQ(exposition.families.contains("sorvane_alarm_limit"), !c.byBound.empty());
    }
}

TEST(PrometheusTextTest, LabelValuesEscapeBackslashQuoteAndLineFeed) {
    struct EscapeCase {
        std::string value;
        std::string escaped;
    };
    // Only backslash, double quote and line feed are escaped, each as a backslash sequence. A tab,
    // a carriage return, multi-byte UTF-8 and the empty string pass through unchanged. The fifth
    // case has all three escaped characters in a row.
    const EscapeCase cases[] = {
        {"1.1.0", "1.1.0"},
        {R"(a\b)", R"(a\\b)"},
        {R"(say "hi")", R"(say \"hi\")"},
        {"two\nlines", R"(two\nlines)"},
        {"\\\"\n", R"(\\\"\n)"},
        {"tab\tand\r", "tab\tand\r"},
        {"\xE2\x80\x94", "\xE2\x80\x94"},
        {"", ""},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EscapeLabelValue(c.value), c.escaped);

        // The version is the one label value a bare snapshot exposes, so it carries each case into
        // the text.
        PublishedState snapshot;
        snapshot.version = c.value;
        const std::string text = PrometheusText(snapshot);
        // Checks the exact bytes of the build-info line, escape included; the parse below must
        // then undo the escape back to the original value.
        EXPECT_NE(text.find("sorvane_build_info{version=\"" + c.escaped + "\"} 1\n"),
                  std::string::npos);
        const Exposition exposition = ReadExposition(text);
        EXPECT_EQ(exposition.errors, std::vector<std::string>{});
        EXPECT_EQ(exposition.Value("sorvane_build_info", {{"version", c.value}}), 1);
    }
}

} // namespace
