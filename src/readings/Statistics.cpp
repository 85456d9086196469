#include "readings/Statistics.h"

void Statistics::Add(const Readings& readings) {
    for (const SensorInfo& info : g_sensors) {
        const int index = SensorIndex(info.sensor);
        const std::optional<double> value = ValueOf(readings, info.sensor);
        if (value) {
            current_[index] = *value;
            summaries_[index].Add(*value);
        } else {
            current_[index].reset();
        }
    }
}

void Statistics::Reset() {
    summaries_ = {};
}

SensorStatistics Statistics::Of(Sensor sensor) const {
    const int index = SensorIndex(sensor);
    const RunningSummary& summary = summaries_[index];
    if (summary.Empty()) {
        return {current_[index], std::nullopt, std::nullopt, std::nullopt};
    }
    return {current_[index], summary.Min(), summary.Max(), summary.Mean()};
}
