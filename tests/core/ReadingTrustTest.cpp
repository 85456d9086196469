#include "export/PrometheusText.h"
#include "export/StateJson.h"
#include "log/CsvFormat.h"
#include "session/SessionHost.h"
#include "session/SessionSnapshot.h"
#include "sim/SimulatedBoard.h"
#include "support/Exposition.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr TimeMs kTick = 500;

// The chip's register window and its reading registers, from the chip's definition.
constexpr int kIndexPort = 0x295;
constexpr int kDataPort = 0x296;
constexpr int kBankSelect = 0x4E;
constexpr int kBankSelectBase = 0x80;
constexpr int kCpuVoltage = 0x20;        // 16 mV steps: 91 is 1.456 V
constexpr int kMemoryVoltage = 0x22;     // 16 mV steps, 22 mV above the rail: 164 is 2.602 V
constexpr int kV12Voltage = 0x24;        // 16 mV steps behind 56k/10k: 114 is 12.038 V
constexpr int kSystemTemperature = 0x27; // whole degrees
constexpr int kSystemFanCount = 0x28;    // 1350000 / count at divisor 1: 135 is 10000 RPM
constexpr int kCpuFanCount = 0x29;
constexpr int kCpuTemperature = 0x50; // bank 1

// A chip whose registers read what the test sets (0 when not set), banked from 0x50 on.
class ScriptedChip : public PortIo {
public:
    ScriptedChip() {
        Set(kCpuTemperature, 40, 1);
        Set(kSystemTemperature, 35);
        Set(kCpuVoltage, 91);
        Set(kMemoryVoltage, 164);
        Set(kV12Voltage, 114);
        Set(kSystemFanCount, 135);
        Set(kCpuFanCount, 135);
    }

    void Set(int reg, int value, int bank = 0) { m_registers[{BankOf(reg, bank), reg}] = value; }

    bool InitializeWinIo() override { return true; }
    int _inp(std::uint16_t port) override {
        if (port != kDataPort) {
            return port == kIndexPort ? m_index : 0xFF;
        }
        const auto found = m_registers.find({BankOf(m_index, m_bank), m_index});
        return found != m_registers.end() ? found->second : 0;
    }
    int _outp(std::uint16_t port, int value) override {
        if (port == kIndexPort) {
            m_index = value;
        } else if (port == kDataPort && m_index == kBankSelect) {
            m_bank = value - kBankSelectBase;
        }
        return value;
    }
    void Sleep(unsigned) override {}

private:
    static int BankOf(int reg, int bank) { return (reg & 0xF0) == 0x50 ? bank : 0; }

    std::map<std::pair<int, int>, int> m_registers;
    int m_index = 0;
    int m_bank = 0;
};

struct AlarmRecorder : SessionReporter {
    void Alarm(const AlarmEvent& event) override { events.push_back(event); }
    std::vector<AlarmEvent> events;
};

// A session host on a port space, ticking every 500 ms of virtual time.
struct Rig {
    Rig(PortIo& io, const Settings& settings) : host(io, bus, settings, alarms, {}) {
        host.Session().GrantPortAccess();
        host.Session().Start();
    }

    void Tick() {
        host.Tick(now);
        now += kTick;
    }

    const Readings& Latest() const { return *host.Session().Latest(); }
    std::int64_t Rejected(Sensor sensor, RejectReason reason) const {
        return host.Session().Rejected()[SensorIndex(sensor)][static_cast<int>(reason)];
    }

    UnsharedBus bus;
    AlarmRecorder alarms;
    SessionHost host;
    TimeMs now = 0;
};

// A sensor's value as each output of the last tick has it; every one must agree.
struct Seen {
    std::optional<double> value;      // the readings as the alarms, guard and history take them
    std::optional<double> statistics; // the current value of the statistics
    std::string csvCell;
    std::optional<double> metric;
    nlohmann::json json;
    std::string box; // the main window's box
};

