#include "service/ServiceRun.h"

#include "ctl/ExitCode.h"
#include "ctl/ProgramVersion.h"
#include "export/ExportPublisher.h"
#include "platform/ListenAddress.h"
#include "platform/ReloadRequest.h"
#include "platform/StopRequest.h"
#include "platform/Utf8Path.h"
#include "session/SessionSnapshot.h"
#include "session/SystemTickClock.h"
#include "session/TickLoop.h"
#include "settings/SettingsFile.h"

namespace {

// Opening the board, the log and the server takes well under this.
constexpr DWORD kStartWaitHintMs = 10000;

// The export that `settings` ask for, started, the page's plots from the session's history; none
// when they ask for none or it cannot start (told as an event: the readings, alarms and log go on
// without it).
std::unique_ptr<ExportPublisher> StartExport(const ExportSettings& settings,
                                             const MonitoringSession& session,
                                             ServiceEventSink& events) {
    auto publisher = std::make_unique<ExportPublisher>(settings);
    std::string error;
    if (!publisher->Enabled()) {
        return nullptr;
    }
    publisher->ShareHistory(session.SharedReadingsHistory());
    if (!publisher->Start(error)) {
        ReportExportFailed(events, error);
        return nullptr;
    }
    return publisher;
}

// What the service publishes and logs, for its start event.
std::string ServingText(const Settings& settings, const ExportPublisher* publisher) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : "; ") + part;
    };
    const auto address = ParseListenAddress(settings.exporting.listen);
    if (publisher != nullptr && address) {
        ListenAddress bound = *address;
        bound.port = publisher->Port();
        add("serving http://" + FormatListenAddress(bound) + "/ (/metrics, /data.json)");
    }
    if (publisher != nullptr && !settings.exporting.textfile.empty()) {
        add("writing " + JoinPath(settings.exporting.textfile, ExportPublisher::kTextfileName));
    }
    if (settings.log.enabled) {
        add("logging to " + settings.log.directory);
    }
    return text.empty() ? "readings, alarms and thermal guard only (no export, no log)" : text;
}

class ServiceSession {
public:
    ServiceSession(CtlContext& context, std::string settingsPath, ServiceEventSink& events)
        : m_context(context), m_settingsPath(std::move(settingsPath)), m_events(events) {}

    // Reads the settings and starts the session and the export; the exit code when the board
    // cannot be had.
    std::optional<int> Start() {
        SettingsFile file(m_settingsPath);
        if (const auto errors = file.Load(); !errors.empty()) {
            ReportSettingsErrors(m_events, m_settingsPath, errors, false);
        }
        m_context.settings = file.Values();
        if (const auto exit = m_context.Start(SimulatedBoard::Clock::Real)) {
            ReportStartFailed(m_events, "port access refused: " + m_context.board->RefusalReason());
            return exit;
        }
        m_context.session->SetListeners(ServiceEventListeners(m_events));
        m_publisher = StartExport(m_context.settings.exporting, *m_context.session, m_events);
        return std::nullopt;
    }

    void Tick(TimeMs now) {
        if (TakeReloadRequest()) {
            Reload();
        }
        m_context.session->Tick(now);
        if (m_publisher) {
            m_publisher->Publish(
                SnapshotOf(*m_context.session, m_context.options.simulate, kProgramVersion), now);
        }
    }

    // Writes the textfile and closes the log with the last tick in them.
    void Stop() {
        if (m_publisher) {
            m_publisher->Stop();
        }
        m_context.session.reset();
    }

    std::string Serving() const { return ServingText(m_context.settings, m_publisher.get()); }

private:
    // A file with any error leaves the settings in force as they are.
    void Reload() {
        SettingsFile file(m_settingsPath);
        if (const auto errors = file.Load(); !errors.empty()) {
            ReportSettingsErrors(m_events, m_settingsPath, errors, true);
            return;
        }
        const Settings& next = file.Values();
        if (next.exporting != m_context.settings.exporting) {
            if (m_publisher) {
                m_publisher->Stop();
            }
            m_publisher = StartExport(next.exporting, *m_context.session, m_events);
        }
        m_context.session->ApplySettings(next);
        m_context.settings = next;
    }

    CtlContext& m_context;
    std::string m_settingsPath;
    ServiceEventSink& m_events;
    std::unique_ptr<ExportPublisher> m_publisher;
};

} // namespace

int RunServiceSession(ServiceHost& host, CtlContext& context, const std::string& settingsPath,
                      ServiceEventSink& events) {
    host.ReportStarting(kStartWaitHintMs);
    ServiceSession session(context, settingsPath, events);
    if (const auto exit = session.Start()) {
        host.ReportStopped(static_cast<DWORD>(*exit));
        return *exit;
    }
    bool running = false;
    SystemTickClock clock;
    RunTickLoop(clock, context.options.intervalMs, [&](TimeMs now) {
        session.Tick(now);
        if (!running && !StopRequested()) {
            running = true;
            host.ReportRunning();
            ReportStarted(events, session.Serving());
        }
        return true;
    });
    session.Stop();
    ReportStopped(events);
    host.ReportStopped(0);
    return kExitDone;
}
