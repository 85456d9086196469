#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "export/ExportPublisher.h"
#include "platform/LanAddresses.h"
#include "platform/ListenAddress.h"
#include "platform/ReloadRequest.h"
#include "platform/StopRequest.h"
#include "platform/Utf8Path.h"
#include "readings/HistoryFile.h"
#include "session/SystemTickClock.h"
#include "session/TickLoop.h"
#include "session/WallClock.h"
#include "settings/SettingsFile.h"

namespace {

constexpr int kLargestPort = 65535;

// Why `listen` is not an address to listen on: a port out of range is named.
std::string ListenProblem(const std::string& listen) {
    const auto colon = listen.rfind(':');
    const std::string port = colon == std::string::npos ? "" : listen.substr(colon + 1);
    const bool digits = !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
    if (digits && (port.size() > 5 || std::stoi(port) > kLargestPort)) {
        return "port " + port + " is outside 0..65535";
    }
    return "expected host:port";
}

// The export as the options give it, else as the settings file does, else on the default address.
ExportSettings ExportOf(const CtlOptions& options, const ExportSettings& file) {
    return {options.listen.value_or(file.listen.empty() ? ExportPublisher::kDefaultListen
                                                        : file.listen),
            options.textfileDirectory.value_or(file.textfile)};
}

// Says where the export goes: the address actually bound (its port may have been chosen by the
// system), whether the network can reach it, and the textfile.
void TellServing(const CtlContext& context, ListenAddress address, const ExportSettings& exporting,
                 const ExportPublisher& publisher) {
    address.port = publisher.Port();
    context.Tell("serving on http://" + FormatListenAddress(address) +
                 "/ (the live page, /metrics, /data.json)");
    for (const std::string& reached : LanListenAddresses(address, LanAddresses())) {
        context.Tell("  from the network: http://" + reached + "/");
    }
    if (!publisher.LoopbackOnly()) {
        context.Tell("the readings are open to the network: anyone who reaches this port reads "
                     "them, without a password");
    }
    if (!exporting.textfile.empty()) {
        const std::string file = JoinPath(exporting.textfile, ExportPublisher::kTextfileName);
        context.Tell("writing " + file + " every " +
                     std::to_string(ExportPublisher::kTextfileIntervalMs / 1000) + " s");
    }
}

// The settings serve runs with: the file's, with what its command line says in their place.
Settings ServeSettings(const CtlOptions& options, Settings settings) {
    settings.exporting = ExportOf(options, settings.exporting);
    return WithLogOption(options, std::move(settings));
}

} // namespace

// Ticks at a fixed rate and publishes every tick until a stop is asked for; then the server
// stops accepting, and the textfile and the log are brought up to the last tick. SIGHUP reads the
// settings file again.
int RunServe(CtlContext& context) {
    const CtlOptions& options = context.options;
    context.settings = ServeSettings(options, context.settings);
    const ExportSettings& exporting = context.settings.exporting;
    const std::optional<ListenAddress> address = ParseListenAddress(exporting.listen);
    if (!address) {
        context.Tell((options.listen ? "--listen " : "export.listen ") + exporting.listen + ": " +
                     ListenProblem(exporting.listen));
        return kExitUsage;
    }
    // Before anything is told: a stop asked for from the first line on ends serve cleanly.
    InstallStopHandler();
    InstallReloadHandler();
    const auto overrides = [&options](Settings settings) {
        return ServeSettings(options, std::move(settings));
    };
    if (const auto exit = context.Start(SimulatedBoard::Clock::Real, overrides)) {
        return *exit;
    }
    context.TellEvents();
    SessionHost& host = *context.host;
    std::string error;
    if (!host.StartExport(error)) {
        context.Tell("cannot serve: " + error);
        return kExitCannotServe;
    }
    TellServing(context, *address, exporting, *host.Export());
    host.ApplyStartProfile(WallClockNow());

    const std::string settingsPath = context.SettingsPath();
    host.KeepHistoryIn(JoinPath(ParentFolder(settingsPath), kHistoryFileName));
    SystemTickClock clock;
    RunTickLoop(clock, options.intervalMs, [&](TimeMs now) {
        if (TakeReloadRequest()) {
            host.Reload(settingsPath);
        }
        host.Tick(now);
        return true;
    });
    host.StopExport();
    for (const std::string& unsent : host.StopNotifications(kNotifyStopLimitMs)) {
        context.Tell("notifications left at the stop: " + unsent);
    }
    StopFinished();
    return kExitDone;
}
