/*
 * Turns a NotifyEvent into a titled message in Chinese or English. MessageOf picks one word table
 * and builds the title from the kind's title, the sensor name and the host. It then appends one
 * "name: text" body line for each non-empty part. The parts come from ValueText, LimitText,
 * LocalTimeText and SensorText, which receivers can also call on their own.
 */
#include "notify/NotifyMessage.h"

#include "platform/LocalTime.h"
#include "session/EventText.h"

#include <array>
#include <ctime>

namespace {

struct Words {
    // Indexed by the NotifyEventKind value, so the titles must follow the enum's order, and both
    // tables need all kNotifyEventKindCount entries.
    std::array<std::string_view, kNotifyEventKindCount> titles;
    std::string_view host;
    std::string_view sensor;
    std::string_view value;
    std::string_view limit;
    std::string_view time;
    std::string_view detail;
    std::string_view separator; // between a field's name and its text
};

constexpr Words kChinese = {
    .titles = {"警报触发", "警报解除", "温度保护已恢复CPU默认电压", "温度保护恢复CPU默认电压失败",
               "未检测到硬件监控芯片", "读数超过1分钟未更新", "日志写入失败", "测试通知"},
    .host = "主机",
    .sensor = "传感器",
    .value = "数值",
    .limit = "限值",
    .time = "时间",
    .detail = "原因",
    .separator = "：",
};

constexpr Words kEnglish = {
    .titles = {"Alarm raised", "Alarm cleared", "Thermal guard restored the CPU default voltage",
               "Thermal guard FAILED to restore the CPU default voltage",
               "Hardware monitor chip missing", "Readings stale for over a minute",
               "Log writing failed", "Test notification"},
    .host = "Host",
    .sensor = "Sensor",
    .value = "Value",
    .limit = "Limit",
    .time = "Time",
    .detail = "Reason",
    .separator = ": ",
};

// Room for "YYYY-MM-DD HH:MM:SS" (19 characters) plus the terminating null.
constexpr std::size_t kTimeTextSize = 32;
constexpr TimeMs kMillisecondsPerSecond = 1000;

// Skips a part whose text is empty, so an event without a sensor, value, limit or detail gets no
// line for it.
void AddLine(std::string& body, std::string_view name, std::string_view separator,
             const std::string& text) {
    if (text.empty()) {
        return;
    }
    body += std::string(name) + std::string(separator) + text + "\n";
}

} // namespace

std::string ValueText(const NotifyEvent& event) {
    // Empty unless both the sensor and the value are present, since QuantityText needs the sensor
    // to choose the unit.
    return event.sensor && event.value ? QuantityText(*event.sensor, *event.value) : std::string();
}

std::string LimitText(const NotifyEvent& event) {
    return event.sensor && event.limit ? QuantityText(*event.sensor, *event.limit) : std::string();
}

std::string LocalTimeText(TimeMs time) {
    const auto calendar =
        LocalCalendarTime(static_cast<std::time_t>(time / kMillisecondsPerSecond));
    if (!calendar) {
        return {};
    }
    std::array<char, kTimeTextSize> text{};
    // strftime returns 0 when the text does not fit, which yields an empty string here.
    const std::size_t length =
        std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &*calendar);
    return std::string(text.data(), length);
}

std::string SensorText(const NotifyEvent& event, NotifyLanguage language) {
    if (!event.sensor) {
        return {};
    }
    // SensorIndex gives the sensor's position in g_sensors, where both of its names are kept.
    const SensorInfo& info = g_sensors[SensorIndex(*event.sensor)];
    return std::string(
        Utf8Chars(language == NotifyLanguage::Chinese ? info.chineseName : info.englishName));
}

NotifyMessage MessageOf(const NotifyEvent& event, NotifyLanguage language) {
    const Words& words = language == NotifyLanguage::Chinese ? kChinese : kEnglish;
    NotifyMessage message;
    message.title = std::string(words.titles[static_cast<std::size_t>(event.kind)]);
    const std::string sensor = SensorText(event, language);
    if (!sensor.empty()) {
        message.title += " - " + sensor;
    }
    if (!event.host.empty()) {
        // The host goes in front: host "nas" with an alarm on a sensor gives "[nas] Alarm raised -
        // <sensor name>".
        message.title = "[" + event.host + "] " + message.title;
    }
    AddLine(message.body, words.host, words.separator, event.host);
    AddLine(message.body, words.sensor, words.separator, sensor);
    AddLine(message.body, words.value, words.separator, ValueText(event));
    AddLine(message.body, words.limit, words.separator, LimitText(event));
    AddLine(message.body, words.time, words.separator, LocalTimeText(event.time));
    AddLine(message.body, words.detail, words.separator, event.detail);
    // Drops the newline after the last line; a body with no lines stays empty.
    if (!message.body.empty()) {
        message.body.pop_back();
    }
    return message;
}
