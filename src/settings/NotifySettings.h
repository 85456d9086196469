#pragma once

#include <string>
#include <utility>
#include <vector>

// What a notification tells of.
enum class NotifyEventKind {
    AlarmRaised,
    AlarmCleared,
    GuardActed,
    GuardFailed,
    ChipMissing,
    ReadingsStale,
    LogFailing,
    Test
};
constexpr int kNotifyEventKindCount = 8;

// A set of event kinds, one bit each.
using NotifyEventSet = unsigned;

constexpr NotifyEventSet NotifyEventBit(NotifyEventKind kind) {
    return 1u << static_cast<unsigned>(kind);
}

// Every kind but the test, which a target always takes.
constexpr NotifyEventSet kDefaultNotifyEvents = (NotifyEventBit(NotifyEventKind::Test) - 1u);

enum class NotifyTargetType { Webhook, Ntfy, Command };

// One place notifications go to. Texts are UTF-8.
struct NotifyTarget {
    std::string name;
    NotifyTargetType type = NotifyTargetType::Webhook;
    std::string url;                                          // webhook, ntfy
    std::vector<std::pair<std::string, std::string>> headers; // webhook; values are secret
    std::string token;                                        // ntfy bearer token; secret
    std::string caFile;                                       // webhook, ntfy: a private CA
    std::vector<std::string> argv;                            // command
    double timeoutSeconds = 10;                               // command
    NotifyEventSet events = kDefaultNotifyEvents;

    bool operator==(const NotifyTarget&) const = default;
};

struct NotifySettings {
    std::vector<NotifyTarget> targets;

    bool operator==(const NotifySettings&) const = default;
};
