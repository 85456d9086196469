/*
 * Turns a notification event into an HTTP POST for a webhook or an ntfy topic and sends it through
 * an `HttpClient`, counting any 2xx status as delivered. `WebhookRequests` builds an Alertmanager
 * version 4 payload holding one alert, with labels, annotations and RFC 3339 times made by the
 * helpers here. It also remembers when each sensor's alarm was raised, so a later event of that
 * alarm carries the same start. `NtfyRequest` puts the message text in the body and the title,
 * priority and tag in headers. Both request makers leave the timeout at 0 for `Send` to fill in.
 */
#include "notify/HttpTargetSender.h"

#include "settings/NotifySection.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>

namespace {

using Json = nlohmann::ordered_json;

// Statuses from 200 up to but not including 300 count as delivered.
constexpr int kFirstSuccess = 200;
constexpr int kFirstNotSuccess = 300;
constexpr const char* kReceiver = "sorvane";
// Alertmanager's time for an alert that has not ended.
constexpr const char* kNoEnd = "0001-01-01T00:00:00Z";
constexpr TimeMs kMsPerDay = 86'400'000;

bool IsAlarm(NotifyEventKind kind) {
    return kind == NotifyEventKind::AlarmRaised || kind == NotifyEventKind::AlarmCleared;
}

std::string_view Severity(NotifyEventKind kind) {
    // An alarm's clear carries its raise's labels, so that a receiver pairs them.
    switch (kind) {
    // Tests and guard actions are informational, guard failures and a missing chip are critical,
    // and every other kind, alarms included, is a warning.
    case NotifyEventKind::GuardActed:
    case NotifyEventKind::Test:
        return "info";
    case NotifyEventKind::GuardFailed:
    case NotifyEventKind::ChipMissing:
        return "critical";
    default:
        return "warning";
    }
}

Json Labels(const NotifyEvent& event) {
    // Only the two alarm kinds share the alertname "sorvane_alarm"; every other kind gets its own
    // from its event name.
    Json labels = {{"alertname", IsAlarm(event.kind)
                                     ? std::string("sorvane_alarm")
                                     : "sorvane_" + std::string(NotifyEventName(event.kind))},
                   {"instance", event.host},
                   {"severity", Severity(event.kind)}};
    if (event.sensor) {
        // The metrics label, not the display name, so it matches the exported metric series.
        labels["sensor"] = g_sensors[SensorIndex(*event.sensor)].metricLabel;
    }
    if (event.alarm) {
        labels["kind"] = AlarmKindName(*event.alarm);
    }
    return labels;
}

Json Annotations(const NotifyEvent& event, NotifyLanguage language) {
    const NotifyMessage message = MessageOf(event, language);
    Json annotations = {{"summary", message.title}, {"description", message.body}};
    // An empty value or limit text is left out rather than sent as an empty annotation.
    if (const std::string value = ValueText(event); !value.empty()) {
        annotations["value"] = value;
    }
    if (const std::string limit = LimitText(event); !limit.empty()) {
        annotations["limit"] = limit;
    }
    return annotations;
}

// Days since 1970-01-01 as a civil date (the proleptic Gregorian calendar).
std::array<int, 3> CivilDate(long long days) {
    // Traced for day 0: the shifted count falls in era 4 with year-of-era 369 and day-of-year 306,
    // month index 10, giving 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::string StatusText(const HttpAnswer& answer) {
    // A status answer wins; with status 0 the client's error text stands in.
    return answer.status != 0 ? "HTTP " + std::to_string(answer.status) : answer.error;
}

std::string_view NtfyPriority(NotifyEventKind kind) {
    // Clears, guard actions and tests go at default priority, everything else at high.
    return kind == NotifyEventKind::AlarmCleared || kind == NotifyEventKind::GuardActed ||
                   kind == NotifyEventKind::Test
               ? "default"
               : "high";
}

std::string_view NtfyTag(NotifyEventKind kind) {
    // Indexed by the kind's enum value, so the entries follow the order of `NotifyEventKind`'s
    // values.
    constexpr std::array<std::string_view, kNotifyEventKindCount> kTags = {
        "warning", "white_check_mark", "shield", "rotating_light",
        "x",       "hourglass",        "memo",   "test_tube"};
    return kTags[static_cast<std::size_t>(kind)];
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A header value past ASCII as an RFC 2047 encoded word, which ntfy decodes.
std::string HeaderText(std::string_view text) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded = "=?UTF-8?B?";
    std::size_t index = 0;
    // Each full group of three bytes becomes four base64 characters.
    for (; index + 2 < text.size(); index += 3) {
        const unsigned bits = static_cast<unsigned char>(text[index]) << 16 |
                              static_cast<unsigned char>(text[index + 1]) << 8 |
                              static_cast<unsigned char>(text[index + 2]);
        for (const int shift : {18, 12, 6, 0}) {
            encoded += kAlphabet[(bits >> shift) & 0x3F];
        }
    }
    // A leftover of one byte gives two characters and "==", a leftover of two bytes three
    // characters and "=". A 4-byte text thus encodes as four characters, then two more and "==".
    if (const std::size_t rest = text.size() - index; rest > 0) {
        unsigned bits = static_cast<unsigned char>(text[index]) << 16;
        if (rest == 2) {
            bits |= static_cast<unsigned char>(text[index + 1]) << 8;
        }
        encoded += kAlphabet[(bits >> 18) & 0x3F];
        encoded += kAlphabet[(bits >> 12) & 0x3F];
        encoded += rest == 2 ? kAlphabet[(bits >> 6) & 0x3F] : '=';
        encoded += '=';
    }
    return encoded + "?=";
}

} // namespace