std::string CpuTemperatureBox(const SensorPanel& panel) {
    return panel.m_cpuTempText.value_or(std::to_string(panel.m_nCpuTemp));
}

Seen SeenBy(const Rig& rig, Sensor sensor) {
    const SensorInfo& info = g_sensors[SensorIndex(sensor)];
    const PublishedState snapshot = SnapshotOf(rig.host.Session(), true, "test");
    Seen seen;
    seen.value = ValueOf(rig.Latest(), sensor);
    seen.statistics = rig.host.Session().Stats().Of(sensor).current;
    std::string row = CsvRow("t", rig.Latest());
    for (int i = 0; i <= SensorIndex(sensor); ++i) {
        row = row.substr(row.find(',') + 1);
    }
    seen.csvCell = row.substr(0, row.find_first_of(",\r"));
    const char* family = info.type == SensorType::Temperature ? "sorvane_hwmon_temp_celsius"
                         : info.type == SensorType::Voltage   ? "sorvane_hwmon_in_volts"
                                                              : "sorvane_hwmon_fan_rpm";
    seen.metric = ReadExposition(PrometheusText(snapshot))
                      .Value(family, {{"sensor", std::string(info.metricLabel)}});
    seen.json = nlohmann::json::parse(StateJson(snapshot, "host"))["readings"][SensorIndex(sensor)];
    seen.box = CpuTemperatureBox(rig.host.Session().Panel());
    return seen;
}

// What every output of the last tick shows of the CPU temperature: `celsius`, or nothing anywhere.
// The main window's box shows `box`: the user's correction of the value as read, a value not
// valid included, or nothing for a sensor ignored.
void ExpectCpuTemperatureEverywhere(const Rig& rig, std::optional<int> celsius,
                                    const std::string& box) {
    const Seen seen = SeenBy(rig, Sensor::CpuTemp);
    EXPECT_EQ(seen.box, box);
    EXPECT_EQ(seen.value, celsius ? std::optional<double>(*celsius) : std::nullopt);
    EXPECT_EQ(seen.statistics, seen.value);
    EXPECT_EQ(seen.csvCell, celsius ? std::to_string(*celsius) : "");
    EXPECT_EQ(seen.metric, seen.value);
    EXPECT_EQ(seen.json["value"], celsius ? nlohmann::json(*celsius) : nlohmann::json(nullptr));
}

struct TrustCase {
    std::string name;
    std::function<void(Settings&)> settings;
    std::vector<int> cpuRegister;            // the CPU temperature byte at each tick
    std::vector<std::optional<int>> cpuSeen; // the CPU temperature every output shows
    std::vector<AlarmEvent::Change> raised;  // the alarm events told, in order
    std::int64_t rangeRejected;
    std::int64_t spikeRejected;
};

using Change = AlarmEvent::Change;
constexpr std::nullopt_t kNone = std::nullopt;

