/*
 * Runs one board's monitoring: each tick reads the hardware monitor under the bus arbiter, screens
 * the readings through the filter and feeds statistics, history, alarms and the thermal guard,
 * which may set the CPU back to its default. Voltage settings go over the SMBus through Apply,
 * which reads the rail around the setting, journals one row per attempt and tells the listeners.
 * Record is the one place the rails' state is kept (last row, marks, profile per rail); both live
 * settings and UseJournal's replay of the file pass through it. GrantPortAccess must succeed
 * before any setting touches the ports, and Start sets the hardware addresses before ticks read
 * them.
 */
#include "session/MonitoringSession.h"

#include "hw/HardwareAddresses.h"
#include "hw/PortIo.h"

#include <algorithm>

namespace {

using Bus = BusArbiter::Bus;
using Kind = VoltageCommand::Kind;

constexpr double kMillivoltsPerVolt = 1000;

std::string JournalOutcome(MonitoringSession::ApplyResult result) {
    // RegulatorSilent leaves the switch and takes the shared return after it.
    switch (result) {
    case MonitoringSession::ApplyResult::Done:
        return std::string(kJournalDone);
    case MonitoringSession::ApplyResult::NoPortAccess:
        return std::string(kJournalNoPortAccess);
    case MonitoringSession::ApplyResult::BusBusy:
        return std::string(kJournalBusBusy);
    case MonitoringSession::ApplyResult::RegulatorSilent:
        break;
    }
    return std::string(kJournalRegulatorSilent);
}

} // namespace

// The readout is handed a callback running the filter's Correct on each readings group; the
// history is sized by the tick interval.
MonitoringSession::MonitoringSession(PortIo& io, BusArbiter& arbiter, const Settings& settings,
                                     SensorReadout::Push push, TimeMs tickInterval)
    : m_io(io), m_arbiter(arbiter), m_settings(settings), m_smbus(io), m_monitor(io),
      m_voltage(m_smbus), m_readout(m_monitor, m_panel, m_voltage.m_fChipsetVolt, std::move(push),
                                    [this](Readings& readings) { m_filter.Correct(readings); }),
      m_filter(settings.sensors), m_history(std::make_shared<SharedHistory>(tickInterval)),
      m_alarms(settings.alarms), m_guard(settings.guard) {
    // The alarms keep one fixed forwarder that looks at m_listeners on each event, so SetListeners
    // called after construction still takes effect.
    m_alarms.SetListener([this](const AlarmEvent& event) {
        if (m_listeners.alarm) {
            m_listeners.alarm(event);
        }
    });
}

MonitoringSession::~MonitoringSession() = default;

bool MonitoringSession::GrantPortAccess() {
    // The result is kept: Run refuses every setting with NoPortAccess while it is false.
    m_portAccess = m_io.InitializeWinIo();
    return m_portAccess;
}

void MonitoringSession::Start() {
    InitHardwareAddresses(m_smbus, m_monitor);
    ReadChipsetVoltage();
}

void MonitoringSession::ReadChipsetVoltage() {
    // When another program holds the SMBus the chipset voltage keeps its previous value (empty at
    // first).
    if (m_arbiter.Acquire(Bus::Smbus)) {
        m_voltage.ReadChipsetVoltage();
        m_arbiter.Release(Bus::Smbus);
    }
}

MonitoringSession::TickResult MonitoringSession::Tick(TimeMs now) {
    // The first tick is stamped even when it is skipped for a busy bus.
    if (!m_counts.first) {
        m_counts.first = now;
    }
    // A busy hardware monitor skips the whole tick: nothing is read or fed, only busBusy grows.
    if (!m_arbiter.Acquire(Bus::HardwareMonitor)) {
        ++m_counts.busBusy;
        return TickResult::BusBusy;
    }
    m_readout.RefreshReadings();
    // The bus is held only for the refresh; filtering and feeding run after it is released.
    m_arbiter.Release(Bus::HardwareMonitor);
    Readings readings = m_readout.Snapshot();
    readings.time = now;
    // Screening comes before Feed, so statistics, history, alarms and the guard see only filtered
    // readings.
    m_filter.Screen(readings);
    Feed(readings);
    return TickResult::Read;
}

void MonitoringSession::Feed(const Readings& readings) {
    m_latest = readings;
    ++m_counts.read;
    m_counts.lastRead = readings.time;
    m_statistics.Add(readings);
    m_history->Add(readings);
    m_alarms.Observe(readings);
    // The guard returning true asks for the CPU default now, within this same tick.
    if (m_guard.Observe(readings)) {
        RestoreCpuDefault(readings);
    }
}

