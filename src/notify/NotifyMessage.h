#pragma once

#include "notify/NotifyEvent.h"

#include <string>

// The language a message is written in: the window program's.
enum class NotifyLanguage { Chinese, English };

// What a person reads of an event (UTF-8): a short title and a body naming the host, the sensor,
// the value with its unit, the limit and the local time.
struct NotifyMessage {
    std::string title;
    std::string body;
};

NotifyMessage MessageOf(const NotifyEvent& event, NotifyLanguage language);

// The parts the message is made of, for receivers that take them one by one (UTF-8; empty when
// the event has none): "71 °C", the limit likewise, the local time "2026-12-15 09:20:31".
std::string ValueText(const NotifyEvent& event);
std::string LimitText(const NotifyEvent& event);
std::string LocalTimeText(TimeMs time);
// The sensor's name in `language`; empty without a sensor.
std::string SensorText(const NotifyEvent& event, NotifyLanguage language);
