#pragma once

#include "hw/BusArbiter.h"
#include "hw/HwMonitor.h"
#include "hw/SmbusHost.h"
#include "monitor/Readings.h"
#include "monitor/SensorPanel.h"
#include "monitor/SensorReadout.h"
#include "readings/Alarms.h"
#include "readings/History.h"
#include "readings/ReadingFilter.h"
#include "readings/SharedHistory.h"
#include "readings/Statistics.h"
#include "readings/ThermalGuard.h"
#include "settings/Settings.h"
#include "voltage/VoltageCommand.h"
#include "voltage/VoltageControl.h"
#include "voltage/VoltageJournal.h"
#include "voltage/VoltageSource.h"

#include <array>
#include <map>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PortIo;

// One monitored board: the hardware path over a port space, the refresh tick with everything fed
// from it (statistics, history, alarms, thermal guard, all after the readings' filter) and the
// voltage commands. A session host
// holds it for every front-end, with the log and the export around it.
// The most journaled settings a session keeps the times of (for the history's marks).
inline constexpr std::size_t kJournalMarks = 512;

class MonitoringSession {
public:
    enum class TickResult { Read, BusBusy };
    enum class ApplyResult { Done, NoPortAccess, BusBusy, RegulatorSilent };

    struct Listeners {
        std::function<void(const AlarmEvent&)> alarm;
        // The thermal guard restored the CPU default, or failed to; after a failure it does not
        // try again until the next CPU setting.
        std::function<void(const GuardEvent&)> guard;
        // A setting was made or tried, as its journal row tells it.
        std::function<void(const JournalRow&)> setting;
        // A journal row could not be written: why, naming the file.
        std::function<void(const std::string&)> journalFailed;
    };

    // Settings made or tried, by rail, source and outcome.
    using SettingCounts = std::map<std::array<std::string, 3>, long long>;

    struct TickCounts {
        long long read = 0;
        long long busBusy = 0;
        std::optional<TimeMs> first; // the first tick, read or skipped
        std::optional<TimeMs> lastRead;
    };

    // `push` runs after each group of readings (the dialog shows the panel then); ticks come
    // every `tickInterval`.
    MonitoringSession(
        PortIo& io, BusArbiter& arbiter, const Settings& settings, SensorReadout::Push push = [] {},
        TimeMs tickInterval = kNominalTickIntervalMs);
    ~MonitoringSession();
    MonitoringSession(const MonitoringSession&) = delete;
    MonitoringSession& operator=(const MonitoringSession&) = delete;

    void SetListeners(Listeners listeners) { m_listeners = std::move(listeners); }

    // Asks for port access once; without it no port is touched.
    bool GrantPortAccess();
    bool HasPortAccess() const { return m_portAccess; }
    // Sets the board's addresses and reads the chipset step back (unknown while another
    // program holds the SMBus).
    void Start();

    // Reads the chipset step back from the regulator, sharing the SMBus.
    void ReadChipsetVoltage();
    // The chipset's nominal voltage; empty while the regulator's step is unknown.
    const std::optional<float>& ChipsetVolts() const { return m_voltage.m_fChipsetVolt; }

    // One refresh tick at `now`; skipped when another program holds the hardware monitor.
    TickResult Tick(TimeMs now);
    // Every setting from now on goes into the voltage journal at `path` (UTF-8), its rows marked
    // `simulated` or not. What the journal already holds of this board (real or simulated) is
    // taken up: a CPU setting above the default in force (see ThermalGuard::CpuSet), the last
    // row and the profile each rail was last set by.
    void UseJournal(std::string path, bool simulated);
    // From now on a setting touches the regulator alone: the journal takes the rail before it
    // from the last tick's readings and leaves the rail after it unread. The window program's
    // voltage menu works so.
    void ReadNothingAroundSettings() { m_readAroundSettings = false; }
    // Makes one voltage setting for `source`, sharing the SMBus: the rail is read back before
    // and after it (the hardware monitor's reading, the regulator's chipset step), and the
    // setting is journaled and told, whatever its outcome.
    ApplyResult Apply(const VoltageCommand& command, TimeMs now, VoltageSource source);
    // One setting per rail (CPU, memory, chipset) as Apply makes it, stopping at the first that
    // is not done.
    ApplyResult ApplyProfile(const VoltageProfile& profile, TimeMs now);
    // Journals and tells a row that is no setting (a start that left its profile out).
    void Journal(const JournalRow& row);
    // New limits and guard settings from now on; statistics and history stay. New alarm limits
    // apply to the alarms as they stand (see Alarms::ApplySettings).
    void ApplySettings(const Settings& settings);