// The thermal guard's one action: the CPU back to the board's default, as the menu does it.
void MonitoringSession::RestoreCpuDefault(const Readings& readings) {
    // Runs as a VoltageSource::Guard setting, so it is journaled and counted like any other; the
    // guard is then told whether it succeeded.
    const ApplyResult result =
        Apply(*FindVoltageCommand(VoltageCommand::Rail::Cpu, kDefaultVoltageValue), readings.time,
              VoltageSource::Guard);
    const GuardEvent& event = m_guard.Restored(result == ApplyResult::Done, readings);
    if (m_listeners.guard) {
        m_listeners.guard(event);
    }
}

MonitoringSession::ApplyResult MonitoringSession::Apply(const VoltageCommand& command, TimeMs now,
                                                        VoltageSource source) {
    return Apply(command, now, source, {});
}

MonitoringSession::ApplyResult MonitoringSession::ApplyProfile(const VoltageProfile& profile,
                                                               TimeMs now) {
    // values[i] is paired with g_voltageRails[i] by position, so the rails table is taken as CPU,
    // memory, chipset in that order.
    const std::string* values[] = {&profile.cpu, &profile.memory, &profile.chipset};
    for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
        const VoltageCommand* command = FindVoltageCommand(g_voltageRails[i].rail, *values[i]);
        // A value with no matching command stops the profile as RegulatorSilent without a journal
        // row; rails set before it stay set.
        const ApplyResult result = command != nullptr
                                       ? Apply(*command, now, VoltageSource::Profile, profile.name)
                                       : ApplyResult::RegulatorSilent;
        if (result != ApplyResult::Done) {
            return result;
        }
    }
    return ApplyResult::Done;
}

MonitoringSession::ApplyResult MonitoringSession::Apply(const VoltageCommand& command, TimeMs now,
                                                        VoltageSource source,
                                                        const std::string& profile) {
    // The row is filled before the attempt; Run adds the before and after voltages as far as it
    // gets.
    JournalRow row;
    row.time = now;
    row.source = SourceName(source);
    row.profile = profile;
    row.rail = RailName(command.rail());
    row.value = command.value;
    row.simulated = m_simulated;
    const ApplyResult result = Run(command, row);
    // Only a done setting changes the guard's and alarms' references.
    if (result == ApplyResult::Done) {
        Remember(command, now);
    }
    row.outcome = JournalOutcome(result);
    // Every attempt is counted, failures included, keyed by rail, source and outcome text.
    ++m_settingCounts[{row.rail, row.source, row.outcome}];
    Journal(row);
    return result;
}

MonitoringSession::ApplyResult MonitoringSession::Run(const VoltageCommand& command,
                                                      JournalRow& row) {
    // Without port access no voltage is read, so the row's before and after stay empty.
    if (!m_portAccess) {
        return ApplyResult::NoPortAccess;
    }
    // The before value is read before the SMBus is taken; RailVolts may take the hardware monitor
    // bus on its own.
    row.before = RailVolts(command.rail(), false);
    if (!m_arbiter.Acquire(Bus::Smbus)) {
        return ApplyResult::BusBusy;
    }
    const bool done = RunVoltageCommand(m_voltage, command);
    m_arbiter.Release(Bus::Smbus);
    // The after value is read even when the regulator did not answer.
    row.after = RailVolts(command.rail(), true);
    return done ? ApplyResult::Done : ApplyResult::RegulatorSilent;
}

std::optional<double> MonitoringSession::RailVolts(VoltageCommand::Rail rail, bool readBack) {
    // In menu mode nothing is read: before comes from the last tick (or the last known chipset
    // step) and after stays empty.
    if (!m_readAroundSettings) {
        if (readBack) {
            return std::nullopt;
        }
        if (rail == VoltageCommand::Rail::Chipset) {
            return m_voltage.m_fChipsetVolt;
        }
        const std::optional<Readings>& latest = Latest();
        return latest ? ValueOf(*latest, rail == VoltageCommand::Rail::Cpu ? Sensor::CpuVolts
                                                                           : Sensor::MemoryVolts)
                      : std::nullopt;
    }
    if (rail == VoltageCommand::Rail::Chipset) {
        std::optional<float> volts = m_voltage.m_fChipsetVolt;
        // The chipset step is read back only for the after value and only if the SMBus is free;
        // otherwise the last known step is reported.
        if (readBack && m_arbiter.Acquire(Bus::Smbus)) {
            volts = m_voltage.ReadBackChipsetVoltage();
            m_arbiter.Release(Bus::Smbus);
        }
        return volts;
    }
    // CPU and memory get a fresh hardware monitor refresh; if that bus is busy the voltage is
    // empty.
    if (!m_arbiter.Acquire(Bus::HardwareMonitor)) {
        return std::nullopt;
    }
    m_readout.RefreshReadings();
    m_arbiter.Release(Bus::HardwareMonitor);
    return ValueOf(m_readout.Snapshot(),
                   rail == VoltageCommand::Rail::Cpu ? Sensor::CpuVolts : Sensor::MemoryVolts);
}

