#include "session/MonitoringSession.h"
#include "session/SessionHost.h"
#include "session/SessionSnapshot.h"
#include "support/RecordingPortSpace.h"
#include "support/ScopedTimeZone.h"
#include "support/SmbusTransactions.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace {

constexpr TimeMs kTick = 500;

// The chip's register window and the registers these tests set, from the chip's definition.
constexpr int kIndexPort = 0x295;
constexpr int kDataPort = 0x296;
constexpr int kBankSelect = 0x4E;
constexpr int kBankSelectBase = 0x80;
constexpr int kCpuVoltage = 0x20;    // 16 mV steps
constexpr int kMemoryVoltage = 0x22; // 16 mV steps, 22 mV above the rail
constexpr int kV12Voltage = 0x24;    // 16 mV steps behind a 56k/10k divider
constexpr int kSystemTemperature = 0x27;
constexpr int kCpuFanCount = 0x29;    // divisor 1 with 0x47 and 0x5D reading 0x80
constexpr int kCpuTemperature = 0x50; // in bank 1, like every register from 0x50 to 0x5F
constexpr int kFanCountStopped = 0xFF;
// A tick's register accesses: the bank register read, five bank selections, two temperatures,
// three voltages, two fans (divisors, shifts and count each) and the bank register restored.
// Each is an index write and a data access.
constexpr std::size_t kTickRegisterAccesses = 1 + 5 + 2 + 3 + 2 * 3 + 1;
constexpr std::size_t kTickPortEvents = 2 * kTickRegisterAccesses;

// A recording port space whose chip answers from registers the test sets; registers not set, and
// every other port, read as the recording space does.
class ChipPortSpace : public RecordingPortSpace {
public:
    void Set(int reg, int value, int bank = 0) { m_registers[{BankOf(reg, bank), reg}] = value; }

    int _inp(std::uint16_t port) override {
        if (port == kDataPort) {
            if (const auto found = m_registers.find({BankOf(m_index, m_bank), m_index});
                found != m_registers.end()) {
                trace.push_back(PortIn(port, found->second));
                return found->second;
            }
        }
        return RecordingPortSpace::_inp(port);
    }

    int _outp(std::uint16_t port, int value) override {
        if (port == kIndexPort) {
            m_index = value;
        } else if (port == kDataPort && m_index == kBankSelect) {
            m_bank = value - kBankSelectBase;
        }
        return RecordingPortSpace::_outp(port, value);
    }

private:
    static int BankOf(int reg, int bank) { return (reg & 0xF0) == 0x50 ? bank : 0; }

    std::map<std::pair<int, int>, int> m_registers;
    int m_index = 0;
    int m_bank = 0;
};

// These rigs step the temperatures at will, tens of degrees from one tick to the next: the
// readings' spike check would hold each step back a tick.
Settings StepsAtOnce(Settings settings) {
    for (const Sensor sensor : {Sensor::CpuTemp, Sensor::SystemTemp}) {
        settings.sensors[SensorIndex(sensor)].spikeCheck = false;
    }
    return settings;
}

// A board whose every register and status reads `byte` until set otherwise: 0x80 makes every
// SMBus transaction succeed (done, no error) and reads the CPU at 128 °C; 0x84 makes every
// transaction fail. The session runs in a host, with its log, as every front-end runs it.
struct SessionRig : SessionReporter {
    explicit SessionRig(int byte, Settings settings = {}, BusArbiter* arbiter = nullptr)
        : host(io, arbiter != nullptr ? *arbiter : bus, StepsAtOnce(settings), *this, {}),
          session(host.Session()) {
        io.defaultByte = byte;
        session.GrantPortAccess();
        session.Start();
    }

    void Alarm(const AlarmEvent& e) override { alarmEvents.push_back(e); }
    void Guard(const GuardEvent& e) override { guardEvents.push_back(e); }
    void LogFailed(const std::string& e) override { logErrors.push_back(e); }
    void LogRecovered(long long missed) override { recoveries.push_back(missed); }

