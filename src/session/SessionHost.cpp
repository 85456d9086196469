#include "session/SessionHost.h"

#include "session/SessionSnapshot.h"
#include "settings/SettingsFile.h"

namespace {

using TickResult = MonitoringSession::TickResult;

SessionLog::Listeners LogListeners(SessionReporter& reporter) {
    return {
        .failed = [&reporter](const std::string& error) { reporter.LogFailed(error); },
        .recovered = [&reporter](long long rows) { reporter.LogRecovered(rows); },
        .deleteFailed = [&reporter](const std::string& error) { reporter.LogDeleteFailed(error); }};
}

} // namespace

SessionHost::SessionHost(PortIo& io, BusArbiter& arbiter, const Settings& settings,
                         SessionReporter& reporter, Options options)
    : m_reporter(reporter), m_options(std::move(options)),
      m_session(io, arbiter, settings, m_options.push, m_options.tickInterval),
      m_log(settings.log, m_options.tickInterval, LogListeners(reporter)) {
    m_session.SetListeners(
        {.alarm = [this](const AlarmEvent& event) { m_reporter.Alarm(event); },
         .guard = [this](const GuardEvent& event) { m_reporter.Guard(event); },
         .setting = [this](const JournalRow& row) { m_reporter.VoltageSet(row); },
         .journalFailed = [this](const std::string& error) { m_reporter.JournalFailed(error); }});
}

void SessionHost::UseSettingsFile(const std::string& path) {
    m_session.UseJournal(VoltageJournalPath(path), m_options.simulated);
    m_startProfile.emplace(path);
}

void SessionHost::ApplyStartProfile(TimeMs now) {
    if (m_startProfile) {
        TellStartProfile(m_startProfile->Start(m_session, CurrentSettings(), now));
    }
}

void SessionHost::TellStartProfile(const std::optional<StartProfileEvent>& event) {
    if (!event) {
        return;
    }
    if (event->kind == StartProfileEvent::Kind::TurnedOff && event->detail.empty()) {
        Settings settings = CurrentSettings();
        settings.startProfile.enabled = false;
        m_session.ApplySettings(settings);
    }
    m_reporter.StartProfileTold(*event);
}

SessionHost::~SessionHost() = default;

bool SessionHost::StartExport(std::string& error) {
    m_exporting = true;
    auto publisher = std::make_unique<ExportPublisher>(CurrentSettings().exporting);
    StopExport();
    if (!publisher->Enabled()) {
        return true;
    }
    publisher->ShareHistory(m_session.SharedReadingsHistory());
    if (!publisher->Start(error)) {
        return false;
    }
    m_publisher = std::move(publisher);
    return true;
}

void SessionHost::RestartExport() {
    std::string error;
    if (!StartExport(error)) {
        m_reporter.ExportFailed(error);
    }
}

TickResult SessionHost::Tick(TimeMs now) {
    const TickResult result = m_session.Tick(now);
    if (m_startProfile) {
        TellStartProfile(m_startProfile->Observe(now));
    }
    if (result == TickResult::BusBusy) {
        if (!m_busyTold) {
            m_reporter.BusBusy();
        }
        m_busyTold = true;
    } else {
        m_busyTold = false;
        m_log.Append(*m_session.Latest());
    }
    Publish(now);
    return result;
}

void SessionHost::Publish(TimeMs now) {
    if (!m_publisher) {
        return;
    }
    PublishedState state = SnapshotOf(m_session, m_options.simulated, m_options.version);
    if (m_log.On()) {
        state.logRowsMissed = m_log.RowsMissed();
    }
    m_publisher->Publish(state, now);
    TellTextfileError();
}

void SessionHost::TellTextfileError() {
    const std::string& error = m_publisher->TextfileError();
    if (error != m_textfileError && !error.empty()) {
        m_reporter.TextfileFailed(error);
    }
    m_textfileError = error;
}

void SessionHost::ApplySettings(const Settings& settings) {
    // The export's settings are its listen address and its textfile folder.
    const bool exportChanged = settings.exporting != CurrentSettings().exporting;
    m_session.ApplySettings(settings);
    m_log.ApplySettings(settings.log);
    if (exportChanged && m_exporting) {
        RestartExport();
    }
}

bool SessionHost::Reload(const std::string& path) {
    SettingsFile file(path);
    const std::vector<SettingsError> errors = file.Load(SettingsFile::Missing::IsAnError);
    if (!errors.empty()) {
        m_reporter.SettingsKept(path, errors);
        return false;
    }
    ApplySettings(m_options.overrides ? m_options.overrides(file.Values()) : file.Values());
    m_reporter.SettingsReloaded(path);
    return true;
}

void SessionHost::StopExport() {
    if (m_publisher) {
        m_publisher->Stop();
        TellTextfileError();
        m_publisher.reset();
    }
}
