/*
 * Implements `sorvanectl notify test`. It first checks the action and the optional target name
 * against the settings. It then builds a Notifier over the settings' targets, with senders sharing
 * one platform HTTP client, sends one test event and prints each target's answer on stdout.
 */
#include "ctl/CtlContext.h"
#include "ctl/ExitCode.h"
#include "notify/Notifier.h"
#include "notify/NotifySenders.h"
#include "platform/HostName.h"
#include "session/WallClock.h"

#include <algorithm>

namespace {

constexpr const char* kTestAction = "test";

} // namespace

// `notify test [TARGET]`: a test event sent at once to the targets, each one's answer on a line.
int RunNotify(CtlContext& context) {
    const std::vector<std::string>& positional = context.options.positional;
    if (positional.empty() || positional[0] != kTestAction) {
        context.Tell("notify: give the action 'test'; see 'sorvanectl help notify'");
        return kExitUsage;
    }
    // An empty name means every target.
    const std::string only = positional.size() > 1 ? positional[1] : std::string();
    const auto& targets = context.settings.notify.targets;
    if (targets.empty()) {
        context.Tell("notify: the settings name no notify target");
        return kExitUsage;
    }
    // An unknown target name is rejected before any client is made or anything is sent.
    if (!only.empty() && std::ranges::none_of(targets, [&only](const NotifyTarget& target) {
            return target.name == only;
        })) {
        context.Tell("notify: no notify target is named \"" + only + "\"");
        return kExitUsage;
    }
    std::shared_ptr<HttpClient> client = MakePlatformHttpClient();
    DeliveryOptions options;
    options.clock = SteadyMilliseconds;
    Notifier notifier(
        context.settings.notify,
        [&client](const NotifyTarget& target) {
            return MakeNotifySender(target, client, NotifyLanguage::Chinese);
        },
        options);
    bool allDelivered = true;
    for (const auto& [target, result] : notifier.SendNow(
             PlainNotifyEvent(NotifyEventKind::Test, HostName(), WallClockNow()), only)) {
        std::fprintf(context.out, "%s: %s (%s)\n", target.c_str(),
                     result.delivered ? "delivered" : "FAILED", result.answer.c_str());
        // One failed target makes the exit code 12, but the remaining results are still printed.
        allDelivered = allDelivered && result.delivered;
    }
    return allDelivered ? kExitDone : kExitNotifyFailed;
}