TEST(ReadingTrust, WhatEveryOutputTakesOfTheCpuTemperature) {
    const auto defaults = [](Settings&) {};
    const std::vector<TrustCase> cases = {
        {"a one-tick spike is dropped: nothing raised, counted",
         defaults,
         {40, 40, 95, 40, 40},
         {40, 40, kNone, 40, 40},
         {},
         0,
         1},
        {"a real step is taken one tick later",
         defaults,
         {40, 40, 60, 60, 60},
         {40, 40, kNone, 60, 60},
         {},
         0,
         0},
        {"a step up to a hot CPU raises a tick later than it would",
         defaults,
         {40, 90, 90, 90, 90},
         {40, kNone, 90, 90, 90},
         {Change::Raised},
         0,
         0},
        {"past the physical range is no valid reading",
         defaults,
         {40, 151, 40, 0, 40},
         {40, kNone, 40, kNone, 40},
         {},
         2,
         0},
        {"a spike check turned off takes every step at once",
         [](Settings& s) { s.sensors[0].spikeCheck = false; },
         {40, 95, 40},
         {40, 95, 40},
         {},
         0,
         0},
        {"an offset moves the reading over the limit: the alarm fires on the corrected value",
         [](Settings& s) { s.sensors[0].offset = 35; },
         {40, 40, 40},
         {75, 75, 75},
         {Change::Raised},
         0,
         0},
        {"a scale corrects before the limit",
         [](Settings& s) { s.sensors[0].scale = 2; },
         {36, 36, 36},
         {72, 72, 72},
         {Change::Raised},
         0,
         0},
        {"an ignored sensor has no value and no alarm, hot as it reads",
         [](Settings& s) { s.sensors[0].ignore = true; },
         {90, 90, 90, 200},
         {kNone, kNone, kNone, kNone},
         {},
         0,
         0},
    };
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        c.settings(settings);
        ScriptedChip chip;
        Rig rig(chip, settings);
        for (std::size_t tick = 0; tick < c.cpuRegister.size(); ++tick) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            chip.Set(kCpuTemperature, c.cpuRegister[tick], 1);
            rig.Tick();
            const SensorSettings& own = settings.sensors[0];
            ExpectCpuTemperatureEverywhere(
                rig, c.cpuSeen[tick],
                own.ignore
                    ? ""
                    : std::to_string(std::lround(c.cpuRegister[tick] * own.scale + own.offset)));
        }
        std::vector<Change> told;
        for (const AlarmEvent& event : rig.alarms.events) {
            told.push_back(event.change);
            EXPECT_EQ(event.value, c.cpuSeen.back()) << "the alarm's value is the corrected one";
        }
        EXPECT_EQ(told, c.raised);
        EXPECT_EQ(rig.Rejected(Sensor::CpuTemp, RejectReason::Range), c.rangeRejected);
        EXPECT_EQ(rig.Rejected(Sensor::CpuTemp, RejectReason::Spike), c.spikeRejected);
    }
}

// Counted by sensor, its type and reason, once any value was not taken.
TEST(ReadingTrust, RejectedValuesAreCountedInTheExport) {
    ScriptedChip chip;
    Rig rig(chip, {});
    rig.Tick();
    EXPECT_FALSE(ReadExposition(PrometheusText(SnapshotOf(rig.host.Session(), true, "t")))
                     .families.contains("sorvane_readings_rejected_total"));
    chip.Set(kSystemFanCount, 1); // 1350000 RPM
    rig.Tick();
    const Exposition exposition =
        ReadExposition(PrometheusText(SnapshotOf(rig.host.Session(), true, "t")));
    EXPECT_EQ(exposition.errors, std::vector<std::string>{});
    EXPECT_EQ(exposition.Value("sorvane_readings_rejected_total",
                               {{"sensor", "system"}, {"type", "fan"}, {"reason", "range"}}),
              1);
    EXPECT_EQ(
        exposition.Value("sorvane_readings_rejected_total",
                         {{"sensor", "system"}, {"type", "temperature"}, {"reason", "range"}}),
        0);
    EXPECT_EQ(exposition.Value("sorvane_hwmon_fan_rpm", {{"sensor", "system"}}), std::nullopt);
}

