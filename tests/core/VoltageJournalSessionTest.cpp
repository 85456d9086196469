// The voltage journal, profiles and apply-at-start, each through a session host on the
// simulated board as the front-ends run it.
#include "res/resource.h"
#include "session/SessionHost.h"
#include "session/StartProfile.h"
#include "settings/SettingsFile.h"
#include "sim/SimulatedBoard.h"
#include "support/RecordingPortSpace.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"
#include "voltage/VoltageJournal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace {

constexpr TimeMs kTick = 500;
constexpr TimeMs kStart = 1'700'000'000'000;
constexpr double kVoltsEps = 0.0005; // the journal keeps three decimals

// The simulated board, every port access recorded.
class TracedBoard : public PortIo {
public:
    bool InitializeWinIo() override { return board.InitializeWinIo(); }
    int _inp(std::uint16_t port) override {
        const int value = board._inp(port);
        trace.push_back(PortIn(port, value));
        return value;
    }
    int _outp(std::uint16_t port, int value) override {
        trace.push_back(PortOut(port, value));
        return board._outp(port, value);
    }
    void Sleep(unsigned milliseconds) override { board.Sleep(milliseconds); }

    SimulatedBoard board{7, SimulatedBoard::Clock::Virtual};
    std::vector<PortEvent> trace;
};

// One run of a front-end: a host on its own simulated board with the settings file at `path`.
struct FrontEndRun : SessionReporter {
    FrontEndRun(const std::string& path, const Settings& settings)
        : host(io, bus, settings, *this,
               {.simulated = true,
                .version = {},
                .tickInterval = kTick,
                .push = [] {},
                .overrides = {}}) {
        host.Session().GrantPortAccess();
        host.Session().Start();
        host.UseSettingsFile(path);
    }

    void Guard(const GuardEvent& e) override { guardEvents.push_back(e); }
    void VoltageSet(const JournalRow& row) override { told.push_back(row); }
    void StartProfileTold(const StartProfileEvent& e) override { startEvents.push_back(e.kind); }

    void TickFor(TimeMs duration) {
        for (const TimeMs end = now + duration; now < end; now += kTick) {
            host.Tick(now);
        }
    }

    TracedBoard io;
    UnsharedBus bus;
    SessionHost host;
    std::vector<GuardEvent> guardEvents;
    std::vector<JournalRow> told;
    std::vector<StartProfileEvent::Kind> startEvents;
    TimeMs now = kStart;
};

const VoltageProfile kFast{"fast", "1.465", "+0.06", "+0.03"};

Settings WithProfiles() {
    Settings settings;
    settings.profiles = {kFast, {"quiet", "default", "default", "default"}};
    return settings;
}

class VoltageJournalTest : public testing::Test {
protected:
    std::vector<JournalRow> Journal() const {
        return ReadVoltageJournal(Utf8(folder.Path() / "voltage-journal.csv"));
    }
    std::string SettingsPath() const { return Utf8(folder.Path() / "settings.json"); }

    TempFolder folder;
};

