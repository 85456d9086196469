#pragma once

#include "hw/BusArbiter.h"
#include "hw/HwMonitor.h"
#include "hw/SmbusHost.h"
#include "monitor/Readings.h"
#include "monitor/SensorPanel.h"
#include "monitor/SensorReadout.h"
#include "readings/Alarms.h"
#include "readings/History.h"
#include "readings/SharedHistory.h"
#include "readings/Statistics.h"
#include "readings/ThermalGuard.h"
#include "settings/Settings.h"
#include "voltage/VoltageCommand.h"
#include "voltage/VoltageControl.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class PortIo;

// One monitored board: the hardware path over a port space, the refresh tick with everything fed
// from it (statistics, history, alarms, thermal guard) and the voltage commands. A session host
// holds it for every front-end, with the log and the export around it.
class MonitoringSession {
public:
    enum class TickResult { Read, BusBusy };
    enum class ApplyResult { Done, NoPortAccess, BusBusy, RegulatorSilent };

    struct Listeners {
        std::function<void(const AlarmEvent&)> alarm;
        // The thermal guard restored the CPU default, or failed to; after a failure it does not
        // try again until the next CPU setting.
        std::function<void(const GuardEvent&)> guard;
    };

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
    // Makes one voltage setting, sharing the SMBus.
    ApplyResult Apply(const VoltageCommand& command, TimeMs now);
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
    const TickCounts& Counts() const { return m_counts; }
    const ThermalGuard::Counts& GuardActions() const { return m_guard.Actions(); }
    std::optional<TimeMs> LastSettingTime() const { return m_lastSetting; }
    // The last voltage setting made through this session; empty before any.
    const std::optional<VoltageCommand>& LastSettingCommand() const { return m_lastCommand; }
    // What came of the thermal guard's last action; empty before any.
    const std::optional<GuardEvent>& LastGuardEvent() const { return m_guard.LastEvent(); }

private:
    void Feed(const Readings& readings);
    void RestoreCpuDefault(const Readings& readings);
    void Remember(const VoltageCommand& command, TimeMs now);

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
    Statistics m_statistics;
    std::shared_ptr<SharedHistory> m_history;
    Alarms m_alarms;
    ThermalGuard m_guard;
    Listeners m_listeners;
    TickCounts m_counts;
    std::optional<TimeMs> m_lastSetting;
    std::optional<VoltageCommand> m_lastCommand;
};
