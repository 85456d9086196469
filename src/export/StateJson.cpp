#include "export/StateJson.h"

#include <nlohmann/json.hpp>

#include "export/ExportedValue.h"

namespace {

using Json = nlohmann::ordered_json;

std::string_view TypeName(SensorType type) {
    switch (type) {
    case SensorType::Temperature:
        return "temperature";
    case SensorType::Voltage:
        return "voltage";
    case SensorType::Fan:
        break;
    }
    return "fan";
}

Json Number(Sensor sensor, const std::optional<double>& value) {
    return value ? Json(ExportedValue(sensor, *value)) : Json(nullptr);
}

Json Label(std::u8string_view name, std::string_view unit) {
    return {{"name", Utf8Chars(name)}, {"unit", unit}};
}

// The sensor's name and unit as people read them, by language: the user's name for it in both
// when there is one.
Json LabelsJson(const SensorInfo& info, const std::string& userLabel) {
    if (!userLabel.empty()) {
        return {{"en", {{"name", userLabel}, {"unit", info.unit}}},
                {"zh", {{"name", userLabel}, {"unit", Utf8Chars(info.chineseUnit)}}}};
    }
    return {{"en", Label(info.englishName, info.unit)},
            {"zh", Label(info.chineseName, Utf8Chars(info.chineseUnit))}};
}

bool IsIgnored(const PublishedState& snapshot, Sensor sensor) {
    return snapshot.latest && (snapshot.latest->ignored & SensorBit(sensor));
}

Json ReadingsJson(const PublishedState& snapshot) {
    Json readings = Json::array();
    for (const SensorInfo& info : g_sensors) {
        const SensorStatistics& stats = snapshot.statistics[SensorIndex(info.sensor)];
        const std::optional<double> value =
            snapshot.latest ? ValueOf(*snapshot.latest, info.sensor) : std::nullopt;
        const std::string& userLabel = snapshot.labels[SensorIndex(info.sensor)];
        Json reading{{"id", info.id},
                     {"type", TypeName(info.type)},
                     {"unit", info.unit},
                     {"value", Number(info.sensor, value)},
                     {"min", Number(info.sensor, stats.min)},
                     {"max", Number(info.sensor, stats.max)},
                     {"label", LabelsJson(info, userLabel)},
                     {"decimals", info.decimals}};
        // Only where the user said something of the sensor, so that other readers see nothing new.
        if (!userLabel.empty()) {
            reading["user_label"] = userLabel;
        }
        if (IsIgnored(snapshot, info.sensor)) {
            reading["connected"] = false;
        }
        readings.push_back(std::move(reading));
    }
    return readings;
}

Json AlarmsJson(const PublishedState& snapshot) {
    Json alarms = Json::array();
    for (const AlarmStatus& alarm : snapshot.alarms) {
        alarms.push_back({{"sensor", g_sensors[SensorIndex(alarm.id.sensor)].id},
                          {"kind", AlarmKindName(alarm.id.kind)},
                          {"active", alarm.active},
                          {"below", Number(alarm.id.sensor, alarm.limits.below)},
                          {"above", Number(alarm.id.sensor, alarm.limits.above)}});
    }
    return alarms;
}

Json GuardJson(const PublishedState& snapshot) {
    Json lastAction = nullptr;
    if (const auto& action = snapshot.lastGuardAction) {
        const bool restored = action->outcome == GuardEvent::Outcome::Restored;
        lastAction = {{"outcome", restored ? "restored" : "failed"},
                      {"cpu_temp", action->cpuTemp},
                      {"time", action->time}};
    }
    return {{"enabled", snapshot.guard.enabled},
            {"cpu_temp_critical", snapshot.guard.cpuTempCritical},
            {"hold_seconds", snapshot.guard.holdSeconds},
            {"last_action", lastAction}};
}

Json LastSettingJson(const PublishedState& snapshot) {
    if (!snapshot.lastVoltageSetting) {
        return nullptr;
    }
    const VoltageSettingMade& setting = *snapshot.lastVoltageSetting;
    return {{"rail", setting.rail}, {"value", setting.value}, {"time", setting.time}};
}

Json Volts(const std::optional<double>& volts) {
    return volts ? Json(*volts) : Json(nullptr);
}

// The voltage journal's last row and the profile in force.
Json VoltageJson(const PublishedState& snapshot) {
    Json last = nullptr;
    if (const auto& row = snapshot.lastJournalRow) {
        last = {{"time", row->time},          {"source", row->source},
                {"profile", row->profile},    {"rail", row->rail},
                {"value", row->value},        {"before", Volts(row->before)},
                {"after", Volts(row->after)}, {"outcome", row->outcome}};
    }
    return {{"last", last},
            {"profile",
             snapshot.profileInForce.empty() ? Json(nullptr) : Json(snapshot.profileInForce)}};
}

} // namespace

std::string StateJson(const PublishedState& snapshot, std::string_view computerName) {
    const Json state{
        {"host", computerName},
        {"simulated", snapshot.simulated},
        {"version", snapshot.version},
        {"time", snapshot.latest ? Json(snapshot.latest->time) : Json(nullptr)},
        {"readings", ReadingsJson(snapshot)},
        {"alarms", AlarmsJson(snapshot)},
        {"guard", GuardJson(snapshot)},
        {"last_setting", LastSettingJson(snapshot)},
        {"voltage", VoltageJson(snapshot)},
    };
    // A computer name that is not UTF-8 gets replacement characters rather than an exception.
    return state.dump(-1, ' ', false, Json::error_handler_t::replace);
}
