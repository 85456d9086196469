/*
 * Tests notification targets from the settings file through to what is sent. Targets of the ntfy,
 * webhook and command types are read, checked with errors keyed by their path, saved and read
 * back, and the saved file is kept private on POSIX. Messages are built in Chinese and English,
 * and the tests check the webhook JSON payload, the ntfy request headers and the environment a
 * command target receives. A whole session host with failing senders checks that a configured
 * token appears in no report, metric, state or settings error. Settings tests write a file into a
 * temporary folder and load it through SettingsFile; the request builders are plain calls on a
 * target and an event.
 */
#include "export/StateJson.h"
#include "notify/CommandSender.h"
#include "notify/HttpTargetSender.h"
#include "notify/NotifyMessage.h"
#include "notify/NotifySenders.h"
#include "session/SessionHost.h"
#include "session/SessionSnapshot.h"
#include "settings/NotifySection.h"
#include "settings/SettingsFile.h"
#include "sim/SimulatedBoard.h"
#include "support/ScopedTimeZone.h"
#include "support/TempFolder.h"
#include "support/Utf8Paths.h"
#include "support/WholeFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using Json = nlohmann::json;

// A marker that must never appear in output; the secrets test searches everything published for
// it.
constexpr const char* kToken = "tk_4f9a2c1e8b7d6053";
// 2026-12-15 01:20:31.250 UTC
constexpr TimeMs kEventTime = 1'797'297'631'250;

// True when `part` occurs anywhere in `text`.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Wraps `section` as the file's "notify" member, loads it, and copies out the notify values even
// when there are errors, so a caller sees which targets survived.
std::vector<SettingsError> LoadNotify(const TempFolder& folder, const std::string& section,
                                      NotifySettings& settings) {
    const auto path = folder.Path() / "settings.json";
    WriteWholeFile(path, "{\"notify\": " + section + "}");
    SettingsFile file(Utf8(path));
    std::vector<SettingsError> errors = file.Load();
    settings = file.Values().notify;
    return errors;
}

TEST(NotifySettings, EachTypeIsReadWithItsFields) {
    const TempFolder folder;
    NotifySettings settings;
    const auto errors = LoadNotify(folder, R"({"targets": [
        {"name": "phone", "type": "ntfy", "url": "https://ntfy.example/hot", "token": "t1"},
        {"name": "hook", "type": "webhook", "url": "http://127.0.0.1:9093/x",
         "headers": {"Authorization": "Bearer h"}, "events": ["alarm_raised"],
         "ca_file": "/etc/ca.pem"},
        {"name": "script", "type": "command", "argv": ["/usr/bin/logger", "-t", "sorvane"],
         "timeout_seconds": 5}]})",
                                   settings);
    // If errors are not empty, the first one's message is printed before the test stops.
    ASSERT_TRUE(errors.empty()) << errors.front().Message();
    ASSERT_EQ(settings.targets.size(), 3u);
    EXPECT_EQ(settings.targets[0].type, NotifyTargetType::Ntfy);
    EXPECT_EQ(settings.targets[0].token, "t1");
    EXPECT_EQ(settings.targets[1].headers.front().second, "Bearer h");
    EXPECT_EQ(settings.targets[1].caFile, "/etc/ca.pem");
    // Only "alarm_raised" was listed, but the test event is always in the mask as well.
    EXPECT_EQ(settings.targets[1].events,
              NotifyEventBit(NotifyEventKind::AlarmRaised) | NotifyEventBit(NotifyEventKind::Test));
    EXPECT_EQ(settings.targets[2].argv,
              (std::vector<std::string>{"/usr/bin/logger", "-t", "sorvane"}));
    EXPECT_EQ(settings.targets[2].timeoutSeconds, 5);
    // The default events: everything but the test, which every target takes anyway.
    EXPECT_NE(settings.targets[0].events & NotifyEventBit(NotifyEventKind::ReadingsStale), 0u);

    // Written back as the file holds it, then read again: the same targets.
    WriteWholeFile(folder.Path() / "settings.json",
                   "{\"notify\": " + NotifySectionJson(settings).dump() + "}");
    SettingsFile again(Utf8(folder.Path() / "settings.json"));
    ASSERT_TRUE(again.Load().empty());
    // Comparing the whole NotifySettings checks that every field survived the write and the second
    // read.
    EXPECT_EQ(again.Values().notify, settings);
}