    const Settings& CurrentSettings() const { return m_settings; }
    SensorPanel& Panel() { return m_panel; }
    const SensorPanel& Panel() const { return m_panel; }
    // The last tick's readings; empty before the first.
    const std::optional<Readings>& Latest() const { return m_latest; }
    const Statistics& Stats() const { return m_statistics; }
    void ResetStatistics() { m_statistics.Reset(); }
    const History& ReadingsHistory() const { return m_history->Own(); }
    // Before the first tick: the history kept from an earlier run (see History::Restore).
    void RestoreHistory(const std::vector<HistoryBucket>& buckets, TimeMs latest) {
        m_history->Restore(buckets, latest);
    }
    // The same history for readers on other threads.
    std::shared_ptr<const SharedHistory> SharedReadingsHistory() const { return m_history; }
    const Alarms& AlarmState() const { return m_alarms; }
    // What the readings' filter has not taken, by sensor and reason.
    const ReadingFilter::Counts& Rejected() const { return m_filter.Rejected(); }
    const TickCounts& Counts() const { return m_counts; }
    const ThermalGuard::Counts& GuardActions() const { return m_guard.Actions(); }
    std::optional<TimeMs> LastSettingTime() const { return m_lastSetting; }
    // The last voltage setting made through this session; empty before any.
    const std::optional<VoltageCommand>& LastSettingCommand() const { return m_lastCommand; }
    // The last row journaled, this run or before; empty before any.
    const std::optional<JournalRow>& LastJournalRow() const { return m_lastRow; }
    // The times of the settings journaled as done, this run or before, oldest first; the most
    // recent kJournalMarks of them.
    const std::vector<TimeMs>& JournaledSettingTimes() const { return m_journaledTimes; }
    // The profile that set all three rails last; empty when none did.
    std::string ProfileInForce() const;
    const SettingCounts& SettingsMade() const { return m_settingCounts; }
    // Whether the journal's rows are marked simulated.
    bool JournalSimulated() const { return m_simulated; }
    // What came of the thermal guard's last action; empty before any.
    const std::optional<GuardEvent>& LastGuardEvent() const { return m_guard.LastEvent(); }

private:
    void Feed(const Readings& readings);
    void RestoreCpuDefault(const Readings& readings);
    void Remember(const VoltageCommand& command, TimeMs now);
    ApplyResult Apply(const VoltageCommand& command, TimeMs now, VoltageSource source,
                      const std::string& profile);
    ApplyResult Run(const VoltageCommand& command, JournalRow& row);
    // The rail's voltage: the hardware monitor's reading; for the chipset the regulator's step,
    // read back when `readBack`, else as last known.
    std::optional<double> RailVolts(VoltageCommand::Rail rail, bool readBack);
    void Record(const JournalRow& row);

    PortIo& m_io;
    BusArbiter& m_arbiter;
    Settings m_settings;
    bool m_portAccess = false;
    SmbusHost m_smbus;
    HwMonitor m_monitor;
    VoltageControl m_voltage;
    SensorPanel m_panel;
    SensorReadout m_readout;
    std::optional<Readings> m_latest;
    ReadingFilter m_filter;
    Statistics m_statistics;
    std::shared_ptr<SharedHistory> m_history;
    Alarms m_alarms;
    ThermalGuard m_guard;
    Listeners m_listeners;
    TickCounts m_counts;
    std::optional<TimeMs> m_lastSetting;
    std::optional<VoltageCommand> m_lastCommand;
    std::string m_journalPath;
    bool m_simulated = false;
    bool m_readAroundSettings = true;
    std::optional<JournalRow> m_lastRow;
    std::array<std::string, 3> m_railProfiles; // the profile of each rail's last setting
    std::vector<TimeMs> m_journaledTimes;
    SettingCounts m_settingCounts;
};
