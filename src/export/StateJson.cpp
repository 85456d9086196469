/*
 * Builds the /state.json document and the smaller live document from a published snapshot.
 * StateDocument assembles the host, readings, alarms, guard, last setting and voltage journal
 * parts. StateJson adds a "setup" tag that SetupTag computes from a copy of that document;
 * LiveJson keeps only the parts that change each tick, plus the same tag. SetupTag removes the
 * time, each reading's value, min and max and each alarm's active flag, then dumps and hashes what
 * remains. Both outputs therefore carry equal tags for the same snapshot, and a page can tell from
 * LiveJson when to fetch the state again.
 */
#include "export/StateJson.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "export/ExportedValue.h"

namespace {

using Json = nlohmann::ordered_json;

// Fan is also the result for any value outside the three named cases, because the switch falls
// through to the last return.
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

// Values, minima, maxima and alarm limits all pass through ExportedValue here, so every number of
// a sensor is written the same way; an empty optional becomes JSON null.
Json Number(Sensor sensor, const std::optional<double>& value) {
    return value ? Json(ExportedValue(sensor, *value)) : Json(nullptr);
}

Json Label(std::u8string_view name, std::string_view unit) {
    return {{"name", Utf8Chars(name)}, {"unit", unit}};
}

// The sensor's name and unit as people read them, by language: the user's name for it in both
// when there is one.
Json LabelsJson(const SensorInfo& info, const std::string& userLabel) {
    // A user label replaces the name in both languages, but each language keeps its own unit.
    if (!userLabel.empty()) {
        return {{"en", {{"name", userLabel}, {"unit", info.unit}}},
                {"zh", {{"name", userLabel}, {"unit", Utf8Chars(info.chineseUnit)}}}};
    }
    return {{"en", Label(info.englishName, info.unit)},
            {"zh", Label(info.chineseName, Utf8Chars(info.chineseUnit))}};
}

bool IsIgnored(const PublishedState& snapshot, Sensor sensor) {
    // False before the first read, since only a reading carries the ignored bits.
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
            // Only ignored sensors get "connected", and only as false; for any other sensor the
            // key is absent.
            reading["connected"] = false;
        }
        readings.push_back(std::move(reading));
    }
    return readings;
}

Json AlarmsJson(const PublishedState& snapshot) {
    Json alarms = Json::array();
    for (const AlarmStatus& alarm : snapshot.alarms) {
        // An alarm names its sensor by the string id that the reading carries as "id", not by
        // position.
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
        // Any outcome other than Restored is written as "failed".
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

Json StateDocument(const PublishedState& snapshot, std::string_view computerName) {
    return {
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
}

// A computer name that is not UTF-8 gets replacement characters rather than an exception.
std::string Dump(const Json& document) {
    // An indent of -1 gives the compact one-line form.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// 64-bit FNV-1a.
std::uint64_t Fnv1a(std::string_view bytes) {
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    std::uint64_t hash = kOffsetBasis;
    for (const char byte : bytes) {
        // Each byte is taken as unsigned, so bytes above 0x7F, such as those of UTF-8 text, hash
        // the same whether char is signed or not.
        hash = (hash ^ static_cast<unsigned char>(byte)) * kPrime;
    }
    return hash;
}

// The tag of a state document with what changes from tick to tick left out.
std::string SetupTag(Json document) {
    // Only this by-value copy is changed; the caller's document keeps these keys.
    document.erase("time");
    for (Json& reading : document["readings"]) {
        reading.erase("value");
        reading.erase("min");
        reading.erase("max");
    }
    for (Json& alarm : document["alarms"]) {
        alarm.erase("active");
    }
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::uint64_t hash = Fnv1a(Dump(document));
    std::string tag(16, '0');
    // Writes the hash as 16 lowercase hex digits, most significant first. The loop fills the tag
    // from the right, taking the low four bits each time, so a hash of 0x1f gives
    // "000000000000001f".
    for (auto digit = tag.rbegin(); digit != tag.rend(); ++digit, hash >>= 4) {
        *digit = kDigits[hash & 0xF];
    }
    return tag;
}

} // namespace

std::string StateJson(const PublishedState& snapshot, std::string_view computerName) {
    Json state = StateDocument(snapshot, computerName);
    // The tag is taken before "setup" is added, as LiveJson also does, so both functions hash the
    // same text.
    state["setup"] = SetupTag(state);
    return Dump(state);
}

std::string LiveJson(const PublishedState& snapshot, std::string_view computerName) {
    const Json state = StateDocument(snapshot, computerName);
    Json values = Json::array();
    for (const Json& reading : state["readings"]) {
        // "values" and "active" follow the order of readings and alarms in the state, so a page
        // matches them by position against the state it holds under the same tag.
        values.push_back(reading["value"]);
    }
    Json active = Json::array();
    for (const Json& alarm : state["alarms"]) {
        active.push_back(alarm["active"]);
    }
    return Dump({{"time", state["time"]},
                 {"values", std::move(values)},
                 {"active", std::move(active)},
                 {"setup", SetupTag(state)}});
}