// An ignored sensor: absent from every output, its alarms gone from the export.
TEST(ReadingTrust, AnIgnoredSensorIsAbsentEverywhere) {
    Settings settings;
    settings.sensors[SensorIndex(Sensor::SystemFan)].ignore = true;
    ScriptedChip chip;
    chip.Set(kSystemFanCount, 0xFF); // stopped
    Rig rig(chip, settings);
    for (int i = 0; i < 4; ++i) {
        rig.Tick();
    }
    const PublishedState snapshot = SnapshotOf(rig.host.Session(), true, "t");
    const Exposition exposition = ReadExposition(PrometheusText(snapshot));
    EXPECT_EQ(exposition.Value("sorvane_hwmon_fan_rpm", {{"sensor", "system"}}), std::nullopt);
    EXPECT_EQ(exposition.Value("sorvane_alarm", {{"sensor", "system"}, {"kind", "stopped"}}),
              std::nullopt);
    EXPECT_EQ(exposition.Value("sorvane_alarm", {{"sensor", "cpu"}, {"kind", "stopped"}}), 0);
    const auto json = nlohmann::json::parse(StateJson(snapshot, "h"));
    const auto& fan = json["readings"][SensorIndex(Sensor::SystemFan)];
    EXPECT_EQ(fan["value"], nullptr);
    EXPECT_EQ(fan["connected"], false);
    EXPECT_EQ(json["readings"][SensorIndex(Sensor::CpuFan)].contains("connected"), false);
    EXPECT_EQ(CsvRow("t", rig.Latest()), "t,40,35,1.456,2.602,12.038,,10000,\r\n");
    EXPECT_TRUE(rig.alarms.events.empty());
    EXPECT_EQ(rig.Rejected(Sensor::SystemFan, RejectReason::Range), 0);
}

// A label is shown for people; ids, metric names and labels and JSON keys stay.
TEST(ReadingTrust, ALabelIsShownForPeopleAndMachineNamesStay) {
    Settings settings;
    settings.sensors[SensorIndex(Sensor::SystemTemp)].label = "Left intake";
    ScriptedChip chip;
    Rig rig(chip, settings);
    rig.Tick();
    const PublishedState snapshot = SnapshotOf(rig.host.Session(), true, "t");

    const Exposition exposition = ReadExposition(PrometheusText(snapshot));
    EXPECT_EQ(exposition.Value("sorvane_hwmon_temp_celsius", {{"sensor", "system"}}), 35);
    EXPECT_EQ(
        exposition.Value("sorvane_sensor_label",
                         {{"sensor", "system"}, {"type", "temperature"}, {"label", "Left intake"}}),
        1);
    EXPECT_EQ(exposition.SamplesOf("sorvane_sensor_label").size(), 1u);

    const auto json = nlohmann::json::parse(StateJson(snapshot, "h"));
    const auto& system = json["readings"][SensorIndex(Sensor::SystemTemp)];
    EXPECT_EQ(system["id"], "/lpc/sorvane/temperature/1");
    EXPECT_EQ(system["user_label"], "Left intake");
    EXPECT_EQ(system["label"]["en"]["name"], "Left intake");
    EXPECT_EQ(system["label"]["zh"]["name"], "Left intake");
    EXPECT_EQ(json["readings"][SensorIndex(Sensor::CpuTemp)].contains("user_label"), false);

    SensorLabels labels;
    labels[SensorIndex(Sensor::SystemTemp)] = "Left intake";
    const std::string header = CsvHeaderRows(labels);
    EXPECT_EQ(header.substr(0, header.find('\r')), CsvHeaderRows().substr(0, header.find('\r')))
        << "the id row stays";
    EXPECT_NE(header.find(",CPU Temperature (\xC2\xB0"
                          "C),Left intake (\xC2\xB0"
                          "C),"),
              std::string::npos);
}

struct HoldCase {
    std::string name;
    double holdSeconds;
    TimeMs raisedAt;  // by the readings' time; hot from 0 on
    TimeMs clearedAt; // cool from 10 s on
};