// Each source writes one row with the rail as read back before and after: the hardware monitor
// for the CPU (1.456 V at rest; VID 1.465 V reads 1.472 V in 16 mV steps) and memory, the
// regulator's step for the chipset (+0.03 is step code 1: 1.267 V).
TEST_F(VoltageJournalTest, EachSourceWritesOneRowWithTheReadBackValue) {
    Settings settings = WithProfiles();
    settings.guard = {true, 1, 0}; // any temperature is critical at once
    FrontEndRun run(SettingsPath(), settings);
    run.TickFor(kTick);
    auto& session = run.host.Session();
    ASSERT_EQ(session.Apply(*FindVoltageCommand(VoltageCommand::Rail::Cpu, "1.465"), run.now,
                            VoltageSource::Menu),
              MonitoringSession::ApplyResult::Done);
    ASSERT_EQ(session.Apply(*FindVoltageCommand(VoltageCommand::Rail::Chipset, "+0.03"), run.now,
                            VoltageSource::Ctl),
              MonitoringSession::ApplyResult::Done);
    run.TickFor(kTick); // the guard sets the CPU default
    ASSERT_EQ(run.guardEvents.size(), 1u);
    ASSERT_EQ(session.ApplyProfile(kFast, run.now), MonitoringSession::ApplyResult::Done);

    const std::vector<JournalRow> rows = Journal();
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(run.told.size(), rows.size()) << "every row is also told";
    struct Expected {
        const char* source;
        const char* profile;
        const char* rail;
        const char* value;
        double after;
    };
    const Expected expected[] = {
        {"menu", "", "cpu", "1.465", 1.472},
        {"sorvanectl", "", "chipset", "+0.03", 1.267},
        {"guard", "", "cpu", "default", 1.456},
        {"profile", "fast", "cpu", "1.465", 1.472},
        {"profile", "fast", "memory", "+0.06", 2.660},
        {"profile", "fast", "chipset", "+0.03", 1.267},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].source, expected[i].source);
        EXPECT_EQ(run.told[i].source, expected[i].source);
        EXPECT_EQ(rows[i].profile, expected[i].profile);
        EXPECT_EQ(rows[i].rail, expected[i].rail);
        EXPECT_EQ(rows[i].value, expected[i].value);
        EXPECT_EQ(rows[i].outcome, "done");
        EXPECT_TRUE(rows[i].simulated);
        ASSERT_TRUE(rows[i].before && rows[i].after);
        EXPECT_NEAR(*rows[i].after, expected[i].after, 0.02);
    }
    EXPECT_NEAR(*rows[0].before, 1.456, kVoltsEps);
    EXPECT_NEAR(*rows[2].before, *rows[0].after, kVoltsEps) << "the guard found the raise";
    EXPECT_EQ(session.ProfileInForce(), "fast");
}

// The profile's port traffic is the menu's, command for command, in the order CPU, memory,
// chipset; two boards of the same seed start alike.
TEST_F(VoltageJournalTest, AProfileAppliesExactlyTheMenuCommandsPortTraffic) {
    const Settings settings = WithProfiles();
    FrontEndRun byProfile(SettingsPath(), settings);
    FrontEndRun byMenu(Utf8(folder.Path() / "menu" / "settings.json"), settings);
    byProfile.io.trace.clear();
    byMenu.io.trace.clear();
    ASSERT_EQ(byProfile.host.Session().ApplyProfile(kFast, byProfile.now),
              MonitoringSession::ApplyResult::Done);
    for (const unsigned id : {ID_CPU_1465, ID_MEM_PLUS60, ID_CHIPSET_PLUS30}) {
        ASSERT_EQ(
            byMenu.host.Session().Apply(*FindVoltageCommand(id), byMenu.now, VoltageSource::Menu),
            MonitoringSession::ApplyResult::Done);
    }
    ASSERT_FALSE(byMenu.io.trace.empty());
    EXPECT_EQ(byProfile.io.trace, byMenu.io.trace);
}

// A raise journaled by an earlier run is in force for the next run's guard: without the journal
// the guard would take the raised 1.472 V for the board's default and never act.
TEST_F(VoltageJournalTest, TheGuardKnowsARaiseFromTheJournalAcrossARestart) {
    Settings settings;
    {
        FrontEndRun first(SettingsPath(), settings);
        ASSERT_EQ(
            first.host.Session().Apply(*FindVoltageCommand(VoltageCommand::Rail::Cpu, "1.540"),
                                       first.now, VoltageSource::Ctl),
            MonitoringSession::ApplyResult::Done);
    }
    settings.guard = {true, 1, 0};
    FrontEndRun second(SettingsPath(), settings);
    second.TickFor(2 * kTick);
    ASSERT_EQ(second.guardEvents.size(), 1u);
    EXPECT_EQ(second.guardEvents[0].outcome, GuardEvent::Outcome::Restored);
    const std::vector<JournalRow> rows = Journal();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].source, "guard");
    EXPECT_EQ(rows[1].value, "default");
}

