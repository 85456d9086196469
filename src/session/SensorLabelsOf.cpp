/*
 * Copies each sensor's label out of the settings into the labels, index for index.
 */
#include "session/SensorLabelsOf.h"

SensorLabels SensorLabelsOf(const Settings& settings) {
    static_assert(std::tuple_size_v<SensorSettingsList> == kSensorCount);
    SensorLabels labels;
    for (int i = 0; i < kSensorCount; ++i) {
        labels[i] = settings.sensors[i].label;
    }
    return labels;
}