    void TickFor(TimeMs duration) {
        for (const TimeMs end = now + duration; now < end; now += kTick) {
            host.Tick(now);
        }
    }

    std::vector<SmbusTransaction> Smbus() const { return DecodeSmbus(io.trace); }

    MonitoringSession::ApplyResult Set(VoltageCommand::Rail rail, const char* value) {
        return session.Apply(*FindVoltageCommand(rail, value), now, VoltageSource::Menu);
    }

    bool IsActive(Sensor sensor, AlarmKind kind) const {
        return std::ranges::count(session.AlarmState().Active(), AlarmId{sensor, kind}) == 1;
    }

    ChipPortSpace io;
    UnsharedBus bus;
    SessionHost host;
    MonitoringSession& session;
    std::vector<AlarmEvent> alarmEvents;
    std::vector<GuardEvent> guardEvents;
    std::vector<std::string> logErrors;
    std::vector<long long> recoveries; // rows missed, told at each recovery
    TimeMs now = 0;
};

// Register bytes: 1.456 V, 2.602 V and 2.794 V, 12.038 V.
constexpr int kCpuAt1456 = 91;
constexpr int kMemoryAt2602 = 164;
constexpr int kMemoryAt2794 = 176;
constexpr int kV12At12038 = 114;
constexpr double kVoltsEps = 1e-9;

// The board at rest: CPU 40 °C at 1.456 V (its default), system 35 °C, memory 2.602 V, +12 V
// 12.038 V, fans running.
void Quiet(ChipPortSpace& io) {
    io.Set(kCpuTemperature, 40, 1);
    io.Set(kSystemTemperature, 35);
    io.Set(kCpuVoltage, kCpuAt1456);
    io.Set(kMemoryVoltage, kMemoryAt2602);
    io.Set(kV12Voltage, kV12At12038);
}

// Ticks at a CPU temperature for a while.
void HeatFor(SessionRig& rig, int cpuTemp, TimeMs duration) {
    rig.io.Set(kCpuTemperature, cpuTemp, 1);
    rig.TickFor(duration);
}

AlarmLimits LimitsOf(const MonitoringSession& session, AlarmId id) {
    for (const AlarmStatus& status : session.AlarmState().Configured()) {
        if (status.id == id) {
            return status.limits;
        }
    }
    return {};
}

Settings GuardOn() {
    Settings settings;
    settings.guard.enabled = true;
    return StepsAtOnce(settings);
}

const VoltageCommand& Command(VoltageCommand::Rail rail, const char* value) {
    return *FindVoltageCommand(rail, value);
}

TEST(MonitoringSession, TickReadsOnlyTheChipsWindowAndFeedsEveryConsumer) {
    SessionRig rig(0x80);
    const std::size_t before = rig.io.trace.size();
    rig.session.Tick(1234);
    ASSERT_EQ(rig.io.trace.size() - before, kTickPortEvents);
    for (std::size_t i = before; i < rig.io.trace.size(); ++i) {
        EXPECT_TRUE(rig.io.trace[i].port == 0x295 || rig.io.trace[i].port == 0x296);
    }
    ASSERT_TRUE(rig.session.Latest());
    EXPECT_EQ(rig.session.Latest()->time, 1234);
    EXPECT_EQ(rig.session.Latest()->cpuTemp, 0x80);
    EXPECT_EQ(rig.session.Stats().Of(Sensor::CpuTemp).max, 128.0);
    EXPECT_EQ(rig.session.ReadingsHistory().Latest(), 1234);
    EXPECT_EQ(rig.session.Counts().read, 1);
}

