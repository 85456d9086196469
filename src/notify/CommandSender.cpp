/*
 * Delivers an event by running the target's program with the event described in environment
 * variables. It then maps how the run ended to a delivered flag and a status text.
 */
#include "notify/CommandSender.h"

#include "notify/HttpTargetSender.h"
#include "notify/NotifyMessage.h"
#include "platform/RunProgram.h"
#include "settings/NotifySection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMsPerSecond = 1000;

} // namespace

CommandSender::CommandSender(NotifyTarget target) : m_target(std::move(target)) {}

SendResult CommandSender::Send(const NotifyEvent& event, TimeMs timeoutMs) {
    // The target's limit in seconds is rounded to milliseconds (2.5 gives 2500), and the shorter
    // of it and the caller's timeout applies.
    const auto limit = static_cast<TimeMs>(std::llround(m_target.timeoutSeconds * kMsPerSecond));
    const ProgramRun run =
        RunProgram(m_target.argv, CommandEnvironment(event), std::min(limit, timeoutMs));
    switch (run.outcome) {
    case ProgramRun::Outcome::Exited:
        return {run.exitCode == 0, "exit " + std::to_string(run.exitCode)};
    case ProgramRun::Outcome::TimedOut:
        return {false, "ended after its time limit"};
    // Any other outcome means the program did not start; the text names its first argument and the
    // run's error.
    default:
        return {false, "could not start " + m_target.argv.front() + ": " + run.error};
    }
}

std::vector<std::pair<std::string, std::string>> CommandEnvironment(const NotifyEvent& event) {
    return {{"SORVANE_EVENT", std::string(NotifyEventName(event.kind))},
            {"SORVANE_SENSOR",
             event.sensor
                 ? std::string(Utf8Chars(g_sensors[SensorIndex(*event.sensor)].englishName))
                 : ""},
            {"SORVANE_VALUE", ValueText(event)},
            {"SORVANE_LIMIT", LimitText(event)},
            {"SORVANE_HOST", event.host},
            {"SORVANE_TIME", Rfc3339Utc(event.time)}};
}
