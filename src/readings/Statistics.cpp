/*
 * Add keeps each sensor's current value and feeds every present value into its RunningSummary; Of
 * always reports the current value.
 */
#include "readings/Statistics.h"

void Statistics::Add(const Readings& readings) {
    for (const SensorInfo& info : g_sensors) {
        const int index = SensorIndex(info.sensor);
        const std::optional<double> value = ValueOf(readings, info.sensor);
        if (value) {
            m_current[index] = *value;
            m_summaries[index].Add(*value);
        } else {
            m_current[index].reset();
        }
    }
}

void Statistics::Reset() {
    m_summaries = {};
}

SensorStatistics Statistics::Of(Sensor sensor) const {
    const int index = SensorIndex(sensor);
    const RunningSummary& summary = m_summaries[index];
    // Before any value, or after Reset, min, max and average stay empty, since Mean would divide
    // by a zero count.
    if (summary.Empty()) {
        return {m_current[index], std::nullopt, std::nullopt, std::nullopt};
    }
    return {m_current[index], summary.Min(), summary.Max(), summary.Mean()};
}
