#include "session/SessionHost.h"
#include "settings/SettingsFile.h"
#include "sim/SimulatedBoard.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr TimeMs kTick = 500;

// A host on the simulated board in virtual time, with what it tells kept.
struct HostRig : SessionReporter {
    explicit HostRig(const Settings& settings, std::function<Settings(Settings)> overrides = {})
        : host(board, bus, settings, *this,
               {.simulated = true, .version = "0.0.0", .overrides = std::move(overrides)}) {
        host.Session().GrantPortAccess();
        host.Session().Start();
    }

    void Alarm(const AlarmEvent& event) override { alarms.push_back(event); }
    void ExportFailed(const std::string& error) override { exportErrors.push_back(error); }
    void SettingsReloaded(const std::string& path) override { reloaded.push_back(path); }
    void SettingsKept(const std::string& path, const std::vector<SettingsError>&) override {
        kept.push_back(path);
    }

    void TickFor(TimeMs duration) {
        for (const TimeMs end = now + duration; now < end; now += kTick) {
            host.Tick(now);
        }
    }

    SimulatedBoard board;
    UnsharedBus bus;
    SessionHost host;
    std::vector<AlarmEvent> alarms;
    std::vector<std::string> exportErrors;
    std::vector<std::string> reloaded;
    std::vector<std::string> kept;
    TimeMs now = 1'000'000;
};

// The settings file's text for a listen address and a textfile folder, with the CPU alarm at
// `cpuHigh` °C and the log in `log` when given.
std::string SettingsText(const std::string& listen, const std::string& textfile, int cpuHigh = 70,
                         const std::string& log = "") {
    const auto quoted = [](const std::string& text) {
        std::string json = "\"";
        for (const char c : text) {
            json += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
        }
        return json + "\"";
    };
    return "{\"alarms\": {\"cpu_temp\": {\"high\": " + std::to_string(cpuHigh) +
           ", \"clear\": " + std::to_string(cpuHigh - 5) +
           "}}, \"log\": {\"enabled\": " + (log.empty() ? "false" : "true") +
           ", \"directory\": " + quoted(log) + "}, \"export\": {\"listen\": " + quoted(listen) +
           ", \"textfile\": " + quoted(textfile) + "}}";
}

// One reload rule for every front-end: the export starts again only for a new listen address or
// textfile folder; anything else applies with the export and its server kept as they are.
TEST(SessionHost, AReloadRestartsTheExportOnlyForANewAddressOrTextfileFolder) {
    const TempFolder folder;
    const std::string first = Utf8(folder.Path() / "first");
    const std::string second = Utf8(folder.Path() / "second");
    const std::string log = Utf8(folder.Path() / "log");
    const struct {
        const char* what;
        std::string text;
        bool restarts;
    } cases[] = {
        {"the same file", SettingsText("127.0.0.1:0", first), false},
        {"a new alarm limit", SettingsText("127.0.0.1:0", first, 40), false},
        {"the log on", SettingsText("127.0.0.1:0", first, 70, log), false},
        {"another textfile folder", SettingsText("127.0.0.1:0", second), true},
        {"no listen address", SettingsText("", first), true},
    };
    for (const auto& c : cases) {
        const fs::path file = folder.Path() / "settings.json";
        WriteWholeFile(file, SettingsText("127.0.0.1:0", first));
        SettingsFile start(Utf8(file));
        ASSERT_TRUE(start.Load().empty());
        HostRig rig(start.Values());
        std::string error;
        ASSERT_TRUE(rig.host.StartExport(error)) << error;
        rig.TickFor(kTick);
        const ExportPublisher* before = rig.host.Export();
        const std::uint16_t port = before->Port();

        WriteWholeFile(file, c.text);
        ASSERT_TRUE(rig.host.Reload(Utf8(file))) << c.what;
        rig.TickFor(kTick);

        EXPECT_EQ(rig.reloaded, std::vector<std::string>{Utf8(file)}) << c.what;
        SettingsFile now(Utf8(file));
        ASSERT_TRUE(now.Load().empty());
        EXPECT_EQ(rig.host.CurrentSettings(), now.Values()) << c.what;
        EXPECT_EQ(rig.host.Export() != before, c.restarts) << c.what;
        if (!c.restarts) {
            EXPECT_EQ(rig.host.Export()->Port(), port) << c.what;
        }
        EXPECT_TRUE(rig.exportErrors.empty()) << c.what;
    }
}

TEST(SessionHost, AFileWithErrorsOrMissingAtAReloadKeepsTheSettingsInForce) {
    const struct {
        const char* what;
        std::optional<std::string> text; // none: the file is gone
    } cases[] = {{"not JSON", "{\"alarms\": "}, {"missing", std::nullopt}};
    for (const auto& c : cases) {
        const TempFolder folder;
        const fs::path file = folder.Path() / "settings.json";
        WriteWholeFile(file, SettingsText("", "", 40, Utf8(folder.Path())));
        SettingsFile start(Utf8(file));
        ASSERT_TRUE(start.Load().empty());
        HostRig rig(start.Values());

        if (c.text) {
            WriteWholeFile(file, *c.text);
        } else {
            fs::remove(file);
        }
        EXPECT_FALSE(rig.host.Reload(Utf8(file))) << c.what;
        EXPECT_EQ(rig.kept, std::vector<std::string>{Utf8(file)}) << c.what;
        EXPECT_TRUE(rig.reloaded.empty()) << c.what;
        EXPECT_EQ(rig.host.CurrentSettings(), start.Values()) << c.what;
        EXPECT_TRUE(rig.host.Log().On()) << c.what;
    }
}

// What a front-end's command line says stays over the file at every reload.
TEST(SessionHost, TheFrontEndsOverridesHoldAtEveryReload) {
    const TempFolder folder;
    const fs::path file = folder.Path() / "settings.json";
    WriteWholeFile(file, SettingsText("", "", 40));
    const auto overrides = [](Settings settings) {
        settings.alarms.cpuTemp.high = 90;
        return settings;
    };
    HostRig rig(overrides(Settings{}), overrides);
    WriteWholeFile(file, SettingsText("", "", 50));
    ASSERT_TRUE(rig.host.Reload(Utf8(file)));
    EXPECT_EQ(rig.host.CurrentSettings().alarms.cpuTemp.high, 90);
    EXPECT_EQ(rig.host.CurrentSettings().alarms.cpuTemp.clear, 45);
}

// The session's events reach the reporter the front-end gave: a CPU limit below the simulated
// board's temperature raises its alarm once it has held for the ticks an alarm asks.
TEST(SessionHost, TheSessionsAlarmsReachTheReporter) {
    Settings settings;
    settings.alarms.cpuTemp = {20, 15};
    HostRig rig(settings);
    rig.TickFor(10 * kTick);
    ASSERT_EQ(rig.alarms.size(), 1u);
    EXPECT_EQ(rig.alarms[0].sensor, Sensor::CpuTemp);
    EXPECT_EQ(rig.alarms[0].change, AlarmEvent::Change::Raised);
}

} // namespace