// The CPU at 128 °C after a raise: three seconds on, the guard sets the default once, with the
// menu's own write, and never again during the same excursion.
TEST(MonitoringSession, ThermalGuardRestoresTheDefaultOnce) {
    SessionRig rig(0x80, GuardOn());
    ASSERT_EQ(rig.session.Apply(Command(VoltageCommand::Rail::Cpu, "1.540"), rig.now,
                                VoltageSource::Menu),
              MonitoringSession::ApplyResult::Done);
    const auto afterSetting = rig.Smbus();
    rig.TickFor(3000);
    EXPECT_EQ(rig.Smbus(), afterSetting) << "not before the hold time";
    rig.TickFor(kTick);
    auto expected = afterSetting;
    expected.push_back(SmbusWrite(0x00, 0x00));
    EXPECT_EQ(rig.Smbus(), expected);
    ASSERT_EQ(rig.guardEvents.size(), 1u);
    EXPECT_EQ(rig.guardEvents[0].outcome, GuardEvent::Outcome::Restored);
    EXPECT_EQ(rig.guardEvents[0].cpuTemp, 128.0);
    rig.TickFor(60000);
    EXPECT_EQ(rig.Smbus(), expected);
    EXPECT_EQ(rig.guardEvents.size(), 1u);
    EXPECT_EQ(rig.session.GuardActions().restored, 1);
    EXPECT_EQ(rig.session.GuardActions().failed, 0);
}

// What the export publishes: the guard's restoring write is the last voltage setting.
TEST(MonitoringSession, SnapshotCarriesTheTicksTheGuardsActionsAndTheLastSetting) {
    SessionRig rig(0x80, GuardOn());
    rig.now = 1000;
    ASSERT_EQ(rig.session.Apply(Command(VoltageCommand::Rail::Cpu, "1.540"), rig.now,
                                VoltageSource::Menu),
              MonitoringSession::ApplyResult::Done);
    rig.TickFor(10000);
    ASSERT_EQ(rig.guardEvents.size(), 1u);

    const PublishedState snapshot = SnapshotOf(rig.session, true, "1.1.0");
    EXPECT_EQ(snapshot.firstTick, 1000);
    EXPECT_EQ(snapshot.lastRead, 1000 + 10000 - kTick);
    EXPECT_EQ(snapshot.ticksRead, 10000 / kTick);
    EXPECT_EQ(snapshot.guardRestored, 1);
    EXPECT_EQ(snapshot.guardFailed, 0);
    EXPECT_EQ(snapshot.lastSetting, rig.guardEvents[0].time);
    EXPECT_NE(snapshot.lastSetting, 1000);
    EXPECT_TRUE(snapshot.simulated);
    EXPECT_EQ(snapshot.version, "1.1.0");
}

TEST(MonitoringSession, ThermalGuardReportsAFailedWriteAndDoesNotRetry) {
    SessionRig rig(0x84, GuardOn());
    rig.io.Script(kStatusPort, {0x80, 0x80, 0x80}); // the setting's three writes succeed
    ASSERT_EQ(rig.session.Apply(Command(VoltageCommand::Rail::Cpu, "1.540"), rig.now,
                                VoltageSource::Menu),
              MonitoringSession::ApplyResult::Done);
    const std::size_t afterSetting = rig.Smbus().size();
    rig.TickFor(60000);
    EXPECT_EQ(rig.Smbus().size(), afterSetting + 1) << "one attempt";
    ASSERT_EQ(rig.guardEvents.size(), 1u);
    EXPECT_EQ(rig.guardEvents[0].outcome, GuardEvent::Outcome::Failed);
    EXPECT_EQ(rig.session.GuardActions().restored, 0);
    EXPECT_EQ(rig.session.GuardActions().failed, 1);
}

// The CPU voltage of the first tick is the board's default: a setting below it is no raise.
TEST(MonitoringSession, ThermalGuardActsOnlyOnASettingAboveTheBoardsDefault) {
    SessionRig rig(0x80, GuardOn());
    Quiet(rig.io);
    rig.TickFor(kTick);
    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.340"), MonitoringSession::ApplyResult::Done);
    const auto afterLowering = rig.Smbus();
    HeatFor(rig, 90, 10000);
    EXPECT_EQ(rig.Smbus(), afterLowering) << "1.340 V is below the board's 1.456 V";

    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.540"), MonitoringSession::ApplyResult::Done);
    auto expected = rig.Smbus();
    HeatFor(rig, 90, 3000 + kTick);
    expected.push_back(SmbusWrite(0x00, 0x00));
    EXPECT_EQ(rig.Smbus(), expected);
}

