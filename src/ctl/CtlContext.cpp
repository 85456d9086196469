/*
 * Holds what one command-line run shares: its options, its output streams and a reporter that
 * writes each message, prefixed with the program's name, to the error stream and flushes it. Start
 * builds the run in order: the log folder, then the board (simulated or the system's), then a
 * SessionHost over the board. The session starts only once port access is granted, and the
 * settings file is attached last.
 */
#include "ctl/CtlContext.h"

#include "ctl/ExitCode.h"
#include "ctl/ProgramVersion.h"
#include "export/LocalTimestamp.h"
#include "platform/Folders.h"
#include "settings/SettingsFile.h"

std::string TimeText(TimeMs time) {
    const auto local = ToLocalTimestamp(time);
    // Falls back to the raw millisecond count when no local time can be formed.
    return local ? local->dateTime : std::to_string(time);
}

CtlContext::CtlContext(const CtlOptions& options, std::FILE* out, std::FILE* err)
    : options(options), out(out), err(err),
      reporter([this](const std::string& text) { Tell(text); }) {}

void CtlContext::Tell(const std::string& text) const {
    std::fprintf(err, "sorvanectl: %s\n", text.c_str());
    std::fflush(err);
}

std::string CtlContext::SettingsPath() const {
    return options.configFile.value_or(DefaultSettingsPath());
}

// A log folder given on the command line turns the CSV log on, overriding the settings' own
// choice.
Settings WithLogOption(const CtlOptions& options, Settings settings) {
    if (options.logDirectory) {
        settings.log.enabled = true;
        settings.log.directory = *options.logDirectory;
    }
    return settings;
}

std::optional<int> CtlContext::Start(SimulatedBoard::Clock clock,
                                     std::function<Settings(Settings)> overrides) {
    // The folder is made before any board is opened, so a log that cannot be written ends the run
    // before any port is touched.
    if (settings.log.enabled && !settings.log.directory.empty()) {
        if (const std::error_code error = CreateFolders(settings.log.directory)) {
            Tell("cannot write the CSV log in " + settings.log.directory + ": " + error.message());
            return kExitCannotServe;
        }
    }
    if (options.simulate) {
        if (const std::string problem = SimulatedFaultProblem(); !problem.empty()) {
            Tell(problem);
            return kExitUsage;
        }
        Tell("running on the simulated board");
        board = OpenSimulatedBoard(clock);
    } else {
        board = OpenSystemBoard();
    }
    host = std::make_unique<SessionHost>(board->Io(), board->Arbiter(), settings, reporter,
                                         SessionHost::Options{.simulated = options.simulate,
                                                              .version = kProgramVersion,
                                                              .tickInterval = options.intervalMs,
                                                              .overrides = std::move(overrides)});
    if (!Session().GrantPortAccess()) {
        Tell("port access refused: " + board->RefusalReason());
        return kExitPortAccessRefused;
    }
    Session().Start();
    host->UseSettingsFile(SettingsPath());
    return std::nullopt;
}
