#pragma once

#include "monitor/Readings.h"
#include "readings/Alarms.h"
#include "readings/ThermalGuard.h"
#include "settings/NotifySettings.h"

#include <optional>
#include <string>

// One thing a person is told of, with what a message names: the host, the sensor with its value
// and limit (alarms, the guard), the time. Texts are UTF-8.
struct NotifyEvent {
    NotifyEventKind kind = NotifyEventKind::Test;
    std::string host;
    std::optional<Sensor> sensor;
    std::optional<AlarmKind> alarm; // alarms only
    std::optional<double> value;
    std::optional<double> limit;
    TimeMs time = 0;
    std::string detail; // what went wrong, for the log's failure

    bool operator==(const NotifyEvent&) const = default;
};

// An event that names no sensor.
NotifyEvent PlainNotifyEvent(NotifyEventKind kind, const std::string& host, TimeMs time,
                             std::string detail = {});

// The events of an alarm's change and a guard's action, at `host`.
NotifyEvent AlarmNotifyEvent(const AlarmEvent& event, const std::string& host);
NotifyEvent GuardNotifyEvent(const GuardEvent& event, const std::string& host);
