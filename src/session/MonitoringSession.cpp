#include "session/MonitoringSession.h"

#include "log/CsvLog.h"
#include "hw/HardwareAddresses.h"
#include "hw/PortIo.h"

namespace {

using Bus = BusArbiter::Bus;
using Kind = VoltageCommand::Kind;

} // namespace

MonitoringSession::MonitoringSession(PortIo& io, BusArbiter& arbiter, const Settings& settings,
                                     SensorReadout::Push push, TimeMs tickInterval)
    : m_io(io), m_arbiter(arbiter), m_settings(settings), m_smbus(io), m_monitor(io),
      m_voltage(m_smbus), m_readout(m_monitor, m_panel, m_voltage.m_fChipsetVolt, std::move(push)),
      m_history(std::make_shared<SharedHistory>(tickInterval)), m_alarms(settings.alarms),
      m_guard(settings.guard), m_tickInterval(tickInterval) {
    m_alarms.SetListener([this](const AlarmEvent& event) {
        if (m_listeners.alarm) {
            m_listeners.alarm(event);
        }
    });
    OpenLog();
}

MonitoringSession::~MonitoringSession() = default;

bool MonitoringSession::GrantPortAccess() {
    m_portAccess = m_io.InitializeWinIo();
    return m_portAccess;
}

void MonitoringSession::Start() {
    InitHardwareAddresses(m_smbus, m_monitor);
    ReadChipsetVoltage();
}

void MonitoringSession::ReadChipsetVoltage() {
    if (m_arbiter.Acquire(Bus::Smbus)) {
        m_voltage.ReadChipsetVoltage();
        m_arbiter.Release(Bus::Smbus);
    }
}

MonitoringSession::TickResult MonitoringSession::Tick(TimeMs now) {
    if (!m_counts.first) {
        m_counts.first = now;
    }
    if (!m_arbiter.Acquire(Bus::HardwareMonitor)) {
        ++m_counts.busBusy;
        return TickResult::BusBusy;
    }
    m_readout.RefreshReadings();
    m_arbiter.Release(Bus::HardwareMonitor);
    Readings readings = m_readout.Snapshot();
    readings.time = now;
    Feed(readings);
    return TickResult::Read;
}

void MonitoringSession::Feed(const Readings& readings) {
    m_latest = readings;
    ++m_counts.read;
    m_counts.lastRead = readings.time;
    if (!m_cpuDefaultVolts && !m_lastSetting) {
        m_cpuDefaultVolts = ValueOf(readings, Sensor::CpuVolts);
    }
    m_statistics.Add(readings);
    m_history->Add(readings);
    m_alarms.Observe(readings);
    if (m_guard.Observe(readings, m_cpuRaised && !m_restoreFailed)) {
        RestoreCpuDefault(readings);
    }
    AppendToLog(readings);
    if (m_listeners.ticked) {
        m_listeners.ticked(*this);
    }
}

void MonitoringSession::AppendToLog(const Readings& readings) {
    if (!m_log) {
        return;
    }
    const bool wasFailing = m_log->Failing();
    if (!m_log->Append(readings)) {
        ++m_counts.logRowsMissed;
        ++m_rowsMissedSinceWritten;
        if (!wasFailing && m_listeners.logFailed) {
            m_listeners.logFailed(m_log->Error());
        }
    } else if (wasFailing && !m_log->Failing()) {
        if (m_listeners.logRecovered) {
            m_listeners.logRecovered(m_rowsMissedSinceWritten);
        }
        m_rowsMissedSinceWritten = 0;
    }
}

bool MonitoringSession::LogFailing() const {
    return m_log && m_log->Failing();
}

// The thermal guard's one action: the CPU back to the board's default, as the menu does it.
void MonitoringSession::RestoreCpuDefault(const Readings& readings) {
    bool done = false;
    if (m_arbiter.Acquire(Bus::Smbus)) {
        done = m_voltage.SetCpuDefaultVoltage();
        m_arbiter.Release(Bus::Smbus);
    }
    if (done) {
        Remember(*FindVoltageCommand(VoltageCommand::Rail::Cpu, "default"), readings.time);
    } else {
        m_restoreFailed = true;
    }
    ++(done ? m_guardActions.restored : m_guardActions.failed);
    m_lastGuardEvent =
        GuardEvent{done ? GuardEvent::Outcome::Restored : GuardEvent::Outcome::Failed,
                   static_cast<double>(readings.cpuTemp), readings.time};
    if (m_listeners.guard) {
        m_listeners.guard(*m_lastGuardEvent);
    }
}

MonitoringSession::ApplyResult MonitoringSession::Apply(const VoltageCommand& command, TimeMs now) {
    if (!m_portAccess) {
        return ApplyResult::NoPortAccess;
    }
    if (!m_arbiter.Acquire(Bus::Smbus)) {
        return ApplyResult::BusBusy;
    }
    const bool done = RunVoltageCommand(m_voltage, command);
    m_arbiter.Release(Bus::Smbus);
    if (!done) {
        return ApplyResult::RegulatorSilent;
    }
    Remember(command, now);
    return ApplyResult::Done;
}

// A setting made becomes the reference of its rail's deviation alarm: the voltage it lands on
// is the next reading.
void MonitoringSession::Remember(const VoltageCommand& command, TimeMs now) {
    m_lastSetting = now;
    m_lastCommand = command;
    switch (command.kind) {
    case Kind::CpuDefault:
        m_cpuRaised = false;
        m_restoreFailed = false;
        m_alarms.SetReference(Sensor::CpuVolts, std::nullopt);
        break;
    case Kind::Cpu:
        m_cpuRaised = !m_cpuDefaultVolts || command.argument / 1000.0 > *m_cpuDefaultVolts;
        m_restoreFailed = false;
        m_alarms.SetReference(Sensor::CpuVolts, std::nullopt);
        break;
    case Kind::Memory:
        m_alarms.SetReference(Sensor::MemoryVolts, std::nullopt);
        break;
    case Kind::Chipset:
        break;
    }
}

void MonitoringSession::ApplySettings(const Settings& settings) {
    const bool logChanged = settings.log != m_settings.log;
    if (settings.alarms != m_settings.alarms) {
        m_alarms.ApplySettings(settings.alarms);
    }
    if (settings.guard != m_settings.guard) {
        m_guard = ThermalGuard(settings.guard);
    }
    m_settings = settings;
    if (logChanged) {
        OpenLog();
    }
}

void MonitoringSession::OpenLog() {
    m_log.reset();
    m_rowsMissedSinceWritten = 0;
    if (m_settings.log.enabled && !m_settings.log.directory.empty()) {
        m_log = std::make_unique<CsvLog>(m_settings.log.directory, m_settings.log.intervalSeconds,
                                         m_tickInterval);
        m_log->KeepDays(static_cast<int>(m_settings.log.keepDays),
                        [this](const std::string& error) {
                            if (m_listeners.logDeleteFailed) {
                                m_listeners.logDeleteFailed(error);
                            }
                        });
    }
}