void MonitoringSession::Journal(const JournalRow& row) {
    // The row updates the session's state first; a file error is reported but the setting listener
    // is still told.
    Record(row);
    if (!m_journalPath.empty()) {
        if (const std::string error = AppendJournalRow(m_journalPath, row);
            !error.empty() && m_listeners.journalFailed) {
            m_listeners.journalFailed(error);
        }
    }
    if (m_listeners.setting) {
        m_listeners.setting(row);
    }
}

// What a row says of the rails from now on.
void MonitoringSession::Record(const JournalRow& row) {
    m_lastRow = row;
    // Rows that are not done update only the last row, not the marks or profiles.
    if (row.outcome != kJournalDone) {
        return;
    }
    if (m_journaledTimes.empty()) {
        m_journaledTimes.reserve(kJournalMarks + 1); // a session that sets voltages never grows
    }
    m_journaledTimes.push_back(row.time);
    // Dropping the oldest keeps the newest kJournalMarks times, oldest first.
    if (m_journaledTimes.size() > kJournalMarks) {
        m_journaledTimes.erase(m_journaledTimes.begin());
    }
    for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
        if (g_voltageRails[i].name == row.rail) {
            // A setting outside a profile stores an empty name, which ends that rail's share in
            // ProfileInForce.
            m_railProfiles[i] = row.profile;
        }
    }
}

void MonitoringSession::UseJournal(std::string path, bool simulated) {
    m_journalPath = std::move(path);
    m_simulated = simulated;
    const VoltageCommand* lastCpu = nullptr;
    // Rows of the other kind (simulated versus real) are skipped; each kept row goes through
    // Record as a live one would.
    for (const JournalRow& row : ReadVoltageJournal(m_journalPath)) {
        if (row.simulated != simulated) {
            continue;
        }
        Record(row);
        if (row.outcome == kJournalDone && row.rail == RailName(VoltageCommand::Rail::Cpu)) {
            lastCpu = FindVoltageCommand(VoltageCommand::Rail::Cpu, row.value);
        }
    }
    // Only a last done CPU row of kind Cpu sets the guard's reference, e.g. an argument of 1350
    // gives 1.35; a last CPU default leaves it unset.
    if (lastCpu != nullptr && lastCpu->kind == Kind::Cpu) {
        m_guard.CpuSet(lastCpu->argument / kMillivoltsPerVolt);
    }
}

std::string MonitoringSession::ProfileInForce() const {
    // All three names must equal the first: {"a","a","a"} gives "a", {"a","a",""} gives an empty
    // string.
    const bool same = std::ranges::all_of(
        m_railProfiles, [this](const std::string& name) { return name == m_railProfiles[0]; });
    return same ? m_railProfiles[0] : std::string();
}

// A setting made becomes the reference of its rail's deviation alarm: the voltage it lands on
// is the next reading.
void MonitoringSession::Remember(const VoltageCommand& command, TimeMs now) {
    m_lastSetting = now;
    m_lastCommand = command;
    switch (command.kind) {
    case Kind::CpuDefault:
        // The CPU default clears the guard's reference, while an explicit CPU value sets it.
        m_guard.CpuSet(std::nullopt);
        m_alarms.SetReference(Sensor::CpuVolts, std::nullopt);
        break;
    case Kind::Cpu:
        m_guard.CpuSet(command.argument / kMillivoltsPerVolt);
        m_alarms.SetReference(Sensor::CpuVolts, std::nullopt);
        break;
    case Kind::Memory:
        m_alarms.SetReference(Sensor::MemoryVolts, std::nullopt);
        break;
    case Kind::Chipset:
        // A chipset setting changes neither the guard nor an alarm reference.
        break;
    }
}

void MonitoringSession::ApplySettings(const Settings& settings) {
    // Each part is given new settings only when its own section changed; m_settings is replaced
    // whole either way.
    if (settings.sensors != m_settings.sensors) {
        m_filter.ApplySettings(settings.sensors);
    }
    if (settings.alarms != m_settings.alarms) {
        m_alarms.ApplySettings(settings.alarms);
    }
    if (settings.guard != m_settings.guard) {
        m_guard.ApplySettings(settings.guard);
    }
    m_settings = settings;
}
