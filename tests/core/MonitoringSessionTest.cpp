#include "session/MonitoringSession.h"
#include "session/SessionSnapshot.h"
#include "support/RecordingPortSpace.h"
#include "support/ScopedTimeZone.h"
#include "support/SmbusTransactions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr TimeMs kTick = 500;

// A board whose every register and status reads `byte`: 0x80 makes every SMBus transaction
// succeed (done, no error) and reads the CPU at 128 °C; 0x84 makes every transaction fail.
struct SessionRig {
    explicit SessionRig(int byte, Settings settings = {}) : session(io, bus, settings) {
        io.defaultByte = byte;
        session.SetListeners(
            {.alarm = {},
             .guard = [this](const GuardEvent& e) { guardEvents.push_back(e); },
             .logFailed = [this](const std::string& e) { logErrors.push_back(e); },
             .logDeleteFailed = {},
             .logRecovered = [this](long long missed) { recoveries.push_back(missed); },
             .ticked = {}});
        session.GrantPortAccess();
        session.Start();
    }

    void TickFor(TimeMs duration) {
        for (const TimeMs end = now + duration; now < end; now += kTick) {
            session.Tick(now);
        }
    }

    std::vector<SmbusTransaction> Smbus() const { return DecodeSmbus(io.trace); }

    RecordingPortSpace io;
    UnsharedBus bus;
    MonitoringSession session;
    std::vector<GuardEvent> guardEvents;
    std::vector<std::string> logErrors;
    std::vector<long long> recoveries; // rows missed, told at each recovery
    TimeMs now = 0;
};

Settings GuardOn() {
    Settings settings;
    settings.guard.enabled = true;
    return settings;
}

const VoltageCommand& Command(VoltageCommand::Rail rail, const char* value) {
    return *FindVoltageCommand(rail, value);
}

TEST(MonitoringSession, TickReadsOnlyTheChipsWindowAndFeedsEveryConsumer) {
    SessionRig rig(0x80);
    const std::size_t before = rig.io.trace.size();
    rig.session.Tick(1234);
    ASSERT_EQ(rig.io.trace.size() - before, 36u);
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
    ASSERT_EQ(rig.session.Apply(Command(VoltageCommand::Rail::Cpu, "1.540"), rig.now),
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
    ASSERT_EQ(rig.session.Apply(Command(VoltageCommand::Rail::Cpu, "1.540"), rig.now),
              MonitoringSession::ApplyResult::Done);
    rig.TickFor(10000);
    ASSERT_EQ(rig.guardEvents.size(), 1u);

    const MetricsSnapshot snapshot = SnapshotOf(rig.session, true, "1.1.0");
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
    ASSERT_EQ(rig.session.Apply(Command(VoltageCommand::Rail::Cpu, "1.540"), rig.now),
              MonitoringSession::ApplyResult::Done);
    const std::size_t afterSetting = rig.Smbus().size();
    rig.TickFor(60000);
    EXPECT_EQ(rig.Smbus().size(), afterSetting + 1) << "one attempt";
    ASSERT_EQ(rig.guardEvents.size(), 1u);
    EXPECT_EQ(rig.guardEvents[0].outcome, GuardEvent::Outcome::Failed);
    EXPECT_EQ(rig.session.GuardActions().restored, 0);
    EXPECT_EQ(rig.session.GuardActions().failed, 1);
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
    const auto folder = std::filesystem::temp_directory_path() / "sorvane-session-no-chip";
    std::filesystem::remove_all(folder);
    Settings settings;
    settings.log = {true, folder.string(), 1};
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
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream log(entry.path(), std::ios::binary);
        for (std::string line; std::getline(log, line);) {
            rows.push_back(line);
        }
    }
    ASSERT_EQ(rows.size(), 2u + 5u) << "two header rows and a row a second from 0 s to 4 s";
    const std::string& row = rows.back();
    EXPECT_EQ(row.substr(row.find(',')), ",,,,,,,,\r");
    std::filesystem::remove_all(folder);
}

// A file where the log's folder should be: every row due (one a second) fails until it goes.
TEST(MonitoringSession, AFailingLogIsToldOnceCountedAndToldAgainOnceWhenItRecovers) {
    const auto file = std::filesystem::temp_directory_path() / "sorvane-session-log-is-a-file";
    std::ofstream(file) << "x";
    Settings settings;
    settings.log = {true, file.string(), 1};
    SessionRig rig(0x80, settings);
    ASSERT_TRUE(rig.session.Logging());
    rig.TickFor(5000);
    EXPECT_EQ(rig.logErrors.size(), 1u);
    EXPECT_TRUE(rig.session.LogFailing());
    EXPECT_EQ(rig.session.Counts().logRowsMissed, 5);
    EXPECT_EQ(rig.session.Counts().read, 10);
    EXPECT_TRUE(rig.recoveries.empty());

    std::filesystem::remove(file);
    rig.TickFor(3000);
    EXPECT_FALSE(rig.session.LogFailing());
    EXPECT_EQ(rig.recoveries, std::vector<long long>{5});
    EXPECT_EQ(rig.logErrors.size(), 1u);
    EXPECT_EQ(rig.session.Counts().logRowsMissed, 5);
    std::filesystem::remove_all(file);
}

// The session's log keeps its days from the settings: the old file goes at the first tick, the
// next one when the day changes.
TEST(MonitoringSession, TheLogDeletesItsOldDailyFilesAtStartAndAtEachNewDay) {
    constexpr TimeMs kNoonMarch1st2028 = 1835524800000; // 2028-03-01T12:00:00Z
    constexpr TimeMs kDay = 24 * 3600 * 1000;
    const ScopedTimeZone utc("UTC0");
    const auto directory = std::filesystem::temp_directory_path() /
                           ("sorvane-session-retention-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(directory);
    for (const char* day : {"2028-02-27", "2028-02-29"}) {
        std::ofstream(directory / (std::string("sorvane-") + day + ".csv")) << "x\r\n";
    }
    Settings settings;
    settings.log.enabled = true;
    settings.log.directory = directory.string();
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
    std::filesystem::remove_all(directory);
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
    EXPECT_EQ(failing.session.Apply(Command(VoltageCommand::Rail::Memory, "+0.03"), 0),
              Result::RegulatorSilent);

    RecordingPortSpace io;
    io.grantAccess = false;
    UnsharedBus bus;
    MonitoringSession refused(io, bus, Settings{});
    EXPECT_FALSE(refused.GrantPortAccess());
    EXPECT_EQ(refused.Apply(Command(VoltageCommand::Rail::Cpu, "default"), 0),
              Result::NoPortAccess);
    EXPECT_TRUE(io.trace.empty());
}

} // namespace