TEST(NotifySettings, ABadTargetIsLeftOutWithAnErrorNamingItsKey) {
    // Each case is one bad target, the key path of the error it must produce, and a fragment of
    // the reason.
    const struct {
        const char* target;
        const char* key;
        const char* reason;
    } cases[] = {
        {R"({"name": "a", "type": "pager", "url": "http://x"})", "notify.targets.0.type",
         "unknown type"},
        {R"({"name": "a", "type": "ntfy"})", "notify.targets.0.url", "missing"},
        {R"({"name": "a", "type": "command"})", "notify.targets.0.argv", "missing"},
        {R"({"name": "a", "type": "command", "argv": "rm -rf /"})", "notify.targets.0.argv",
         "list of texts"},
        {R"({"type": "ntfy", "url": "http://x"})", "notify.targets.0.name", "missing"},
        {R"({"name": "a", "type": "ntfy", "url": "http://x", "events": ["hot"]})",
         "notify.targets.0.events", "unknown event"},
        {R"({"name": "a", "type": "command", "argv": ["x"], "timeout_seconds": 0})",
         "notify.targets.0.timeout_seconds", "above 0"},
    };
    // A fresh folder per case, so no file from an earlier case is read.
    for (const auto& entry : cases) {
        const TempFolder folder;
        NotifySettings settings;
        const auto errors =
            LoadNotify(folder, std::string("{\"targets\": [") + entry.target + "]}", settings);
        // Exactly one error, carrying a position in the file, and the bad target is left out
        // altogether.
        ASSERT_EQ(errors.size(), 1u) << entry.target;
        EXPECT_EQ(errors[0].key, entry.key) << entry.target;
        EXPECT_TRUE(Contains(errors[0].reason, entry.reason)) << errors[0].Message();
        EXPECT_TRUE(errors[0].position.has_value()) << entry.target;
        EXPECT_TRUE(settings.targets.empty()) << entry.target;
    }
}

TEST(NotifySettings, ANameGivenTwiceKeepsTheFirstTarget) {
    const TempFolder folder;
    NotifySettings settings;
    const auto errors = LoadNotify(folder, R"({"targets": [
        {"name": "a", "type": "ntfy", "url": "http://first"},
        {"name": "a", "type": "ntfy", "url": "http://second"}]})",
                                   settings);
    // The duplicate is reported at the second entry's name, and only the first target is kept.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].key, "notify.targets.1.name");
    ASSERT_EQ(settings.targets.size(), 1u);
    EXPECT_EQ(settings.targets[0].url, "http://first");
}

