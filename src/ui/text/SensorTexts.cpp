/*
 * Builds every sensor's name and unit in GBK, one table per language, from the UTF-8 entries of
 * g_sensors, and TextOf picks the table of the current program language. An English unit comes
 * from EnglishText when it knows the Chinese unit; otherwise the Chinese unit is kept.
 */
#include "ui/text/SensorTexts.h"

#include "ui/text/EnglishTexts.h"
#include "ui/text/ProgramLanguage.h"
#include "ui/text/Utf8Text.h"

#include <array>

namespace {

// A unit as written in English: where it has no English of its own, as in Chinese ("℃", "V").
std::string EnglishUnit(const std::string& unit) {
    const char* english = EnglishText(unit);
    return english != nullptr ? english : unit;
}

std::array<SensorText, kSensorCount> GbkTexts(UiLanguage language) {
    std::array<SensorText, kSensorCount> texts;
    for (const SensorInfo& info : g_sensors) {
        const std::string unit = GbkFromUtf8(Utf8Chars(info.chineseUnit));
        texts[SensorIndex(info.sensor)] =
            language == UiLanguage::English
                ? SensorText{GbkFromUtf8(Utf8Chars(info.englishName)), EnglishUnit(unit)}
                : SensorText{GbkFromUtf8(Utf8Chars(info.chineseName)), unit};
    }
    return texts;
}

} // namespace

const SensorText& TextOf(Sensor sensor) {
    // Both tables are built once, on the first call. ProgramLanguage is asked on every call, so a
    // language switch takes effect at once, and the returned reference stays valid.
    static const std::array<SensorText, kSensorCount> chinese = GbkTexts(UiLanguage::Chinese);
    static const std::array<SensorText, kSensorCount> english = GbkTexts(UiLanguage::English);
    return (ProgramLanguage() == UiLanguage::English ? english : chinese)[SensorIndex(sensor)];
}

std::string FormatValueWithUnit(Sensor sensor, double value) {
    return FormatReading(sensor, value) + " " + TextOf(sensor).unit;
}
