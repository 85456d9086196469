#include "ui/text/SensorTexts.h"

#include "ui/text/Utf8Text.h"

#include <array>

namespace {

std::array<SensorText, kSensorCount> GbkTexts() {
    std::array<SensorText, kSensorCount> texts;
    for (const SensorInfo& info : g_sensors) {
        texts[SensorIndex(info.sensor)] = {GbkFromUtf8(Utf8Chars(info.chineseName)),
                                           GbkFromUtf8(Utf8Chars(info.chineseUnit))};
    }
    return texts;
}

} // namespace

const SensorText& TextOf(Sensor sensor) {
    static const std::array<SensorText, kSensorCount> texts = GbkTexts();
    return texts[SensorIndex(sensor)];
}

std::string FormatValueWithUnit(Sensor sensor, double value) {
    return FormatReading(sensor, value) + " " + TextOf(sensor).unit;
}
