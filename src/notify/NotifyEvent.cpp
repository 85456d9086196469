/*
 * Builds NotifyEvents from alarm and guard events: both start from PlainNotifyEvent, which sets
 * kind, host, time and detail, and then fill in the sensor fields that the message text reads.
 */
#include "notify/NotifyEvent.h"

NotifyEvent PlainNotifyEvent(NotifyEventKind kind, const std::string& host, TimeMs time,
                             std::string detail) {
    NotifyEvent event;
    event.kind = kind;
    event.host = host;
    event.time = time;
    event.detail = std::move(detail);
    return event;
}

NotifyEvent AlarmNotifyEvent(const AlarmEvent& event, const std::string& host) {
    // Any change other than Raised maps to AlarmCleared.
    NotifyEvent notified =
        PlainNotifyEvent(event.change == AlarmEvent::Change::Raised ? NotifyEventKind::AlarmRaised
                                                                    : NotifyEventKind::AlarmCleared,
                         host, event.time);
    notified.sensor = event.sensor;
    notified.alarm = event.kind;
    notified.value = event.value;
    notified.limit = event.limit;
    return notified;
}

NotifyEvent GuardNotifyEvent(const GuardEvent& event, const std::string& host) {
    // Only Restored counts as GuardActed; any other outcome is reported as GuardFailed.
    NotifyEvent notified = PlainNotifyEvent(event.outcome == GuardEvent::Outcome::Restored
                                                ? NotifyEventKind::GuardActed
                                                : NotifyEventKind::GuardFailed,
                                            host, event.time);
    // The guard always names the CPU temperature sensor and sets no limit, so LimitText is empty
    // for its events.
    notified.sensor = Sensor::CpuTemp;
    notified.value = event.cpuTemp;
    return notified;
}