// After a restore the voltage is the default again: a later excursion finds nothing to do.
TEST(MonitoringSession, ThermalGuardRemembersItsRestore) {
    SessionRig rig(0x80, GuardOn());
    Quiet(rig.io);
    rig.TickFor(kTick);
    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.540"), MonitoringSession::ApplyResult::Done);
    const TimeMs heated = rig.now;
    HeatFor(rig, 90, 3000 + kTick);
    ASSERT_EQ(rig.guardEvents.size(), 1u);
    EXPECT_EQ(rig.session.LastSettingTime(), heated + 3000);
    const auto afterRestore = rig.Smbus();

    HeatFor(rig, 40, kTick);
    HeatFor(rig, 90, 10000);
    EXPECT_EQ(rig.Smbus(), afterRestore);
    EXPECT_EQ(rig.guardEvents.size(), 1u);
}

// Another program holds the SMBus when the guard acts: it writes nothing and says it failed.
TEST(MonitoringSession, ThermalGuardWritesOnlyWhileHoldingTheSmbus) {
    struct HeldSmbus : BusArbiter {
        bool Acquire(Bus bus) override { return bus != Bus::Smbus || !held; }
        void Release(Bus) override {}
        bool held = false;
    } arbiter;
    SessionRig rig(0x80, GuardOn(), &arbiter);
    Quiet(rig.io);
    rig.TickFor(kTick);
    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.540"), MonitoringSession::ApplyResult::Done);
    const auto afterRaise = rig.Smbus();
    arbiter.held = true;
    HeatFor(rig, 90, 10000);
    EXPECT_EQ(rig.Smbus(), afterRaise);
    ASSERT_EQ(rig.guardEvents.size(), 1u);
    EXPECT_EQ(rig.guardEvents[0].outcome, GuardEvent::Outcome::Failed);
}

// With the SMBus failing, excursions of 3.5 s at 86 °C and 0.5 s at 84 °C for a minute: one
// attempt, told once, until the user sets a CPU voltage again.
TEST(MonitoringSession, ThermalGuardTriesAFailedRestoreOnceUntilTheNextSetting) {
    SessionRig rig(0x84, GuardOn());
    Quiet(rig.io);
    rig.TickFor(kTick);
    rig.io.Script(kStatusPort, {kDone, kDone, kDone}); // the setting's three writes succeed
    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.540"), MonitoringSession::ApplyResult::Done);
    const std::size_t afterSetting = rig.Smbus().size();
    const auto excursions = [&rig](TimeMs duration) {
        for (const TimeMs end = rig.now + duration; rig.now < end;) {
            HeatFor(rig, 86, 3500);
            HeatFor(rig, 84, 500);
        }
    };
    excursions(60000);
    EXPECT_EQ(rig.Smbus().size(), afterSetting + 1) << "one attempt";
    ASSERT_EQ(rig.guardEvents.size(), 1u);
    EXPECT_EQ(rig.guardEvents[0].outcome, GuardEvent::Outcome::Failed);

    rig.io.Script(kStatusPort, {kDone, kDone, kDone});
    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.540"), MonitoringSession::ApplyResult::Done);
    const std::size_t afterSecondSetting = rig.Smbus().size();
    excursions(60000);
    EXPECT_EQ(rig.Smbus().size(), afterSecondSetting + 1);
    EXPECT_EQ(rig.guardEvents.size(), 2u);
}

TEST(MonitoringSession, ThermalGuardLeavesTheDefaultVoltageAlone) {
    SessionRig rig(0x80, GuardOn());
    rig.TickFor(10000);
    EXPECT_TRUE(rig.guardEvents.empty());
}