HttpTargetSender::HttpTargetSender(std::shared_ptr<HttpClient> client, RequestMaker makeRequest)
    : m_client(std::move(client)), m_makeRequest(std::move(makeRequest)) {}

SendResult HttpTargetSender::Send(const NotifyEvent& event, TimeMs timeoutMs) {
    HttpPost request = m_makeRequest(event);
    // Overrides whatever timeout the request maker set, so the caller's timeout always governs.
    request.timeoutMs = timeoutMs;
    const HttpAnswer answer = m_client->Post(request);
    return {answer.status >= kFirstSuccess && answer.status < kFirstNotSuccess, StatusText(answer)};
}

std::string Rfc3339Utc(TimeMs time) {
    // Floor division keeps negative times right: -1 ms gives day -1 and 86399999 ms into it,
    // printed as 1969-12-31T23:59:59.999Z.
    const long long days = time >= 0 ? time / kMsPerDay : (time - kMsPerDay + 1) / kMsPerDay;
    const long long inDay = time - days * kMsPerDay;
    const auto [year, month, day] = CivilDate(days);
    std::array<char, 128> text{}; // room for any int and long long the format could print
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02lld:%02lld:%02lld.%03lldZ", year,
                  month, day, inDay / 3'600'000, inDay / 60'000 % 60, inDay / 1000 % 60,
                  inDay % 1000);
    return text.data();
}

WebhookRequests::WebhookRequests(NotifyTarget target, NotifyLanguage language)
    : m_target(std::move(target)), m_language(language) {}

HttpPost WebhookRequests::operator()(const NotifyEvent& event) {
    const bool resolved = event.kind == NotifyEventKind::AlarmCleared;
    TimeMs startsAt = event.time;
    // Only events with both a sensor and an alarm kind take part in pairing starts.
    if (event.sensor && event.alarm) {
        const std::pair key(*event.sensor, *event.alarm);
        if (event.kind == NotifyEventKind::AlarmRaised) {
            // A later raise of the same pair overwrites the earlier start.
            m_raisedAt[key] = event.time;
        } else if (const auto raised = m_raisedAt.find(key); raised != m_raisedAt.end()) {
            // Any other event of the pair takes the recorded start and drops the entry; without
            // one it keeps its own time.
            startsAt = raised->second;
            m_raisedAt.erase(raised);
        }
    }
    const std::string status = resolved ? "resolved" : "firing";
    const Json labels = Labels(event);
    const Json annotations = Annotations(event, m_language);
    // A firing alert has Alertmanager's no-end time; a resolved one ends at the clear's own time.
    const Json alert = {{"status", status},
                        {"labels", labels},
                        {"annotations", annotations},
                        {"startsAt", Rfc3339Utc(startsAt)},
                        {"endsAt", resolved ? Rfc3339Utc(event.time) : kNoEnd},
                        {"generatorURL", ""},
                        {"fingerprint", ""}};
    // The group key and group labels carry only the alertname, while the common labels and
    // annotations repeat the single alert's.
    const Json payload = {
        {"version", "4"},
        {"groupKey", "{}:{alertname=\"" + labels["alertname"].get<std::string>() + "\"}"},
        {"truncatedAlerts", 0},
        {"status", status},
        {"receiver", kReceiver},
        {"groupLabels", {{"alertname", labels["alertname"]}}},
        {"commonLabels", labels},
        {"commonAnnotations", annotations},
        {"externalURL", ""},
        {"alerts", Json::array({alert})}};
    // Headers are the target's own, with Content-Type appended after them.
    HttpPost request{.url = m_target.url,
                     .headers = m_target.headers,
                     .body = payload.dump(),
                     .caFile = m_target.caFile,
                     .timeoutMs = 0};
    request.headers.emplace_back("Content-Type", "application/json");
    return request;
}

HttpPost NtfyRequest(const NotifyTarget& target, const NotifyEvent& event,
                     NotifyLanguage language) {
    const NotifyMessage message = MessageOf(event, language);
    HttpPost request{.url = target.url,
                     .headers = {},
                     .body = message.body,
                     .caFile = target.caFile,
                     .timeoutMs = 0};
    request.headers = {{"Title", HeaderText(message.title)},
                       {"Priority", std::string(NtfyPriority(event.kind))},
                       {"Tags", std::string(NtfyTag(event.kind))}};
    // The bearer header is added only for a non-empty token.
    if (!target.token.empty()) {
        request.headers.emplace_back("Authorization", "Bearer " + target.token);
    }
    return request;
}
