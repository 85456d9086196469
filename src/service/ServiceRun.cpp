/*
 * Runs the service's body: it reads the settings with the command line's listen address laid over
 * them, makes the log folder, opens the real or simulated board and builds a session host around
 * it, then drives that host from a tick loop. A failure before the loop reports the start failure,
 * tells the service host it stopped with the matching exit code and returns that code. Inside the
 * loop a pending reload is taken before the tick, and the first tick that finds no stop pending
 * writes the activity file and reports running. After the loop the activity file is removed,
 * export and notifications are stopped and the stop is reported.
 */
#include "service/ServiceRun.h"

#include "service/ServiceActivity.h"

#include "ctl/ExitCode.h"
#include "ctl/ProgramVersion.h"
#include "platform/Folders.h"
#include "platform/LanAddresses.h"
#include "platform/ListenAddress.h"
#include "platform/ReloadRequest.h"
#include "platform/StopRequest.h"
#include "platform/Utf8Path.h"
#include "readings/HistoryFile.h"
#include "session/SessionBoard.h"
#include "session/SessionHost.h"
#include "session/SystemTickClock.h"
#include "session/TickLoop.h"
#include "session/WallClock.h"
#include "settings/SettingsFile.h"

namespace {

// Opening the board, the log and the server takes well under this.
constexpr DWORD kStartWaitHintMs = 10000;

// What the service does now, for `service status`.
ServiceActivity ActivityOf(const std::string& settingsPath, const Settings& settings,
                           const ExportPublisher* publisher) {
    ServiceActivity activity;
    activity.processId = GetCurrentProcessId();
    activity.settings = settingsPath;
    // An unparsable listen address leaves both http and httpAsked empty. With a publisher the URL
    // takes the publisher's own port, not the one in the settings; without one only the asked text
    // is kept.
    if (const auto address = ParseListenAddress(settings.exporting.listen)) {
        if (publisher != nullptr) {
            ListenAddress bound = *address;
            bound.port = publisher->Port();
            activity.http = "http://" + FormatListenAddress(bound) + "/";
        } else {
            activity.httpAsked = settings.exporting.listen;
        }
    }
    // The textfile is listed only while a publisher exists, so a failed export shows no textfile.
    if (publisher != nullptr && !settings.exporting.textfile.empty()) {
        activity.textfile = JoinPath(settings.exporting.textfile, ExportPublisher::kTextfileName);
    }
    if (settings.log.enabled) {
        activity.log = settings.log.directory;
    }
    return activity;
}

// Where the network reaches a server answering on `url` ("http://host:port/", as ActivityOf
// writes it) when it listens on every address; nothing otherwise.
std::vector<std::string> ReachedFromNetwork(std::string_view url) {
    constexpr std::string_view kScheme = "http://";
    if (!url.starts_with(kScheme) || !url.ends_with('/')) {
        return {};
    }
    url.remove_prefix(kScheme.size());
    url.remove_suffix(1);
    const std::optional<ListenAddress> address = ParseListenAddress(url);
    return address ? LanListenAddresses(*address, LanAddresses()) : std::vector<std::string>{};
}

// What the service publishes and logs, for its start event.
std::string ServingText(const ServiceActivity& activity) {
    std::string text;
    // Joins parts with "; " and puts no separator before the first, e.g. an HTTP part and a log
    // part give "serving ... (/metrics, /data.json); logging to D".
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : "; ") + part;
    };
    if (!activity.http.empty()) {
        add("serving " + activity.http + " (/metrics, /data.json)");
        for (const std::string& reached : ReachedFromNetwork(activity.http)) {
            add("from the network: http://" + reached + "/");
        }
    }
    if (!activity.textfile.empty()) {
        add("writing " + activity.textfile);
    }
    if (!activity.log.empty()) {
        add("logging to " + activity.log);
    }
    // With no export and no log the text is never empty; it names what still runs.
    return text.empty() ? "readings, alarms and thermal guard only (no export, no log)" : text;
}

