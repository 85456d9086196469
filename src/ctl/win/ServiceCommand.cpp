/*
 * Carries out `sorvanectl service ACTION` on Windows. Install, uninstall, start, stop and status
 * drive the service control manager through ServiceControl. Run is the entry point the manager
 * starts; it hands the session to RunServiceSession, with events going to the event log. Install
 * registers `service run` plus --simulate and --config as given, then prepares the secured
 * settings folder (only without --config) and registers the event source; if either step fails, it
 * removes the service again. Status combines the manager's state, what the running process
 * reported, and what the settings file asks for; failures go through Fail, which picks the exit
 * code.
 */
#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "ctl/win/ServiceCommandLine.h"
#include "export/ExportPublisher.h"
#include "platform/ListenAddress.h"
#include "platform/Utf8Path.h"
#include "platform/win/AdminOnlyFolder.h"
#include "platform/win/AdministratorsOnlyFile.h"
#include "platform/win/CodePageText.h"
#include "platform/win/EventLog.h"
#include "platform/win/SecurityRefusal.h"
#include "platform/win/ServiceControl.h"
#include "platform/win/ServiceHost.h"
#include "platform/win/ServiceSettingsFolder.h"
#include "platform/win/Win32Error.h"
#include "service/ServiceActivity.h"
#include "service/ServiceEvents.h"
#include "service/ServiceRun.h"
#include "settings/SettingsFile.h"

#include <shellapi.h>

#include <optional>

