#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "ctl/ReadingsText.h"
#include "log/CsvFormat.h"
#include "platform/StopRequest.h"
#include "session/SensorLabelsOf.h"
#include "session/SystemTickClock.h"
#include "session/TickLoop.h"

namespace {

using TickResult = MonitoringSession::TickResult;

} // namespace

// Ticks at a fixed rate until the count is reached or a stop is asked for; a stop ends the
// tick in hand first, so the log's last row is whole.
int RunWatch(CtlContext& context) {
    InstallStopHandler();
    const CtlOptions& options = context.options;
    context.settings = WithLogOption(context.options, context.settings);
    if (const auto exit = context.Start(SimulatedBoard::Clock::Real)) {
        return *exit;
    }
    context.TellEvents();
    const bool csv = options.format == CtlOptions::Format::Csv;
    const SensorLabels labels = SensorLabelsOf(context.Session().CurrentSettings());
    if (csv) {
        std::fputs(CsvHeaderRows(labels).c_str(), context.out);
    }
    long long ticks = 0;
    SystemTickClock clock;
    RunTickLoop(clock, options.intervalMs, [&](TimeMs now) {
        if (context.host->Tick(now) == TickResult::Read) {
            const Readings& readings = *context.Session().Latest();
            const std::string line =
                csv ? CsvRow(readings)
                    : TimeText(now) + "  " + ReadingsLine(readings, labels) + "\n";
            std::fputs(line.c_str(), context.out);
            std::fflush(context.out);
        }
        return !options.count || ++ticks < *options.count;
    });
    for (const std::string& unsent : context.host->StopNotifications(kNotifyStopLimitMs)) {
        context.Tell("notifications left at the stop: " + unsent);
    }
    StopFinished();
    return kExitDone;
}
