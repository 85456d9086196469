/*
 * Drives the notifier end to end against local endpoints: a plain HTTP receiver, a TLS receiver
 * and shell commands. Most tests build a Notifier whose senders come from MakeNotifySender over
 * one platform HTTP client, start it, post a raise and then a clear, and poll with WaitFor until
 * the receiver's requests or the notifier's counts reach the expected number. Only then do they
 * check methods, headers, bodies and reports. The TLS test calls SendNow on a Notifier that is
 * never started, and the command tests call CommandSender::Send directly.
 */
#include "notify/CommandSender.h"
#include "notify/Notifier.h"
#include "notify/NotifyReceiver.h"
#include "notify/NotifySenders.h"
#include "notify/TlsReceiver.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

constexpr const char* kToken = "tk_loopback_93b1d2";
// A wait fails only after 20 seconds, so a passing test costs only as long as delivery really
// takes; kPoll sets how often the condition is tested again.
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPoll = std::chrono::milliseconds(5);

// Waits until `done` holds or the patience runs out; whether it held.
bool WaitFor(const std::function<bool()>& done) {
    // The deadline is fixed once on the steady clock, so changes to the wall clock cannot shorten
    // or stretch a wait.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        // The condition is tested once more after each sleep before the deadline is checked, so a
        // result that arrives just at the deadline still counts.
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// Both kinds share the sensor and the value 71, but the limit is 70 for a raise and 65 for a
// clear; the command test expects exactly "71 °C" and "70 °C" from a raise.
NotifyEvent AlarmEvent(NotifyEventKind kind) {
    NotifyEvent event = PlainNotifyEvent(kind, "loopback-rig", 1'797'297'631'250);
    event.sensor = Sensor::CpuTemp;
    event.alarm = AlarmKind::High;
    event.value = 71;
    event.limit = kind == NotifyEventKind::AlarmRaised ? 70 : 65;
    return event;
}

// Real workers and the platform's HTTP client, retrying quickly.
std::unique_ptr<Notifier> RealNotifier(const std::vector<NotifyTarget>& targets) {
    std::shared_ptr<HttpClient> client = MakePlatformHttpClient();
    DeliveryOptions options;
    // Short retry settings keep the error and give-up tests well inside the 20-second patience.
    options.retry = {.firstDelay = 50, .longestDelay = 200, .giveUpAfter = 2'000};
    options.clock = SteadyMilliseconds;
    auto notifier = std::make_unique<Notifier>(
        NotifySettings{targets},
        [client](const NotifyTarget& target) {
            return MakeNotifySender(target, client, NotifyLanguage::Chinese);
        },
        options);
    // Started before it is returned, so callers can Post at once.
    notifier->Start();
    return notifier;
}

NotifyTarget HttpTarget(const std::string& name, NotifyTargetType type, const std::string& url) {
    NotifyTarget target;
    target.name = name;
    target.type = type;
    target.url = url;
    return target;
}

TEST(NotifyLoopback, WebhookAndNtfyReceiveTheRaiseThenTheClearThroughTheHttpClient) {
    NotifyReceiver hook;
    NotifyReceiver ntfy;
    NotifyTarget ntfyTarget = HttpTarget("phone", NotifyTargetType::Ntfy, ntfy.Url("/hot"));
    ntfyTarget.token = kToken;
    const auto notifier = RealNotifier(
        {HttpTarget("hook", NotifyTargetType::Webhook, hook.Url("/alerts")), ntfyTarget});
    notifier->Post(AlarmEvent(NotifyEventKind::AlarmRaised));
    notifier->Post(AlarmEvent(NotifyEventKind::AlarmCleared));
    // Asserted rather than expected, so the indexing into both request lists below is known to be
    // in range.
    ASSERT_TRUE(
        WaitFor([&] { return hook.Requests().size() == 2 && ntfy.Requests().size() == 2; }));

    const auto hooks = hook.Requests();
    EXPECT_EQ(hooks[0].method, "POST");
    EXPECT_EQ(hooks[0].target, "/alerts");
    // Header names are looked up in lower case because the receiver stores them lowered.
    EXPECT_EQ(hooks[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(hooks[0].body)["status"], "firing");
    EXPECT_EQ(nlohmann::json::parse(hooks[1].body)["status"], "resolved");

    const auto posts = ntfy.Requests();
    EXPECT_EQ(posts[0].target, "/hot");
    EXPECT_EQ(posts[0].headers.at("authorization"), std::string("Bearer ") + kToken);
    // The raise goes out with high priority and the clear with default priority.
    EXPECT_EQ(posts[0].headers.at("priority"), "high");
    EXPECT_EQ(posts[1].headers.at("priority"), "default");
    // The value must appear with its unit in the Chinese-language body.
    EXPECT_NE(posts[0].body.find("71 °C"), std::string::npos);
    EXPECT_TRUE(notifier->Stop(1'000).empty());
}

TEST(NotifyLoopback, AReceiverAnsweringErrorsGetsTheEventOnceItAnswersAgain) {
    NotifyReceiver hook;
    // Every try fails with 503 until the test switches to 200.
    hook.AnswerWith(503);
    const auto notifier =
        RealNotifier({HttpTarget("hook", NotifyTargetType::Webhook, hook.Url("/alerts"))});
    notifier->Post(AlarmEvent(NotifyEventKind::AlarmRaised));
    notifier->Post(AlarmEvent(NotifyEventKind::AlarmCleared));
    // At least three requests seen while failing show that the notifier retried.
    ASSERT_TRUE(WaitFor([&] { return hook.Requests().size() >= 3; }));
    hook.AnswerWith(200);
    // front() is the only target; both events must end up delivered there.
    ASSERT_TRUE(WaitFor([&] { return notifier->Counts().front().counts.delivered == 2; }));
    std::vector<std::string> statuses;
    for (const ReceivedRequest& request : hook.Requests()) {
        statuses.push_back(nlohmann::json::parse(request.body)["status"]);
    }
    // Every try before the raise got through was the raise; the clear came last, once.
    EXPECT_EQ(statuses.back(), "resolved");
    // The clear is sent once, and only after the raise has gone through.
    EXPECT_EQ(std::ranges::count(statuses, "resolved"), 1);
    EXPECT_TRUE(notifier->Stop(1'000).empty());
}

TEST(NotifyLoopback, ANoListenerIsGivenUpAndToldOnce) {
    std::uint16_t closedPort = 0;
    {
        NotifyReceiver gone;
        closedPort = gone.Port();
    }
    const auto notifier =
        RealNotifier({HttpTarget("hook", NotifyTargetType::Webhook,
                                 "http://127.0.0.1:" + std::to_string(closedPort) + "/")});
    notifier->Post(AlarmEvent(NotifyEventKind::AlarmRaised));
    notifier->Post(AlarmEvent(NotifyEventKind::AlarmCleared));
    // Both events must be given up before any report is read.
    ASSERT_TRUE(WaitFor([&] { return notifier->Counts().front().counts.givenUp == 2; }));
    const auto reports = notifier->TakeReports();
    // Only one report is expected even though two events were given up.
    ASSERT_EQ(reports.size(), 1u);
    // The report names the target in quotes.
    EXPECT_NE(reports[0].find("\"hook\""), std::string::npos);
    notifier->Stop(0);
}

// The median time from the post (the tick that raised) to the receiver, for the record.
TEST(NotifyLoopback, DeliveryLatencyFromThePostToTheReceiver) {
    NotifyReceiver hook;
    const auto notifier =
        RealNotifier({HttpTarget("hook", NotifyTargetType::Webhook, hook.Url("/alerts"))});
    std::vector<double> latencies;
    // 21 rounds is an odd count, so index 21 / 2 = 10 is the true middle of the sorted latencies;
    // rounds alternate raise and clear.
    for (std::size_t round = 0; round < 21; ++round) {
        const auto posted = std::chrono::steady_clock::now();
        notifier->Post(AlarmEvent(round % 2 == 0 ? NotifyEventKind::AlarmRaised
                                                 : NotifyEventKind::AlarmCleared));
        // Waiting for exactly round + 1 requests makes each latency cover one delivery.
        ASSERT_TRUE(WaitFor([&] { return hook.Requests().size() == round + 1; }));
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted)
                .count());
    }
    std::ranges::sort(latencies);
    // The median is also recorded as a test property, so it appears in the test's report output.
    RecordProperty("median_latency_ms", std::to_string(latencies[latencies.size() / 2]));
    std::printf("median delivery latency: %.2f ms\n", latencies[latencies.size() / 2]);
    notifier->Stop(1'000);
}

// Over TLS the receiver's certificate is checked: against the target's own CA file when it has
// one, else against the system's store, which does not know the test's CA.
TEST(NotifyLoopback, HttpsIsDeliveredWithTheTargetsCaFileAndRefusedWithoutIt) {
    TempFolder folder;
    // The certificate files are written into the folder, which is declared first and so is
    // destroyed last.
    const TestCertificates certificates = MakeTestCertificates(folder.Path());
    TlsReceiver receiver(certificates);
    NotifyTarget trusting =
        HttpTarget("trusting", NotifyTargetType::Webhook, receiver.Url("/trusting"));
    trusting.caFile = Utf8(certificates.caFile);
    const NotifyTarget doubting =
        HttpTarget("doubting", NotifyTargetType::Ntfy, receiver.Url("/doubting"));
    std::shared_ptr<HttpClient> client = MakePlatformHttpClient();
    DeliveryOptions options;
    options.clock = SteadyMilliseconds;
    Notifier notifier(
        NotifySettings{{trusting, doubting}},
        [client](const NotifyTarget& target) {
            return MakeNotifySender(target, client, NotifyLanguage::English);
        },
        options);

    // SendNow answers per target in the order of the settings, so answers[0] is the trusting
    // target.
    const auto answers = notifier.SendNow(AlarmEvent(NotifyEventKind::AlarmRaised));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].result.delivered) << answers[0].result.answer;
    EXPECT_FALSE(answers[1].result.delivered) << answers[1].result.answer;
    // Only the trusting target's request reached HTTP; the refused one never got past the TLS
    // handshake.
    EXPECT_EQ(receiver.Targets(), std::vector<std::string>{"/trusting"});
}

NotifyTarget CommandTarget(std::vector<std::string> argv, double timeoutSeconds = 5) {
    NotifyTarget target;
    target.name = "script";
    target.type = NotifyTargetType::Command;
    target.argv = std::move(argv);
    target.timeoutSeconds = timeoutSeconds;
    return target;
}

TEST(NotifyCommandRun, TheProgramGetsItsArgumentsAndTheEventInItsEnvironment) {
    const TempFolder folder;
    const std::string out = Utf8(folder.Path() / "out.txt");
    // With sh -c, "sh" becomes $0, "one arg" $1, "it's $HOME" $2 and the output path $3; the
    // expected text shows $HOME arriving unexpanded.
    CommandSender sender(CommandTarget(
        {"/bin/sh", "-c",
         "printf '%s|' \"$1\" \"$2\" \"$SORVANE_EVENT\" \"$SORVANE_SENSOR\" \"$SORVANE_VALUE\" "
         "\"$SORVANE_LIMIT\" \"$SORVANE_HOST\" \"$SORVANE_TIME\" > \"$3\"",
         "sh", "one arg", "it's $HOME", out}));
    const SendResult result = sender.Send(AlarmEvent(NotifyEventKind::AlarmRaised), 10'000);
    EXPECT_TRUE(result.delivered) << result.answer;
    // The environment carries the event kind, the sensor's name, the value and limit with units,
    // the host and the time as a UTC timestamp.
    EXPECT_EQ(ReadWholeFile(folder.Path() / "out.txt"),
              "one arg|it's $HOME|alarm_raised|CPU temperature|71 °C|70 °C|loopback-rig|"
              "2026-12-15T01:20:31.250Z|");
}

TEST(NotifyCommandRun, AHangingProgramIsEndedAfterItsLimit) {
    const TempFolder folder;
    CommandSender sender(CommandTarget(
        {"/bin/sh", "-c", "sleep 30; touch \"$0\"", Utf8(folder.Path() / "late")}, 0.2));
    const SendResult result = sender.Send(AlarmEvent(NotifyEventKind::AlarmRaised), 10'000);
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.answer.find("ended"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "late"));
}

TEST(NotifyCommandRun, AMissingProgramIsToldOnce) {
    std::shared_ptr<HttpClient> client = MakePlatformHttpClient();
    DeliveryOptions options;
    // A give-up after 100 keeps this test short while the program can never start.
    options.retry = {.firstDelay = 10, .longestDelay = 20, .giveUpAfter = 100};
    options.clock = SteadyMilliseconds;
    Notifier notifier(
        NotifySettings{{CommandTarget({"/nonexistent/sorvane-hook"})}},
        [client](const NotifyTarget& target) {
            return MakeNotifySender(target, client, NotifyLanguage::English);
        },
        options);
    notifier.Start();
    notifier.Post(AlarmEvent(NotifyEventKind::AlarmRaised));
    notifier.Post(AlarmEvent(NotifyEventKind::AlarmCleared));
    ASSERT_TRUE(WaitFor([&] { return notifier.Counts().front().counts.givenUp == 2; }));
    const auto reports = notifier.TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    // The report quotes the program that could not be started.
    EXPECT_NE(reports[0].find("could not start /nonexistent/sorvane-hook"), std::string::npos);
    notifier.Stop(0);
}

} // namespace