// The settings file's values; its errors told (the values named stay at their defaults).
Settings ReadSettings(const std::string& path, ServiceEventSink& events) {
    SettingsFile file(path);
    if (const auto errors = file.Load(); !errors.empty()) {
        // At the start `kept` is false: the values the errors name fall back to their defaults.
        ReportSettingsErrors(events, path, errors, false);
    }
    return file.Values();
}

} // namespace

int RunServiceSession(ServiceHost& service, const ServiceRunOptions& options,
                      ServiceEventSink& events) {
    // The wait hint is sent before anything slow (settings, folders, board) so the service host
    // sees the start progressing.
    service.ReportStarting(kStartWaitHintMs);
    // The command line's address wins over the file's, at the start and at every reload.
    const auto overrides = [&options](Settings settings) {
        if (options.listen) {
            settings.exporting.listen = *options.listen;
        }
        return settings;
    };
    const Settings settings = overrides(ReadSettings(options.settingsPath, events));
    // The log folder is made before the board is opened; if it cannot be made the service stops
    // with kExitCannotServe.
    if (settings.log.enabled && !settings.log.directory.empty()) {
        if (const std::error_code error = CreateFolders(settings.log.directory)) {
            ReportStartFailed(events, "cannot write the CSV log in " + settings.log.directory +
                                          ": " + error.message());
            service.ReportStopped(static_cast<DWORD>(kExitCannotServe));
            return kExitCannotServe;
        }
    }
    const auto board =
        options.simulate ? OpenSimulatedBoard(SimulatedBoard::Clock::Real) : OpenSystemBoard();
    ServiceReporter reporter(events);
    SessionHost host(board->Io(), board->Arbiter(), settings, reporter,
                     {.simulated = options.simulate,
                      .version = kProgramVersion,
                      .tickInterval = options.intervalMs,
                      .overrides = overrides});
    // Port access is asked before Start; a refusal ends the run with kExitPortAccessRefused and
    // the board's reason.
    if (!host.Session().GrantPortAccess()) {
        ReportStartFailed(events, "port access refused: " + board->RefusalReason());
        service.ReportStopped(static_cast<DWORD>(kExitPortAccessRefused));
        return kExitPortAccessRefused;
    }
    host.Session().Start();
    host.KeepHistoryIn(JoinPath(ParentFolder(options.settingsPath), kHistoryFileName));
    host.UseSettingsFile(options.settingsPath);
    // An export that cannot start is reported, but the service carries on with readings, alarms
    // and the guard.
    if (std::string error; !host.StartExport(error)) {
        ReportExportFailed(events, error);
    }
    host.ApplyStartProfile(WallClockNow());

    // Re-reads the host's current settings and export on each call, so after a reload the activity
    // file reflects the new values.
    const auto activity = [&] {
        return ActivityOf(options.settingsPath, host.CurrentSettings(), host.Export());
    };
    bool running = false;
    SystemTickClock clock;
    RunTickLoop(clock, options.intervalMs, [&](TimeMs now) {
        // The reload is taken before the tick so that tick already runs with the new settings.
        if (TakeReloadRequest()) {
            host.Reload(options.settingsPath);
            WriteServiceActivity(activity());
        }
        host.Tick(now);
        // Running is reported once, after the first full tick, and not at all if a stop is already
        // pending.
        if (!running && !StopRequested()) {
            running = true;
            const ServiceActivity now = activity();
            WriteServiceActivity(now);
            service.ReportRunning();
            ReportStarted(events, ServingText(now));
        }
        // The callback always returns true; it never ends the loop itself.
        return true;
    });
    RemoveServiceActivity();
    host.StopExport();
    // Notifications get at most kNotifyStopLimitMs to drain; targets still holding events are
    // reported.
    ReportNotificationsUnsent(events, host.StopNotifications(kNotifyStopLimitMs));
    ReportStopped(events);
    service.ReportStopped(kExitDone);
    return kExitDone;
}
