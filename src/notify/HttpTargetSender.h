#pragma once

#include "notify/HttpClient.h"
#include "notify/NotifyMessage.h"
#include "notify/NotifySender.h"
#include "settings/NotifySettings.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

// A target reached by one HTTP POST per event (webhook, ntfy): the request is made from the
// event, the answer's status says whether it was delivered (2xx).
class HttpTargetSender : public NotifySender {
public:
    using RequestMaker = std::function<HttpPost(const NotifyEvent&)>;

    HttpTargetSender(std::shared_ptr<HttpClient> client, RequestMaker makeRequest);
    SendResult Send(const NotifyEvent& event, TimeMs timeoutMs) override;

private:
    std::shared_ptr<HttpClient> m_client;
    RequestMaker m_makeRequest;
};

// The request of a webhook target: Alertmanager's webhook payload, version 4, with one alert.
// An alarm's clear is "resolved", starting when its raise did (as this maker last saw it).
class WebhookRequests {
public:
    WebhookRequests(NotifyTarget target, NotifyLanguage language);
    HttpPost operator()(const NotifyEvent& event);

private:
    NotifyTarget m_target;
    NotifyLanguage m_language;
    std::map<std::pair<Sensor, AlarmKind>, TimeMs> m_raisedAt;
};

// The request of an ntfy target: the message to the topic's URL, with its title, priority and
// tag as headers and the token as a bearer token.
HttpPost NtfyRequest(const NotifyTarget& target, const NotifyEvent& event, NotifyLanguage language);

// An RFC 3339 time in UTC with milliseconds: "2026-12-15T01:20:31.250Z".
std::string Rfc3339Utc(TimeMs time);
