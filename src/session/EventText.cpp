/*
 * Builds the one-line English texts for alarm and thermal guard events, taking sensor names and
 * units from g_sensors.
 */
#include "session/EventText.h"

std::string QuantityText(Sensor sensor, double value) {
    // The number comes from FormatReading and the unit from the sensor's table entry, joined by
    // one space.
    return FormatReading(sensor, value) + " " + std::string(g_sensors[SensorIndex(sensor)].unit);
}

std::string_view AlarmKindWords(AlarmKind kind) {
    // Only Stopped has its own words; every other kind uses AlarmKindName.
    return kind == AlarmKind::Stopped ? "below minimum" : AlarmKindName(kind);
}

std::string AlarmEventText(const AlarmEvent& event) {
    const SensorInfo& info = g_sensors[SensorIndex(event.sensor)];
    const bool raised = event.change == AlarmEvent::Change::Raised;
    // A raised high alarm reads "alarm raised: NAME high at 71 °C (limit 70 °C)"; a cleared one
    // says "cleared:" and "(clear limit ...)".
    return std::string("alarm ") + (raised ? "raised: " : "cleared: ") + std::string(info.name) +
           " " + std::string(AlarmKindWords(event.kind)) + " at " +
           QuantityText(event.sensor, event.value) + (raised ? " (limit " : " (clear limit ") +
           QuantityText(event.sensor, event.limit) + ")";
}

std::string GuardEventText(const GuardEvent& event) {
    const std::string at = " at CPU temperature " + QuantityText(Sensor::CpuTemp, event.cpuTemp);
    // Any outcome other than Restored gets the FAILED text, which tells the user to set the
    // voltage by hand.
    return event.outcome == GuardEvent::Outcome::Restored
               ? "thermal guard: CPU voltage returned to the board default" + at
               : "thermal guard: returning the CPU voltage to the board default FAILED" + at +
                     "; set it by hand";
}
