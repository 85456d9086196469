/*
 * Builds the title and text of the notices for a raised alarm and for the thermal guard's action.
 * Both are made from the sensor's name, its formatted reading and fixed words passed through
 * ShownText. An alarm's kind picks its pair of words, and the guard's outcome picks one of two
 * closing sentences.
 */
#include "ui/notices/AlarmNotices.h"

#include "framework/TextLanguage.h"
#include "ui/text/SensorTexts.h"

namespace {

constexpr const char* kGuardTitle = "过热保护";

// What is wrong, after the sensor's name, and the word for the limit it passed.
struct KindWords {
    const char* wrong;
    const char* limit;
};

// Gives the word that follows the sensor's name in the title, and the word that names the passed
// limit in the text.
KindWords WordsOf(AlarmKind kind) {
    switch (kind) {
    case AlarmKind::High:
        return {"过高", "上限"};
    case AlarmKind::Low:
    case AlarmKind::Stopped: // a fan's name says it is a speed
        return {"过低", "下限"};
    case AlarmKind::Deviation:
        return {"偏离设定值", "允许范围边界"};
    }
    // For a kind outside the switch, both words are empty.
    return {"", ""};
}

} // namespace

Notice AlarmNotice(const AlarmEvent& event) {
    const std::string name(TextOf(event.sensor).name);
    const KindWords words = WordsOf(event.kind);
    return {name + ShownText(words.wrong),
            name + " " + FormatValueWithUnit(event.sensor, event.value) + ShownText("，") +
                ShownText(words.limit) + " " + FormatValueWithUnit(event.sensor, event.limit)};
}

Notice GuardNotice(const GuardEvent& event) {
    const std::string reading = std::string(TextOf(Sensor::CpuTemp).name) + " " +
                                FormatValueWithUnit(Sensor::CpuTemp, event.cpuTemp) +
                                ShownText("，");
    const bool restored = event.outcome == GuardEvent::Outcome::Restored;
    return {ShownText(kGuardTitle),
            reading + ShownText(restored ? "CPU电压已恢复为默认值。"
                                         : "CPU电压未能恢复为默认值，请立即检查！")};
}
