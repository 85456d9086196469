#pragma once

#include "notify/NotifyEvent.h"

#include <string>

// What a target answered to one message: delivered or not, and in words ("HTTP 200", "exit 0",
// "connection refused"), never with a secret in them.
struct SendResult {
    bool delivered = false;
    std::string answer;
};

// Delivers one event to one target, waiting at most `timeoutMs` for it.
class NotifySender {
public:
    virtual ~NotifySender() = default;
    virtual SendResult Send(const NotifyEvent& event, TimeMs timeoutMs) = 0;
};
