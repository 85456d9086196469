/*
 * Formats alarm and thermal-guard events as single English lines, with values in the unit that
 * g_sensors gives for the sensor.
 */
#include "ctl/EventText.h"

#include <cstdio>

std::string QuantityText(Sensor sensor, double value) {
    const SensorInfo& info = g_sensors[SensorIndex(sensor)];
    char text[32];
    // Voltages keep two decimals and every other type is rounded to a whole number: 1.2 prints as
    // "1.20", and 45.6 prints as "46", each followed by the unit.
    std::snprintf(text, sizeof text, info.type == SensorType::Voltage ? "%.2f " : "%.0f ", value);
    return text + std::string(info.unit);
}

std::string AlarmEventText(const AlarmEvent& event) {
    const SensorInfo& info = g_sensors[SensorIndex(event.sensor)];
    const bool raised = event.change == AlarmEvent::Change::Raised;
    return std::string("alarm ") + (raised ? "raised: " : "cleared: ") + std::string(info.name) +
           " " + std::string(AlarmKindName(event.kind)) + " at " +
           QuantityText(event.sensor, event.value) + (raised ? " (limit " : " (clear limit ") +
           QuantityText(event.sensor, event.limit) + ")";
}

std::string GuardEventText(const GuardEvent& event) {
    char temperature[16];
    std::snprintf(temperature, sizeof temperature, "%.0f", event.cpuTemp);
    const std::string at = std::string(" at CPU temperature ") + temperature +
                           " \xC2\xB0"
                           "C";
    // Every outcome other than Restored is reported as the failure line.
    return event.outcome == GuardEvent::Outcome::Restored
               ? "thermal guard: CPU voltage returned to the board default" + at
               : "thermal guard: returning the CPU voltage to the board default FAILED" + at +
                     "; set it by hand";
}