// Without a chip every register reads 0xFF (255 °C, fans "stopped"): nothing of it is a
// reading, so no alarm is raised, the statistics stay empty and the log's rows have their time
// and empty cells.
TEST(MonitoringSession, TicksWithoutAChipRaiseNothingAndLogEmptyCells) {
    const TempFolder folder;
    Settings settings;
    settings.log = {true, Utf8(folder.Path()), 1};
    SessionRig rig(0xFF, settings);
    std::vector<AlarmEvent> alarms;
    MonitoringSession::Listeners listeners;
    listeners.alarm = [&](const AlarmEvent& e) { alarms.push_back(e); };
    rig.session.SetListeners(std::move(listeners));
    rig.TickFor(10 * kTick);

    EXPECT_TRUE(rig.session.Latest()->chipMissing);
    EXPECT_EQ(alarms.size(), 0u);
    EXPECT_EQ(rig.session.AlarmState().Active().size(), 0u);
    EXPECT_EQ(rig.session.Stats().Of(Sensor::CpuTemp).max, std::nullopt);
    std::vector<std::string> rows;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        std::ifstream log(entry.path(), std::ios::binary);
        for (std::string line; std::getline(log, line);) {
            rows.push_back(line);
        }
    }
    ASSERT_EQ(rows.size(), 2u + 5u) << "two header rows and a row a second from 0 s to 4 s";
    const std::string& row = rows.back();
    EXPECT_EQ(row.substr(row.find(',')), ",,,,,,,,\r");
}

// A file where the log's folder should be: every row due (one a second) fails until it goes.
TEST(MonitoringSession, AFailingLogIsToldOnceCountedAndToldAgainOnceWhenItRecovers) {
    const TempFolder folder;
    const auto file = folder.Path() / "log-is-a-file";
    WriteWholeFile(file, "x");
    Settings settings;
    settings.log = {true, Utf8(file), 1};
    SessionRig rig(0x80, settings);
    ASSERT_TRUE(rig.host.Log().On());
    rig.TickFor(5000);
    EXPECT_EQ(rig.logErrors.size(), 1u);
    EXPECT_TRUE(rig.host.Log().Failing());
    EXPECT_EQ(rig.host.Log().RowsMissed(), 5);
    EXPECT_EQ(rig.session.Counts().read, 10);
    EXPECT_TRUE(rig.recoveries.empty());

    std::filesystem::remove(file);
    rig.TickFor(3000);
    EXPECT_FALSE(rig.host.Log().Failing());
    EXPECT_EQ(rig.recoveries, std::vector<long long>{5});
    EXPECT_EQ(rig.logErrors.size(), 1u);
    EXPECT_EQ(rig.host.Log().RowsMissed(), 5);
}

// The session's log keeps its days from the settings: the old file goes at the first tick, the
// next one when the day changes.
TEST(MonitoringSession, TheLogDeletesItsOldDailyFilesAtStartAndAtEachNewDay) {
    constexpr TimeMs kNoonMarch1st2028 = 1835524800000; // 2028-03-01T12:00:00Z
    constexpr TimeMs kDay = 24 * 3600 * 1000;
    const ScopedTimeZone utc("UTC0");
    const TempFolder folder;
    const auto& directory = folder.Path();
    for (const char* day : {"2028-02-27", "2028-02-29"}) {
        std::ofstream(directory / (std::string("sorvane-") + day + ".csv")) << "x\r\n";
    }
    Settings settings;
    settings.log.enabled = true;
    settings.log.directory = Utf8(directory);
    settings.log.intervalSeconds = 3600;
    settings.log.keepDays = 2;
    SessionRig rig(0x80, settings);
    rig.now = kNoonMarch1st2028;
    rig.TickFor(kTick);
    EXPECT_FALSE(std::filesystem::exists(directory / "sorvane-2028-02-27.csv"));
    EXPECT_TRUE(std::filesystem::exists(directory / "sorvane-2028-02-29.csv"));
    rig.TickFor(kDay);
    EXPECT_FALSE(std::filesystem::exists(directory / "sorvane-2028-02-29.csv"));
    EXPECT_TRUE(std::filesystem::exists(directory / "sorvane-2028-03-01.csv"));
    EXPECT_TRUE(std::filesystem::exists(directory / "sorvane-2028-03-02.csv"));
    EXPECT_TRUE(rig.logErrors.empty());
}

