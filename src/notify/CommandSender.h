#pragma once

#include "notify/NotifySender.h"
#include "settings/NotifySettings.h"

#include <string>
#include <utility>
#include <vector>

// A command target: its program run with its arguments (never through a shell) and the event in
// the environment; delivered when it exits with 0 within its time limit, else ended.
class CommandSender : public NotifySender {
public:
    explicit CommandSender(NotifyTarget target);
    SendResult Send(const NotifyEvent& event, TimeMs timeoutMs) override;

private:
    NotifyTarget m_target;
};

// SORVANE_EVENT, SORVANE_SENSOR, SORVANE_VALUE, SORVANE_LIMIT, SORVANE_HOST, SORVANE_TIME: the
// event's name, the sensor's English name, the value and limit with their units, the host and the
// time (RFC 3339, UTC); empty where the event has none.
std::vector<std::pair<std::string, std::string>> CommandEnvironment(const NotifyEvent& event);