// Apply-at-start: applied; a crash (the marker left); the next start leaves it out and says
// so; the second such start turns apply-at-start off in the settings file, keeping its other
// keys; a start after that applies nothing.
TEST_F(VoltageJournalTest, ApplyAtStartSkipsAfterACrashAndTurnsItselfOffAfterTwoSkips) {
    WriteWholeFile(folder.Path() / "settings.json", R"({
  "guard": { "enabled": false },
  "profiles": { "fast": { "cpu": "1.465", "memory": "+0.06", "chipset": "+0.03" } },
  "apply_at_start": { "enabled": true, "profile": "fast", "run_seconds": 300 }
})");
    const auto start = [this] {
        SettingsFile file(SettingsPath());
        EXPECT_TRUE(file.Load().empty());
        auto run = std::make_unique<FrontEndRun>(SettingsPath(), file.Values());
        run->host.ApplyStartProfile(run->now);
        run->TickFor(60'000); // a minute, then the crash
        return run;
    };
    using Kind = StartProfileEvent::Kind;
    EXPECT_EQ(start()->startEvents, std::vector<Kind>{Kind::Applied});
    EXPECT_EQ(Journal().size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(PathOf(StartProfile::MarkerPath(SettingsPath()))));

    EXPECT_EQ(start()->startEvents, std::vector<Kind>{Kind::Skipped});
    EXPECT_EQ(start()->startEvents, std::vector<Kind>{Kind::TurnedOff});
    const std::vector<JournalRow> rows = Journal();
    ASSERT_EQ(rows.size(), 5u) << "the skips are journaled, nothing is set";
    EXPECT_EQ(rows[3].source, "start");
    EXPECT_EQ(rows[3].outcome, "skipped");
    EXPECT_EQ(rows[4].outcome, "skipped-apply-at-start-off");

    const auto saved = nlohmann::json::parse(ReadWholeFile(folder.Path() / "settings.json"));
    EXPECT_EQ(saved["apply_at_start"]["enabled"], false);
    EXPECT_EQ(saved["apply_at_start"]["profile"], "fast");
    EXPECT_EQ(saved["guard"]["enabled"], false);
    EXPECT_EQ(saved["profiles"]["fast"]["cpu"], "1.465");
    EXPECT_TRUE(start()->startEvents.empty());
    EXPECT_EQ(Journal().size(), 5u);
}

// A run that lasts the configured time clears the marker: the next start applies again.
TEST_F(VoltageJournalTest, ARunPastTheTimeClearsTheMarker) {
    Settings settings = WithProfiles();
    settings.startProfile = {true, "fast", 120};
    using Kind = StartProfileEvent::Kind;
    const std::string marker = StartProfile::MarkerPath(SettingsPath());
    {
        FrontEndRun run(SettingsPath(), settings);
        run.host.ApplyStartProfile(run.now);
        run.TickFor(120'000);
        EXPECT_TRUE(std::filesystem::exists(PathOf(marker))) << "not before the time";
        run.TickFor(kTick);
        EXPECT_FALSE(std::filesystem::exists(PathOf(marker)));
        EXPECT_EQ(run.startEvents, (std::vector<Kind>{Kind::Applied, Kind::Cleared}));
    }
    FrontEndRun next(SettingsPath(), settings);
    next.host.ApplyStartProfile(next.now);
    EXPECT_EQ(next.startEvents, std::vector<Kind>{Kind::Applied});
}

} // namespace

// The history's marks: the times of the settings made, those an earlier run journaled first;
// a setting that was not made, a start's row and a simulated row on the real board are none.
TEST_F(VoltageJournalTest, TheJournaledSettingTimesSpanRuns) {
    WriteWholeFile(folder.Path() / "voltage-journal.csv",
                   "unix_ms,time,source,profile,rail,value,before_volts,after_volts,outcome,board\n"
                   "1000,,menu,,cpu,1.340,,,done,simulated\n"
                   "2000,,menu,,cpu,1.365,,,bus-busy,simulated\n"
                   "3000,,start,fast,,,,,skipped,simulated\n"
                   "4000,,menu,,cpu,1.390,,,done,real\n");
    FrontEndRun run(SettingsPath(), Settings{});
    auto& session = run.host.Session();
    ASSERT_EQ(session.Apply(*FindVoltageCommand(ID_MEM_PLUS30), run.now, VoltageSource::Menu),
              MonitoringSession::ApplyResult::Done);
    EXPECT_EQ(session.JournaledSettingTimes(), (std::vector<TimeMs>{1000, run.now}));
}