// System at 60 °C, the CPU fan stopped after running and memory drifted from 2.602 V to 2.794 V:
// three alarms raised under the defaults.
TEST(MonitoringSession, NewLimitsApplyToTheAlarmsAsTheyStand) {
    SessionRig rig(0x80);
    Quiet(rig.io);
    rig.TickFor(2 * kTick);
    rig.io.Set(kSystemTemperature, 60);
    rig.io.Set(kCpuFanCount, kFanCountStopped);
    rig.io.Set(kMemoryVoltage, kMemoryAt2794);
    rig.TickFor(2 * kTick);
    const AlarmId systemHigh{Sensor::SystemTemp, AlarmKind::High};
    const AlarmId fanStopped{Sensor::CpuFan, AlarmKind::Stopped};
    const AlarmId memoryDeviation{Sensor::MemoryVolts, AlarmKind::Deviation};
    ASSERT_EQ(rig.session.AlarmState().Active(),
              (std::vector<AlarmId>{systemHigh, memoryDeviation, fanStopped}));
    rig.alarmEvents.clear();
    const TimeMs lastTick = rig.now - kTick;

    // Every condition still holds: 60 °C above a 57 °C clear, 0 RPM below 300, 0.192 V off.
    Settings still;
    still.alarms.systemTemp = {58, 57};
    still.alarms.fanMinRpm = 300;
    still.alarms.memoryVoltsTolerance = 0.15;
    rig.session.ApplySettings(still);
    EXPECT_TRUE(rig.alarmEvents.empty());
    EXPECT_EQ(rig.session.AlarmState().Active(),
              (std::vector<AlarmId>{systemHigh, memoryDeviation, fanStopped}));
    const AlarmLimits band = LimitsOf(rig.session, memoryDeviation);
    ASSERT_TRUE(band.below && band.above);
    EXPECT_NEAR(*band.below, 2.602 - 0.15, kVoltsEps) << "the reference carries over";
    EXPECT_NEAR(*band.above, 2.602 + 0.15, kVoltsEps);

    // 60 °C is at or below a 65 °C clear and 0.192 V within 0.3 V: both clear now.
    Settings wider = still;
    wider.alarms.systemTemp = {70, 65};
    wider.alarms.memoryVoltsTolerance = 0.3;
    rig.session.ApplySettings(wider);
    ASSERT_EQ(rig.alarmEvents.size(), 2u);
    const struct {
        AlarmId id;
        double value;
        double limit;
    } cleared[] = {{systemHigh, 60, 65}, {memoryDeviation, 2.794, 2.602 + 0.3}};
    for (std::size_t i = 0; i < std::size(cleared); ++i) {
        const AlarmEvent& event = rig.alarmEvents[i];
        EXPECT_EQ(event.change, AlarmEvent::Change::Cleared) << i;
        EXPECT_EQ((AlarmId{event.sensor, event.kind}), cleared[i].id) << i;
        EXPECT_NEAR(event.value, cleared[i].value, kVoltsEps) << i;
        EXPECT_NEAR(event.limit, cleared[i].limit, kVoltsEps) << i;
        EXPECT_EQ(event.time, lastTick) << i;
    }
    EXPECT_EQ(rig.session.AlarmState().Active(), std::vector<AlarmId>{fanStopped});

    // The fan, seen running before the change, clears when it runs again.
    rig.alarmEvents.clear();
    rig.io.Set(kCpuFanCount, 0x80);
    rig.TickFor(kTick);
    ASSERT_EQ(rig.alarmEvents.size(), 1u);
    EXPECT_EQ(rig.alarmEvents[0].change, AlarmEvent::Change::Cleared);
    EXPECT_EQ(rig.alarmEvents[0].sensor, Sensor::CpuFan);
}