namespace {

const std::wstring kServiceName = L"Sorvane";
constexpr const wchar_t* kDisplayName = L"Sorvane hardware monitor";
constexpr const wchar_t* kDescription =
    L"Reads the board's temperatures, voltages and fan speeds every 500 ms, raises alarms, runs "
    L"the thermal guard, keeps the CSV log and publishes the readings for Prometheus, as its "
    L"settings file says.";
constexpr const char* kSettingsName = "settings.json";
constexpr DWORD kStopWaitMs = 10000;
constexpr DWORD kStartWaitMs = 10000;
// Start polls every kPollMs for at most kStartWaitMs, which allows at most 100 state queries
// before it gives up with a timeout.
constexpr DWORD kPollMs = 100;
// Room, in wide characters, for the longest extended-length path Windows allows, plus its
// terminator.
constexpr std::size_t kLongPath = 32768;

// Tells why `action` failed; its exit code.
int Fail(const CtlContext& context, const std::string& action, const std::error_code& error) {
    const std::string head = "service " + action + ": ";
    // Access denied, an existing service and a missing service each get their own line and exit
    // code. Any other error prints the system's message and gives kExitServiceFailed.
    if (IsWin32Error(error, ERROR_ACCESS_DENIED)) {
        context.Tell(head + "administrator rights are needed; run it from a console opened as "
                            "administrator");
        return kExitNeedsAdministrator;
    }
    if (IsWin32Error(error, ERROR_SERVICE_EXISTS) ||
        IsWin32Error(error, ERROR_DUPLICATE_SERVICE_NAME)) {
        context.Tell(head + "the service Sorvane is already installed");
        return kExitServiceState;
    }
    if (IsWin32Error(error, ERROR_SERVICE_DOES_NOT_EXIST)) {
        context.Tell(head + "the service Sorvane is not installed");
        return kExitServiceState;
    }
    context.Tell(head + error.message());
    return kExitServiceFailed;
}

std::wstring ProgramPath() {
    std::wstring path(kLongPath, L'\0');
    // GetModuleFileNameW returns the number of characters copied, not counting the terminator, so
    // the resize trims the buffer to the path. A return of 0 leaves it empty.
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::string FullPath(const std::string& path) {
    // Makes a relative --config absolute against the current folder, so the registered command
    // line does not depend on where install was run from.
    const std::wstring wide = WideFromUtf8(path);
    std::wstring full(kLongPath, L'\0');
    full.resize(
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return Utf8FromWide(full);
}

std::string DefaultServiceSettings() {
    return JoinPath(ServiceSettingsFolder(), kSettingsName);
}

// The settings file a registered command line names with --config, else the default.
std::string SettingsOf(const std::wstring& commandLine) {
    int count = 0;
    // Splits the registered command line as Windows does. When --config appears more than once,
    // the last one wins; a trailing --config with nothing after it is passed over.
    wchar_t** arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    std::string settings = DefaultServiceSettings();
    for (int i = 0; arguments != nullptr && i + 1 < count; ++i) {
        if (std::wstring_view(arguments[i]) == L"--config") {
            settings = Utf8FromWide(arguments[i + 1]);
        }
    }
    LocalFree(arguments);
    return settings;
}

// A --config file that users other than administrators could change would let them choose
// where the SYSTEM account writes: refused (usage).
std::optional<int> RefuseChangeableConfig(const CtlContext& context, const std::string& path) {
    const std::error_code error = CheckAdministratorsOnlyFile(path);
    if (!error) {
        return std::nullopt;
    }
    // An error that is not a security refusal goes through Fail as an install error. A refusal is
    // a usage error, told with advice on where to keep the file.
    if (error.category() != SecurityRefusalCategory()) {
        return Fail(context, "install", error);
    }
    context.Tell("service install: --config " + path + ": " + error.message() +
                 "; keep the service's settings where only administrators can change them, such "
                 "as " +
                 ServiceSettingsFolder());
    return kExitUsage;
}

// The service's own folder, secured, with a settings file that serves on loopback when it has
// none (never over one); the exit code when it cannot be had.
std::optional<int> PrepareSettingsFolder(const CtlContext& context) {
    const std::string folder = ServiceSettingsFolder();
    if (const std::error_code error = CreateAdminOnlyFolder(folder)) {
        if (error.category() != SecurityRefusalCategory()) {
            return Fail(context, "install", error);
        }
        context.Tell("service install: " + folder + ": " + error.message() +
                     "; remove it and install again");
        return kExitServiceFailed;
    }
    const std::string path = JoinPath(folder, kSettingsName);
    // An existing settings file is kept whatever it says; only a missing one gets the first
    // settings below.
    if (GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    // The first settings are the defaults, with the export on ExportPublisher::kDefaultListen.
    Settings first;
    first.exporting.listen = ExportPublisher::kDefaultListen;
    SettingsFile file(path);
    const std::vector<SettingsError> errors = file.Save(first);
    if (!errors.empty()) {
        context.Tell("service install: " + errors.front().Message());
        return kExitServiceFailed;
    }
    return std::nullopt;
}

int Install(CtlContext& context) {
    const CtlOptions& options = context.options;
    const std::wstring program = ProgramPath();
    std::vector<std::wstring> arguments{L"service", L"run"};
    if (options.simulate) {
        arguments.push_back(L"--simulate");
    }
    const std::string settings =
        options.configFile ? FullPath(*options.configFile) : DefaultServiceSettings();
    // The --config file is checked before anything is installed, so a refused file leaves the
    // system untouched.
    if (options.configFile) {
        if (const auto refused = RefuseChangeableConfig(context, settings)) {
            return *refused;
        }
        arguments.insert(arguments.end(), {L"--config", WideFromUtf8(settings)});
    }
    const ServiceDefinition service{kServiceName, kDisplayName, kDescription,
                                    ServiceCommandLine(program, arguments)};
    if (const std::error_code error = ServiceControl::Install(service)) {
        return Fail(context, "install", error);
    }
    // The service is already installed at this point, so a failed folder preparation removes it
    // again, with a stop wait of 0.
    if (const auto failed = options.configFile ? std::nullopt : PrepareSettingsFolder(context)) {
        ServiceControl::Uninstall(kServiceName, 0);
        return *failed;
    }
    // The event source is registered with the program's own path. If this fails, the service is
    // removed as well.
    if (const std::error_code error = RegisterEventSourceFile(kServiceName, program)) {
        ServiceControl::Uninstall(kServiceName, 0);
        return Fail(context, "install", error);
    }
    std::fprintf(context.out, "installed the service Sorvane: %s\nsettings: %s\n",
                 Utf8FromWide(service.commandLine).c_str(), settings.c_str());
    return kExitDone;
}

int Uninstall(CtlContext& context) {
    // Waits up to kStopWaitMs for the service to stop. The event source is removed only after the
    // uninstall has succeeded.
    if (const std::error_code error = ServiceControl::Uninstall(kServiceName, kStopWaitMs)) {
        return Fail(context, "uninstall", error);
    }
    RemoveEventSourceFile(kServiceName);
    std::fputs("removed the service Sorvane\n", context.out);
    return kExitDone;
}

// Starts the service and waits until it runs or has stopped again.
int Start(CtlContext& context) {
    const std::error_code error = ServiceControl::Start(kServiceName);
    // A service that is already running is not an error: it is reported on out, and the exit code
    // is kExitDone.
    if (IsWin32Error(error, ERROR_SERVICE_ALREADY_RUNNING)) {
        std::fputs("the service Sorvane is already running\n", context.out);
        return kExitDone;
    }
    if (error) {
        return Fail(context, "start", error);
    }
    ServiceState state;
    // Each round queries the state. Running means success; stopped means the service failed while
    // starting. Any other state sleeps kPollMs and asks again, and running out of time is reported
    // as a request timeout.
    for (DWORD waited = 0; waited < kStartWaitMs; waited += kPollMs) {
        if (const std::error_code queried = ServiceControl::Query(kServiceName, state)) {
            return Fail(context, "start", queried);
        }
        if (state.state == SERVICE_RUNNING) {
            std::fprintf(context.out, "the service Sorvane is running (process %lu)\n",
                         state.processId);
            return kExitDone;
        }
        if (state.state == SERVICE_STOPPED) {
            context.Tell("service start: the service Sorvane stopped again; the Application "
                         "event log says why");
            return kExitServiceFailed;
        }
        Sleep(kPollMs);
    }
    return Fail(context, "start", Win32Error(ERROR_SERVICE_REQUEST_TIMEOUT));
}

int Stop(CtlContext& context) {
    if (const std::error_code error = ServiceControl::Stop(kServiceName, kStopWaitMs)) {
        return Fail(context, "stop", error);
    }
    std::fputs("the service Sorvane is stopped\n", context.out);
    return kExitDone;
}

const char* StateName(DWORD state) {
    switch (state) {
    case SERVICE_RUNNING:
        return "running";
    case SERVICE_START_PENDING:
        return "starting";
    case SERVICE_STOP_PENDING:
        return "stopping";
    case SERVICE_STOPPED:
        return "stopped";
    default:
        return "paused";
    }
}

// The export and log lines of `activity`, indented.
void PrintActivity(std::FILE* out, const ServiceActivity& activity) {
    // An empty value prints "off". For a non-empty one, the pointer points into the activity,
    // which outlives the printf call.
    const auto off = [](const std::string& value) { return value.empty() ? "off" : value.c_str(); };
    // An empty http with a non-empty asked address means the service was asked to serve but is not
    // serving.
    if (activity.http.empty() && !activity.httpAsked.empty()) {
        std::fprintf(out,
                     "  http: not serving (asked for %s; the Application event log says why)\n",
                     activity.httpAsked.c_str());
    } else {
        std::fprintf(out, "  http: %s\n", off(activity.http));
    }
    std::fprintf(out, "  textfile: %s\n  log: %s\n", off(activity.textfile), off(activity.log));
}

std::string HttpUrl(const ListenAddress& address) {
    return "http://" + FormatListenAddress(address) + "/";
}

// The address a running service serves on or was asked for, as the file would ask for it.
std::string AskedHttp(const ServiceActivity& activity) {
    // With no served URL, the asked host:port is put into the same URL form AskedBy produces, so
    // Status can compare the two. An address that cannot be parsed gives an empty string.
    if (activity.http.empty()) {
        const auto address = ParseListenAddress(activity.httpAsked);
        return address ? HttpUrl(*address) : std::string();
    }
    return activity.http;
}

// What the settings file at `path` asks for, in the form the service tells what it does.
ServiceActivity AskedBy(const std::string& path) {
    SettingsFile file(path);
    // Load's errors are not looked at; what is described is the values Load leaves.
    file.Load();
    const Settings& settings = file.Values();
    ServiceActivity asked;
    asked.settings = path;
    if (const auto address = ParseListenAddress(settings.exporting.listen)) {
        asked.http = HttpUrl(*address);
    }
    if (!settings.exporting.textfile.empty()) {
        asked.textfile = JoinPath(settings.exporting.textfile, ExportPublisher::kTextfileName);
    }
    // The log shows its directory only when logging is enabled; otherwise it stays empty and
    // prints as off.
    if (settings.log.enabled) {
        asked.log = settings.log.directory;
    }
    return asked;
}

// The state, the process, what the running service does as it told it, and what the settings
// file asks for where that differs (or nothing runs).
int Status(CtlContext& context) {
    ServiceState state;
    if (const std::error_code error = ServiceControl::Query(kServiceName, state)) {
        // A service that does not exist is an answer, not a failure: Status prints "not installed"
        // and exits with kExitDone.
        if (!IsWin32Error(error, ERROR_SERVICE_DOES_NOT_EXIST)) {
            return Fail(context, "status", error);
        }
        std::fputs("Sorvane: not installed\n", context.out);
        return kExitDone;
    }
    std::FILE* out = context.out;
    std::fprintf(out, "Sorvane: %s", StateName(state.state));
    if (state.processId != 0) {
        std::fprintf(out, " (process %lu)", state.processId);
    }
    const std::string settingsPath = SettingsOf(state.commandLine);
    std::fprintf(out, "\ncommand line: %s\nsettings: %s\n", Utf8FromWide(state.commandLine).c_str(),
                 settingsPath.c_str());
    std::optional<ServiceActivity> running;
    if (state.processId != 0) {
        running = ReadServiceActivity();
        // Activity reported under a process id other than the one the manager names is not the
        // running service's, so it is dropped.
        if (running && running->processId != state.processId) {
            running.reset();
        }
        if (running) {
            std::fputs("now:\n", out);
            PrintActivity(out, *running);
        } else {
            std::fputs("now: not told yet (the service is starting)\n", out);
        }
    }
    ServiceActivity asked = AskedBy(settingsPath);
    // The settings file's part is printed when no activity was reported, or when any of http,
    // textfile or log differs from what is running.
    if (!running || asked.http != AskedHttp(*running) || asked.textfile != running->textfile ||
        asked.log != running->log) {
        std::fputs(running ? "the settings file, at the next reload or start:\n"
                           : "the settings file, at the next start:\n",
                   out);
        PrintActivity(out, asked);
    }
    return kExitDone;
}

// What the service control manager starts; from a console it says so.
int Run(CtlContext& context) {
    const std::string settings =
        context.options.configFile ? *context.options.configFile : DefaultServiceSettings();
    const auto events = OpenEventLogSink(kServiceName);
    int exit = kExitDone;
    // exit stays kExitDone unless the callback runs and stores the session's exit code in it.
    const std::error_code error = ServiceHost::Run(kServiceName, [&](ServiceHost& host) {
        exit = RunServiceSession(
            host, {settings, context.options.simulate, context.options.intervalMs}, *events);
    });
    if (!error) {
        return exit;
    }
    // The manager connection gives this error when the process was not started by the service
    // control manager, as when run from a console.
    if (IsWin32Error(error, ERROR_FAILED_SERVICE_CONTROLLER_CONNECT)) {
        context.Tell("service run is what the service control manager starts, not a console; "
                     "use `sorvanectl service start`, or `sorvanectl serve` to serve from here");
        return kExitUsage;
    }
    return Fail(context, "run", error);
}

} // namespace

int RunService(CtlContext& context) {
    const std::vector<std::string>& words = context.options.positional;
    // No words gives an empty action, which falls through to the usage line and shows ''.
    const std::string action = words.empty() ? std::string() : words[0];
    if (action == "install") {
        return Install(context);
    }
    if (action == "uninstall") {
        return Uninstall(context);
    }
    if (action == "start") {
        return Start(context);
    }
    if (action == "stop") {
        return Stop(context);
    }
    if (action == "status") {
        return Status(context);
    }
    if (action == "run") {
        return Run(context);
    }
    context.Tell("service: give install, uninstall, start, stop, status or run, not '" + action +
                 "'");
    return kExitUsage;
}
