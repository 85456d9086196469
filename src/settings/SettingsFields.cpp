/*
 * Lists every value of the settings file as a dotted key paired with a function that finds its
 * member in Settings, and turns dotted keys into name paths and back. The full list is the
 * eighteen fixed fields here followed by the reading fields, built once on first use. The file's
 * keys are read, written and compared in this order.
 */
#include "settings/SettingsFields.h"

#include "settings/ReadingSettingsFields.h"

#include <array>
#include <ranges>

namespace {

// Each lambda captures nothing, so it converts to the plain function pointer `locate`;
// alwaysWritten stays true for all of these.
const std::array<SettingsField, 18> kFields = {{
    {"alarms.cpu_temp.high",
     [](Settings& s) -> SettingsValueRef { return &s.alarms.cpuTemp.high; }},
    {"alarms.cpu_temp.clear",
     [](Settings& s) -> SettingsValueRef { return &s.alarms.cpuTemp.clear; }},
    {"alarms.system_temp.high",
     [](Settings& s) -> SettingsValueRef { return &s.alarms.systemTemp.high; }},
    {"alarms.system_temp.clear",
     [](Settings& s) -> SettingsValueRef { return &s.alarms.systemTemp.clear; }},
    {"alarms.v12.low", [](Settings& s) -> SettingsValueRef { return &s.alarms.v12.low; }},
    {"alarms.v12.high", [](Settings& s) -> SettingsValueRef { return &s.alarms.v12.high; }},
    {"alarms.fans.min_rpm", [](Settings& s) -> SettingsValueRef { return &s.alarms.fanMinRpm; }},
    {"alarms.cpu_volts.tolerance",
     [](Settings& s) -> SettingsValueRef { return &s.alarms.cpuVoltsTolerance; }},
    {"alarms.memory_volts.tolerance",
     [](Settings& s) -> SettingsValueRef { return &s.alarms.memoryVoltsTolerance; }},
    {"guard.enabled", [](Settings& s) -> SettingsValueRef { return &s.guard.enabled; }},
    {"guard.cpu_temp_critical",
     [](Settings& s) -> SettingsValueRef { return &s.guard.cpuTempCritical; }},
    {"guard.hold_seconds", [](Settings& s) -> SettingsValueRef { return &s.guard.holdSeconds; }},
    {"log.enabled", [](Settings& s) -> SettingsValueRef { return &s.log.enabled; }},
    {"log.directory", [](Settings& s) -> SettingsValueRef { return &s.log.directory; }},
    {"log.interval_seconds",
     [](Settings& s) -> SettingsValueRef { return &s.log.intervalSeconds; }},
    {"log.keep_days", [](Settings& s) -> SettingsValueRef { return &s.log.keepDays; }},
    {"export.listen", [](Settings& s) -> SettingsValueRef { return &s.exporting.listen; }},
    {"export.textfile", [](Settings& s) -> SettingsValueRef { return &s.exporting.textfile; }},
}};

} // namespace

// Splits at every dot and drops no empty names: "a..b" gives "a", "", "b".
std::vector<std::string> KeyPath(std::string_view dottedKey) {
    std::vector<std::string> path;
    for (const auto name : std::views::split(dottedKey, '.')) {
        path.emplace_back(name.begin(), name.end());
    }
    return path;
}

// A dot goes before a name only once `key` is non-empty: {"alarms", "v12"} gives "alarms.v12", but
// a leading empty name adds no dot, so {"", "a"} gives "a".
std::string DottedKey(const std::vector<std::string>& path) {
    std::string key;
    for (const std::string& name : path) {
        key += (key.empty() ? "" : ".") + name;
    }
    return key;
}

std::span<const SettingsField> SettingsFields() {
    // A function-local static, so it is initialized once, on the first call, even with several
    // threads; the returned span points into it for the rest of the run.
    static const std::vector<SettingsField> all = [] {
        std::vector<SettingsField> fields(kFields.begin(), kFields.end());
        const std::span<const SettingsField> readings = ReadingSettingsFields();
        fields.insert(fields.end(), readings.begin(), readings.end());
        return fields;
    }();
    return all;
}

// The dot check keeps a sibling that merely shares a prefix out: "alarms.v12x" is not within
// "alarms.v12".
bool KeyWithin(std::string_view key, std::string_view scope) {
    return key == scope ||
           (key.starts_with(scope) && key.size() > scope.size() && key[scope.size()] == '.');
}
