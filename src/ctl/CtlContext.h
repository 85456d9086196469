#pragma once

#include "ctl/CtlOptions.h"
#include "ctl/StderrReporter.h"
#include "session/SessionBoard.h"
#include "session/SessionHost.h"
#include "settings/Settings.h"

#include <cstdio>
#include <memory>
#include <optional>

// What every subcommand starts from: its options, the output streams, the settings and the
// board with a session host on it.
struct CtlContext {
    CtlContext(const CtlOptions& options, std::FILE* out, std::FILE* err);

    const CtlOptions& options;
    std::FILE* out;
    std::FILE* err;
    Settings settings;
    std::unique_ptr<SessionBoard> board;
    StderrReporter reporter;
    std::unique_ptr<SessionHost> host;

    // Prints one line on stderr: "sorvanectl: <text>".
    void Tell(const std::string& text) const;
    // Makes the CSV log's folder when the log is on, opens the board and starts the session on
    // it, journaling beside the settings file, with `overrides` put over the settings at every
    // reload; an exit code when that cannot be done.
    std::optional<int> Start(SimulatedBoard::Clock clock,
                             std::function<Settings(Settings)> overrides = {});
    MonitoringSession& Session() { return host->Session(); }
    // --config FILE, else the shared settings file.
    std::string SettingsPath() const;
    // Tells the session's alarm, thermal-guard, log and bus events on stderr, one line each.
    void TellEvents() { reporter.TellEvents(); }
};

// `settings` with --log DIR's CSV log in DIR; without the option the settings file's log section
// applies.
Settings WithLogOption(const CtlOptions& options, Settings settings);

// A tick's local time as the terminal shows it.
std::string TimeText(TimeMs time);

int RunRead(CtlContext& context);
int RunWatch(CtlContext& context);
// The exit code of a voltage setting's outcome.
int ApplyExitCode(MonitoringSession::ApplyResult result);

int RunSet(CtlContext& context);
int RunJournal(CtlContext& context);
int RunProfile(CtlContext& context);
int RunServe(CtlContext& context);
int RunNotify(CtlContext& context);
#ifdef _WIN32
int RunService(CtlContext& context);
#endif
// On other systems it tells that it is for Windows only.
int RunLogon(CtlContext& context);
