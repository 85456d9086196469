#include "ctl/CtlContext.h"

#include "ctl/EventText.h"
#include "ctl/ExitCode.h"
#include "export/LocalTimestamp.h"
#include "platform/Folders.h"

std::string TimeText(TimeMs time) {
    const auto local = ToLocalTimestamp(time);
    return local ? local->dateTime : std::to_string(time);
}

void CtlContext::Tell(const std::string& text) const {
    std::fprintf(err, "sorvanectl: %s\n", text.c_str());
    std::fflush(err);
}

Settings WithLogOption(const CtlOptions& options, Settings settings) {
    if (options.logDirectory) {
        settings.log.enabled = true;
        settings.log.directory = *options.logDirectory;
    }
    return settings;
}

std::optional<int> CtlContext::Start(SimulatedBoard::Clock clock) {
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
    session = std::make_unique<MonitoringSession>(
        board->Io(), board->Arbiter(), settings, [] {}, options.intervalMs);
    if (!session->GrantPortAccess()) {
        Tell("port access refused: " + board->RefusalReason());
        return kExitPortAccessRefused;
    }
    session->Start();
    return std::nullopt;
}

void CtlContext::TellEvents() {
    MonitoringSession::Listeners listeners;
    listeners.alarm = [this](const AlarmEvent& event) {
        Tell(TimeText(event.time) + " " + AlarmEventText(event));
    };
    listeners.guard = [this](const GuardEvent& event) {
        Tell(TimeText(event.time) + " " + GuardEventText(event));
    };
    listeners.logFailed = [this](const std::string& error) {
        Tell("the CSV log failed, trying again every log interval: " + error);
    };
    listeners.logRecovered = [this](long long rowsMissed) {
        Tell("the CSV log writes again; " + std::to_string(rowsMissed) + " rows are missing");
    };
    listeners.logDeleteFailed = [this](const std::string& error) {
        Tell("an old CSV log file stays: " + error);
    };
    session->SetListeners(std::move(listeners));
}