TEST(MonitoringSession, ApplySettingsChangesTheGuardAndTheLogAndKeepsTheReadings) {
    const TempFolder folder;
    SessionRig rig(0x80);
    Quiet(rig.io);
    rig.TickFor(2 * kTick);
    ASSERT_FALSE(rig.host.Log().On());

    Settings settings = GuardOn();
    settings.log = {true, Utf8(folder.Path()), 1};
    rig.host.ApplySettings(settings);
    EXPECT_EQ(rig.session.CurrentSettings(), settings);
    EXPECT_TRUE(rig.host.Log().On());
    EXPECT_EQ(rig.session.Counts().read, 2);
    EXPECT_EQ(rig.session.Stats().Of(Sensor::CpuTemp).min, 40.0);

    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.540"), MonitoringSession::ApplyResult::Done);
    const std::size_t afterRaise = rig.Smbus().size();
    HeatFor(rig, 90, 3000 + kTick);
    EXPECT_EQ(rig.Smbus().size(), afterRaise + 1) << "the guard now on acts";
    EXPECT_FALSE(std::filesystem::is_empty(folder.Path())) << "the log now on writes";
}

// A CPU setting makes the next reading the CPU deviation alarm's reference.
TEST(MonitoringSession, ACpuSettingMovesTheDeviationReference) {
    SessionRig rig(0x80);
    Quiet(rig.io);
    rig.TickFor(kTick);
    const AlarmId cpuDeviation{Sensor::CpuVolts, AlarmKind::Deviation};
    ASSERT_TRUE(LimitsOf(rig.session, cpuDeviation).above);
    EXPECT_NEAR(*LimitsOf(rig.session, cpuDeviation).above, 1.456 + 0.10, kVoltsEps);

    ASSERT_EQ(rig.Set(VoltageCommand::Rail::Cpu, "1.540"), MonitoringSession::ApplyResult::Done);
    EXPECT_EQ(LimitsOf(rig.session, cpuDeviation), AlarmLimits{}) << "awaiting the next reading";
    rig.io.Set(kCpuVoltage, 96); // 1.536 V
    rig.TickFor(kTick);
    ASSERT_TRUE(LimitsOf(rig.session, cpuDeviation).below);
    EXPECT_NEAR(*LimitsOf(rig.session, cpuDeviation).below, 1.536 - 0.10, kVoltsEps);
}

// Another program holds the hardware monitor's bus while `held` is true.
struct HeldBus : BusArbiter {
    bool Acquire(Bus bus) override { return bus != Bus::HardwareMonitor || !held; }
    void Release(Bus) override {}
    bool held = true;
};

TEST(MonitoringSession, CountsKeepTheFirstTickWhileTheBusIsHeldAndThenTheLastRead) {
    RecordingPortSpace io;
    io.defaultByte = 0x80;
    HeldBus bus;
    MonitoringSession session(io, bus, Settings{});
    session.GrantPortAccess();
    EXPECT_EQ(session.Tick(1000), MonitoringSession::TickResult::BusBusy);
    EXPECT_EQ(session.Tick(1500), MonitoringSession::TickResult::BusBusy);
    EXPECT_EQ(session.Counts().first, 1000);
    EXPECT_EQ(session.Counts().lastRead, std::nullopt);
    EXPECT_EQ(session.Counts().busBusy, 2);

    bus.held = false;
    EXPECT_EQ(session.Tick(2000), MonitoringSession::TickResult::Read);
    EXPECT_EQ(session.Counts().first, 1000);
    EXPECT_EQ(session.Counts().lastRead, 2000);
    EXPECT_EQ(session.Counts().read, 1);
}

TEST(MonitoringSession, ApplyTellsWhyASettingWasNotMade) {
    using Result = MonitoringSession::ApplyResult;
    SessionRig failing(0x84);
    EXPECT_EQ(failing.session.Apply(Command(VoltageCommand::Rail::Memory, "+0.03"), 0,
                                    VoltageSource::Menu),
              Result::RegulatorSilent);

    RecordingPortSpace io;
    io.grantAccess = false;
    UnsharedBus bus;
    MonitoringSession refused(io, bus, Settings{});
    EXPECT_FALSE(refused.GrantPortAccess());
    EXPECT_EQ(refused.Apply(Command(VoltageCommand::Rail::Cpu, "default"), 0, VoltageSource::Menu),
              Result::NoPortAccess);
    EXPECT_TRUE(io.trace.empty());
}

} // namespace
