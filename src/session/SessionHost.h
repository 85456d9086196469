#pragma once

#include "export/ExportPublisher.h"
#include "log/SessionLog.h"
#include "notify/Notifier.h"
#include "notify/NotifyMessage.h"
#include "session/MonitoringSession.h"
#include "session/SessionReporter.h"
#include "session/StartProfile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// How long a front-end's stop waits for the notifications still queued.
inline constexpr TimeMs kNotifyStopLimitMs = 5'000;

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
        // Notifications: the language they are written in, how each target's sender is made
        // (the platform's HTTP client by default), the steady clock their retries go by, and
        // whether they go out on workers of their own (tests pump them instead).
        NotifyLanguage language = NotifyLanguage::Chinese;
        Notifier::SenderFactory makeSender = {};
        DeliveryOptions::Clock notifyClock = {};
        bool notifyWorkers = true;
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

    // The notify targets in force (see settings' "notify").
    Notifier& Notifications() { return *m_notifier; }
    // Sends a test event at once to the target named `only`, or to every target; what each
    // answered.
    std::vector<Notifier::TestAnswer> SendTestNotification(const std::string& only = {});
    // Sends a test event at once to each of `targets` (not those in force) through the senders
    // the host makes; callable on any thread, also after the host is gone.
    NotifyTargetsTest TestNotificationSender() const;
    // Ends the notifications' workers and tries what they still hold once more within `limit`;
    // the targets that kept events unsent, for the stop message.
    std::vector<std::string> StopNotifications(TimeMs limit);
    // Keeps the history across restarts in the file at `path` (UTF-8): read at the first tick
    // when it is recent, written every few minutes and when the host goes.
    void KeepHistoryIn(const std::string& path);

private:
    void RestoreHistory(TimeMs now);
    void SaveHistory();

    void RestartExport();
    void Publish(TimeMs now);
    void TellTextfileError();
    void StartNotifier();
    void Notify(const NotifyEvent& event);
    // Chip missing and readings stale, each posted once for each stretch.
    void WatchReadings(TimeMs now);
    void TellStartProfile(const std::optional<StartProfileEvent>& event);

    SessionReporter& m_reporter;
    Options m_options;
    MonitoringSession m_session;
    SessionLog m_log;
    bool m_exporting = false; // the front-end started the export
    std::unique_ptr<ExportPublisher> m_publisher;
    std::string m_textfileError;
    bool m_busyTold = false;
    std::string m_host;
    std::unique_ptr<Notifier> m_notifier;
    bool m_chipMissingTold = false;
    bool m_staleTold = false;
    std::string m_historyFile; // empty: the history is not kept
    bool m_historyRead = false;
    std::optional<TimeMs> m_historySaved;
    bool m_historyFailTold = false; // the last write failed and was told
    std::optional<StartProfile> m_startProfile;
};