#ifndef _WIN32
// The file may hold tokens: only its owner reads it.
TEST(NotifySettings, TheSavedSettingsFileIsReadableByItsOwnerOnly) {
    const TempFolder folder;
    const auto path = folder.Path() / "settings.json";
    SettingsFile file(Utf8(path));
    // Loading where no file exists yet gives no errors, so Save then writes a new file.
    ASSERT_TRUE(file.Load().empty());
    ASSERT_TRUE(file.Save(Settings{}).empty());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Masking with 0777 drops the file-type bits; 0600 means the owner may read and write, and no
    // one else may do either.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
#endif

// The options save the targets with the rest: a file that had none and one that had others.
TEST(NotifySettings, SavedTargetsReadBackAndReplaceThoseTheFileHad) {
    const TempFolder folder;
    const std::string path = Utf8(folder.Path() / "settings.json");
    NotifyTarget phone;
    phone.name = "phone";
    phone.type = NotifyTargetType::Ntfy;
    phone.url = "https://ntfy.example/hot";
    phone.token = kToken;
    NotifyTarget hook = phone;
    hook.name = "hook";
    hook.type = NotifyTargetType::Webhook;
    // The webhook keeps the token in a header instead of the token field.
    hook.token.clear();
    hook.headers = {{"Authorization", kToken}};
    // Two rounds on the same path: the first saves `phone` into a file with no targets, and the
    // second loads that file and replaces `phone` with `hook`.
    for (const std::vector<NotifyTarget>& targets : {std::vector{phone}, std::vector{hook}}) {
        SettingsFile file(path);
        ASSERT_TRUE(file.Load().empty());
        Settings settings = file.Values();
        settings.notify.targets = targets;
        ASSERT_TRUE(file.Save(settings).empty());
        SettingsFile again(path);
        ASSERT_TRUE(again.Load().empty());
        EXPECT_EQ(again.Values().notify.targets, targets);
    }
}

// A value of 71 against a limit of 70, so the alarm is a raise above its limit.
NotifyEvent RaisedEvent() {
    NotifyEvent event = PlainNotifyEvent(NotifyEventKind::AlarmRaised, "rig-7", kEventTime);
    event.sensor = Sensor::CpuTemp;
    event.alarm = AlarmKind::High;
    event.value = 71;
    event.limit = 70;
    return event;
}

TEST(NotifyMessage, NamesTheHostTheSensorTheValueTheLimitAndTheTimeInEitherLanguage) {
    // Fixing the zone to UTC makes local-time formatting of kEventTime print 01:20:31.
    const ScopedTimeZone utc("UTC0");
    const NotifyMessage chinese = MessageOf(RaisedEvent(), NotifyLanguage::Chinese);
    EXPECT_TRUE(Contains(chinese.title, "rig-7"));
    EXPECT_TRUE(Contains(chinese.title, "警报"));
    EXPECT_TRUE(Contains(chinese.body, "主机：rig-7"));
    EXPECT_TRUE(Contains(chinese.body, "71 °C"));
    EXPECT_TRUE(Contains(chinese.body, "限值：70 °C"));
    EXPECT_TRUE(Contains(chinese.body, "2026-12-15 01:20:31"));
    const NotifyMessage english = MessageOf(RaisedEvent(), NotifyLanguage::English);
    EXPECT_TRUE(Contains(english.title, "Alarm raised"));
    EXPECT_TRUE(Contains(english.body, "Limit: 70 °C"));
}

// The payload as Alertmanager's webhook receiver documents it (version 4).
TEST(NotifyWebhook, APayloadInAlertmanagersShapeWithTheClearResolvingTheRaise) {
    NotifyTarget target;
    target.name = "hook";
    target.url = "http://127.0.0.1:9/alerts";
    target.headers = {{"Authorization", std::string("Bearer ") + kToken}};
    // One requests object serves both the raise and the clear.
    WebhookRequests requests(target, NotifyLanguage::English);
    const HttpPost raise = requests(RaisedEvent());
    NotifyEvent cleared = RaisedEvent();
    cleared.kind = NotifyEventKind::AlarmCleared;
    cleared.time = kEventTime + 60'000;
    cleared.limit = 65;
    const HttpPost clear = requests(cleared);

    const Json first = Json::parse(raise.body);
    EXPECT_EQ(first["version"], "4");
    EXPECT_EQ(first["status"], "firing");
    EXPECT_TRUE(first["receiver"].is_string());
    EXPECT_TRUE(first["groupLabels"].is_object());
    EXPECT_TRUE(first["commonLabels"].is_object());
    ASSERT_EQ(first["alerts"].size(), 1u);
    const Json& alert = first["alerts"][0];
    EXPECT_EQ(alert["status"], "firing");
    EXPECT_EQ(alert["labels"]["instance"], "rig-7");
    EXPECT_EQ(alert["labels"]["sensor"], "cpu");
    // The .250 is kEventTime's millisecond part, kept in the timestamp.
    EXPECT_EQ(alert["startsAt"], "2026-12-15T01:20:31.250Z");
    // A firing alert has no end, so endsAt is the zero time.
    EXPECT_EQ(alert["endsAt"], "0001-01-01T00:00:00Z");
    EXPECT_EQ(alert["annotations"]["value"], "71 °C");
    EXPECT_EQ(alert["annotations"]["limit"], "70 °C");

    const Json second = Json::parse(clear.body);
    EXPECT_EQ(second["status"], "resolved");
    // The clear's startsAt is the raise's time, not the clear's own, which is 60 s later.
    EXPECT_EQ(second["alerts"][0]["startsAt"], "2026-12-15T01:20:31.250Z");
    // endsAt is the clear's own time, 60'000 ms after the raise.
    EXPECT_EQ(second["alerts"][0]["endsAt"], "2026-12-15T01:21:31.250Z");
    EXPECT_EQ(second["alerts"][0]["labels"], alert["labels"]);
    // The configured header is sent once, not added twice.
    EXPECT_TRUE(std::ranges::count(raise.headers, target.headers.front()) == 1);
}

TEST(NotifyNtfy, TitlePriorityTagAndTheTokenAsBearer) {
    NotifyTarget target;
    target.url = "https://ntfy.example/hot";
    target.token = kToken;
    const HttpPost raise = NtfyRequest(target, RaisedEvent(), NotifyLanguage::English);
    NotifyEvent cleared = RaisedEvent();
    cleared.kind = NotifyEventKind::AlarmCleared;
    const HttpPost clear = NtfyRequest(target, cleared, NotifyLanguage::English);
    // Returns the first header with this name, or an empty text when there is none.
    const auto header = [](const HttpPost& post, const std::string& name) {
        for (const auto& [key, value] : post.headers) {
            if (key == name) {
                return value;
            }
        }
        return std::string();
    };
    EXPECT_EQ(raise.url, target.url);
    // The raise goes out at high priority and the clear at default.
    EXPECT_EQ(header(raise, "Priority"), "high");
    EXPECT_EQ(header(clear, "Priority"), "default");
    EXPECT_FALSE(header(raise, "Tags").empty());
    EXPECT_TRUE(Contains(header(raise, "Title"), "Alarm raised"));
    EXPECT_EQ(header(raise, "Authorization"), std::string("Bearer ") + kToken);
    // A Chinese title travels as an RFC 2047 word: "警报" is E8 AD A6 E6 8A A5 in UTF-8.
    const HttpPost chinese = NtfyRequest(target, RaisedEvent(), NotifyLanguage::Chinese);
    // rfind at position 0 checks that the title starts with the encoded-word prefix.
    EXPECT_EQ(header(chinese, "Title").rfind("=?UTF-8?B?", 0), 0u);
}

TEST(NotifyCommand, TheEventTravelsInTheEnvironment) {
    const auto environment = CommandEnvironment(RaisedEvent());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SORVANE_EVENT", "alarm_raised"}, {"SORVANE_SENSOR", "CPU temperature"},
        {"SORVANE_VALUE", "71 °C"},        {"SORVANE_LIMIT", "70 °C"},
        {"SORVANE_HOST", "rig-7"},         {"SORVANE_TIME", "2026-12-15T01:20:31.250Z"}};
    // Vector equality checks the order of the variables as well as their values.
    EXPECT_EQ(environment, expected);
}

