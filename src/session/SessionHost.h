#pragma once

#include "export/ExportPublisher.h"
#include "log/SessionLog.h"
#include "session/MonitoringSession.h"
#include "session/SessionReporter.h"
#include "session/StartProfile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What every front-end holds: one monitoring session with its CSV log and its export, and the
// settings' reload. A front-end wires its ticks and its reporter around it; the host publishes
// every tick itself.
//
// The reload rule: a changed listen address or textfile folder restarts the export; any other
// change keeps the export and its connections, and applies to the session and the log at once.
class SessionHost {
public:
    struct Options {
        bool simulated = false;
        std::string version;
        TimeMs tickInterval = kNominalTickIntervalMs;
        // Runs after each group of readings (the dialog shows the panel then).
        SensorReadout::Push push = [] {};
        // What the front-end puts over the file's settings (its command line), at the start and
        // at every reload.
        std::function<Settings(Settings)> overrides;
    };

    SessionHost(PortIo& io, BusArbiter& arbiter, const Settings& settings,
                SessionReporter& reporter, Options options);
    ~SessionHost();
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    MonitoringSession& Session() { return m_session; }
    const MonitoringSession& Session() const { return m_session; }
    const Settings& CurrentSettings() const { return m_session.CurrentSettings(); }

    // The settings file in use (UTF-8): every voltage setting from now on is journaled beside it
    // (see MonitoringSession::UseJournal), and the start profile's marker lies beside it.
    void UseSettingsFile(const std::string& path);
    // Applies the settings' start profile when apply-at-start is on (see StartProfile), with the
    // session started; what came of it is told.
    void ApplyStartProfile(TimeMs now);

    // Starts the export the settings ask for, sharing the session's history; from now on a
    // settings change restarts it as the reload rule says. Without an export asked for, true and
    // nothing runs. On failure `error` says why and nothing runs.
    bool StartExport(std::string& error);
    // The export while it runs, else null.
    const ExportPublisher* Export() const { return m_publisher.get(); }

    // One tick at `now`: the session's, then the log's row and the published state.
    MonitoringSession::TickResult Tick(TimeMs now);

    // New settings from now on (the front-end's overrides already in them).
    void ApplySettings(const Settings& settings);
    // Reads the settings file at `path` again. A file with any error, a missing one included,
    // keeps the settings in force; both outcomes are told.
    bool Reload(const std::string& path);

    // Stops the server at once and brings the textfile up to the last tick. The session and the
    // log go on until the host goes.
    void StopExport();

    const SessionLog& Log() const { return m_log; }

private:
    void RestartExport();
    void Publish(TimeMs now);
    void TellTextfileError();
    void TellStartProfile(const std::optional<StartProfileEvent>& event);

    SessionReporter& m_reporter;
    Options m_options;
    MonitoringSession m_session;
    SessionLog m_log;
    bool m_exporting = false; // the front-end started the export
    std::unique_ptr<ExportPublisher> m_publisher;
    std::string m_textfileError;
    bool m_busyTold = false;
    std::optional<StartProfile> m_startProfile;
};
