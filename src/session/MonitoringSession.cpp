#include "session/MonitoringSession.h"

#include "hw/HardwareAddresses.h"
#include "hw/PortIo.h"

namespace {

using Bus = BusArbiter::Bus;
using Kind = VoltageCommand::Kind;

constexpr double kMillivoltsPerVolt = 1000;

} // namespace

MonitoringSession::MonitoringSession(PortIo& io, BusArbiter& arbiter, const Settings& settings,
                                     SensorReadout::Push push, TimeMs tickInterval)
    : m_io(io), m_arbiter(arbiter), m_settings(settings), m_smbus(io), m_monitor(io),
      m_voltage(m_smbus), m_readout(m_monitor, m_panel, m_voltage.m_fChipsetVolt, std::move(push)),
      m_filter(settings.sensors), m_history(std::make_shared<SharedHistory>(tickInterval)),
      m_alarms(settings.alarms), m_guard(settings.guard) {
    m_alarms.SetListener([this](const AlarmEvent& event) {
        if (m_listeners.alarm) {
            m_listeners.alarm(event);
        }
    });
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
    if (m_guard.Observe(readings)) {
        RestoreCpuDefault(readings);
    }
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
    }
    const GuardEvent& event = m_guard.Restored(done, readings);
    if (m_listeners.guard) {
        m_listeners.guard(event);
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
        break;
    }
}

void MonitoringSession::ApplySettings(const Settings& settings) {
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