// A token given in the settings is in nothing the program says or publishes: its reports, its
// metrics, its state, the settings' errors.
TEST(NotifySecrets, ATokenAppearsInNoReportMetricStateOrError) {
    struct Failing : HttpClient {
        // Every post fails with status 0 and a connection error text.
        HttpAnswer Post(const HttpPost&) override { return {0, "Couldn't connect to server"}; }
    };
    struct Recorder : SessionReporter {
        // Gathers every failure report into one text that can be searched for the token.
        void NotificationFailed(const std::string& text) override { said += text + "\n"; }
        std::string said;
    } reporter;
    Settings settings;
    NotifyTarget phone;
    phone.name = "phone";
    phone.type = NotifyTargetType::Ntfy;
    phone.url = "http://127.0.0.1:9/hot";
    phone.token = kToken;
    NotifyTarget hook = phone;
    hook.name = "hook";
    hook.type = NotifyTargetType::Webhook;
    // The webhook carries the token in a custom header rather than the token field.
    hook.headers = {{"X-Key", kToken}};
    settings.notify.targets = {phone, hook};
    // Raise at 20 and clear at 15: the simulated board at rest is above both, so an alarm is
    // raised.
    settings.alarms.cpuTemp = {20, 15};
    const TempFolder folder;
    // The text-file export writes its metrics file into the temporary folder, read back after
    // StopExport.
    settings.exporting.textfile = Utf8(folder.Path());
    TimeMs steady = 0;
    SessionHost::Options options{.simulated = true, .version = "0.0.0", .overrides = {}};
    // No delivery threads: the loop below pumps after each tick, so the whole run is
    // deterministic.
    options.notifyWorkers = false;
    options.notifyClock = [&steady] { return steady; };
    options.makeSender = [](const NotifyTarget& target) {
        return MakeNotifySender(target, std::make_shared<Failing>(), NotifyLanguage::Chinese);
    };
    SimulatedBoard board;
    UnsharedBus bus;
    SessionHost host(board, bus, settings, reporter, options);
    host.Session().GrantPortAccess();
    host.Session().Start();
    std::string error;
    ASSERT_TRUE(host.StartExport(error)) << error;
    std::string published;
    // Fifteen minutes in 1 s steps is long enough for the metric to show the phone target as given
    // up.
    for (TimeMs now = 1'000'000; now < 1'000'000 + 15 * 60'000; now += 1'000, steady += 1'000) {
        host.Tick(now);
        host.Notifications().Pump();
    }
    host.StopExport();
    published += ReadWholeFile(folder.Path() / "sorvane.prom");
    published += StateJson(SnapshotOf(host.Session(), true, "0.0.0"), "rig");
    // The answers to a test notification are published too and must not echo the token.
    for (const auto& answer : host.SendTestNotification()) {
        published += answer.result.answer;
    }
    NotifySettings read;
    // A target holding the token with an invalid headers value, 5, so the errors are produced
    // while the token is in the text being parsed.
    for (const SettingsError& error : LoadNotify(
             folder,
             std::string(
                 R"({"targets": [{"name": "a", "type": "ntfy", "url": "http://x", "token": ")") +
                 kToken + R"(", "headers": 5}]})",
             read)) {
        published += error.Message();
    }
    // Checks that reports were made at all, so the token check below is not passing on empty text.
    EXPECT_FALSE(reporter.said.empty());
    EXPECT_TRUE(
        Contains(published, "sorvane_notifications_total{target=\"phone\",outcome=\"given_up\"}"));
    EXPECT_FALSE(Contains(reporter.said + published, kToken));
}

} // namespace