// The CPU at 80 °C from 0 s, at 40 °C from 10 s: with no hold it raises on its second hot tick
// and clears on its first cool one, as ever; a hold of 3 s waits 3 s both ways.
TEST(ReadingTrust, AHoldRaisesAndClearsOnlyAfterItsTimeInVirtualTime) {
    const std::vector<HoldCase> cases = {
        {"no hold", 0, kTick, 10000},
        {"three seconds", 3, 3000, 13000},
        {"a second and a quarter: the first tick past it", 1.25, 1500, 11500},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.alarms.hold.cpuTemp = c.holdSeconds;
        settings.sensors[SensorIndex(Sensor::CpuTemp)].spikeCheck = false;
        ScriptedChip chip;
        chip.Set(kCpuTemperature, 80, 1);
        Rig rig(chip, settings);
        while (rig.now < 10000) {
            rig.Tick();
        }
        chip.Set(kCpuTemperature, 40, 1);
        while (rig.now < 20000) {
            rig.Tick();
        }
        ASSERT_EQ(rig.alarms.events.size(), 2u);
        EXPECT_EQ(rig.alarms.events[0].change, Change::Raised);
        EXPECT_EQ(rig.alarms.events[0].time, c.raisedAt);
        EXPECT_EQ(rig.alarms.events[1].change, Change::Cleared);
        EXPECT_EQ(rig.alarms.events[1].time, c.clearedAt);
    }
}

// A hold restarts when the reading goes back before it is over.
TEST(ReadingTrust, AStretchShorterThanTheHoldRaisesNothing) {
    Settings settings;
    settings.alarms.hold.cpuTemp = 3;
    settings.sensors[SensorIndex(Sensor::CpuTemp)].spikeCheck = false;
    ScriptedChip chip;
    Rig rig(chip, settings);
    for (int round = 0; round < 10; ++round) {
        chip.Set(kCpuTemperature, 80, 1);
        for (int i = 0; i < 5; ++i) {
            rig.Tick();
        }
        chip.Set(kCpuTemperature, 40, 1);
        rig.Tick();
    }
    EXPECT_TRUE(rig.alarms.events.empty());
}

// The simulated board's sensor faults, over a minute of virtual time.
struct FaultCase {
    std::string name;
    BoardFault fault;
    Sensor sensor;
    std::int64_t rangeRejected;
    std::int64_t spikeRejected;
    bool valueEveryTick; // every tick had a value for the sensor
    bool steady;         // the sensor's value never moved
};

TEST(ReadingTrust, TheSimulatedBoardsSensorFaults) {
    constexpr int kTicks = 130; // the last spike, at read 120, is dropped at read 121
    const std::vector<FaultCase> cases = {
        // Reads 20, 40, ... of the CPU temperature spike: six in a minute.
        {"spike", BoardFault::Spike, Sensor::CpuTemp, 0, kTicks / kSpikeEveryReads, false, false},
        {"stuck: kept, as the history shows it", BoardFault::Stuck, Sensor::SystemTemp, 0, 0, true,
         true},
        {"open thermistor", BoardFault::OpenThermistor, Sensor::SystemTemp, kTicks, 0, false, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedBoard board;
        board.InjectFault(c.fault);
        Rig rig(board, {});
        bool everyTick = true;
        std::optional<double> first;
        bool steady = true;
        double highest = 0;
        for (int i = 0; i < kTicks; ++i) {
            board.Advance(kTick);
            rig.Tick();
            const std::optional<double> value = ValueOf(rig.Latest(), c.sensor);
            everyTick = everyTick && value.has_value();
            if (value) {
                first = first.value_or(*value);
                steady = steady && *value == *first;
                highest = std::max(highest, *value);
            }
        }
        EXPECT_EQ(rig.Rejected(c.sensor, RejectReason::Range), c.rangeRejected);
        EXPECT_EQ(rig.Rejected(c.sensor, RejectReason::Spike), c.spikeRejected);
        EXPECT_EQ(everyTick, c.valueEveryTick);
        EXPECT_EQ(steady, c.steady);
        EXPECT_TRUE(rig.alarms.events.empty());
        const auto max = rig.host.Session().Stats().Of(c.sensor).max;
        EXPECT_EQ(max.value_or(0), highest) << "the statistics saw no spike";
        EXPECT_LT(highest, 70) << "no value past the board's own";
    }
}

} // namespace
