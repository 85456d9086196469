#include "session/SessionHost.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileRead.h"
#include "readings/HistoryFile.h"
#include "session/SensorLabelsOf.h"
#include "session/SessionSnapshot.h"
#include "settings/SettingsFile.h"

namespace {

using TickResult = MonitoringSession::TickResult;

// How often the history file is written while the session runs.
constexpr TimeMs kHistorySaveEveryMs = 5 * 60 * 1000;
// A history file is far smaller: 24 hours of buckets take about 1.3 MB.
constexpr std::uint64_t kHistoryFileMaxBytes = 4 * 1024 * 1024;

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
    m_session.SetListeners({.alarm = [this](const AlarmEvent& event) { m_reporter.Alarm(event); },
                            .guard = [this](const GuardEvent& event) { m_reporter.Guard(event); }});
    m_log.SetLabels(SensorLabelsOf(settings));
}

SessionHost::~SessionHost() {
    SaveHistory();
}

void SessionHost::KeepHistoryIn(const std::string& path) {
    m_historyFile = path;
}

void SessionHost::RestoreHistory(TimeMs now) {
    m_historyRead = true;
    const RegularFileRead file = ReadRegularFile(m_historyFile, kHistoryFileMaxBytes);
    if (file.outcome != FileReadOutcome::Read) {
        return;
    }
    if (const std::optional<KeptHistory> kept = ReadHistoryFile(file.text, now)) {
        m_session.RestoreHistory(kept->buckets, kept->latest);
    }
}

// Best effort: a history that cannot be written is started afresh after the next restart.
void SessionHost::SaveHistory() {
    if (!m_historyFile.empty() && m_session.ReadingsHistory().Latest()) {
        (void)WriteFileAtomically(m_historyFile, HistoryFileContent(m_session.ReadingsHistory()));
    }
}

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
    if (!m_historyFile.empty() && !m_historyRead) {
        RestoreHistory(now);
    }
    const TickResult result = m_session.Tick(now);
    if (!m_historyFile.empty() &&
        (!m_historySaved || now - *m_historySaved >= kHistorySaveEveryMs)) {
        if (m_historySaved) {
            SaveHistory();
        }
        m_historySaved = now;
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
    m_log.SetLabels(SensorLabelsOf(settings));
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
