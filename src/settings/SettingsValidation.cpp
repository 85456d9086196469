#include "settings/SettingsValidation.h"

#include "platform/ListenAddress.h"
#include "settings/SettingsFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string_view>

namespace {

// A rule on one key. When it is broken, everything within `restores` goes back to its default.
struct Rule {
    std::string_view key;
    std::string_view restores;
    std::string_view reason;
    bool (*holds)(const Settings&);
};

constexpr std::string_view kBelowHigh = "must be below high";
constexpr std::string_view kNotNegative = "must not be negative";
// Ten years of daily log files.
constexpr double kMaxKeepDays = 3650;

const Rule kRules[] = {
    {"alarms.cpu_temp.clear", "alarms.cpu_temp", kBelowHigh,
     [](const Settings& s) { return s.alarms.cpuTemp.clear < s.alarms.cpuTemp.high; }},
    {"alarms.system_temp.clear", "alarms.system_temp", kBelowHigh,
     [](const Settings& s) { return s.alarms.systemTemp.clear < s.alarms.systemTemp.high; }},
    {"alarms.v12.low", "alarms.v12", kBelowHigh,
     [](const Settings& s) { return s.alarms.v12.low < s.alarms.v12.high; }},
    {"alarms.fans.min_rpm", "alarms.fans.min_rpm", kNotNegative,
     [](const Settings& s) { return s.alarms.fanMinRpm >= 0; }},
    {"alarms.cpu_volts.tolerance", "alarms.cpu_volts.tolerance", kNotNegative,
     [](const Settings& s) { return s.alarms.cpuVoltsTolerance >= 0; }},
    {"alarms.memory_volts.tolerance", "alarms.memory_volts.tolerance", kNotNegative,
     [](const Settings& s) { return s.alarms.memoryVoltsTolerance >= 0; }},
    {"guard.hold_seconds", "guard.hold_seconds", kNotNegative,
     [](const Settings& s) { return s.guard.holdSeconds >= 0; }},
    {"log.interval_seconds", "log.interval_seconds", "must be above 0",
     [](const Settings& s) { return s.log.intervalSeconds > 0; }},
    {"log.keep_days", "log.keep_days", "must be a whole number from 0 to 3650",
     [](const Settings& s) {
         return s.log.keepDays >= 0 && s.log.keepDays <= kMaxKeepDays &&
                s.log.keepDays == std::floor(s.log.keepDays);
     }},
    {"export.listen", "export.listen", "must be empty or host:port",
     [](const Settings& s) {
         return s.exporting.listen.empty() || ParseListenAddress(s.exporting.listen).has_value();
     }},
};

// The library refuses to write out a string that is not UTF-8.
bool IsUtf8(const std::string& text) {
    try {
        nlohmann::ordered_json(text).dump();
        return true;
    } catch (const nlohmann::ordered_json::type_error&) {
        return false;
    }
}

// What is wrong with the value itself, whatever its key: nothing, or the reason.
std::string_view FormError(const SettingsValueRef& value) {
    if (const auto* number = std::get_if<double*>(&value); number && !std::isfinite(**number)) {
        return "must be a finite number";
    }
    if (const auto* text = std::get_if<std::string*>(&value); text && !IsUtf8(**text)) {
        return "must be UTF-8 text";
    }
    return {};
}

struct Breach {
    std::string_view key;
    std::string_view restores;
    std::string_view reason;
};

// One breach per key, the form of a value before the rules on it, in the file's order of keys.
std::vector<Breach> FindBreaches(const Settings& settings) {
    Settings values = settings;
    std::vector<Breach> breaches;
    for (const SettingsField& field : SettingsFields()) {
        if (const auto reason = FormError(field.locate(values)); !reason.empty()) {
            breaches.push_back({field.key, field.key, reason});
            continue;
        }
        for (const Rule& rule : kRules) {
            if (rule.key == field.key && !rule.holds(settings)) {
                breaches.push_back({rule.key, rule.restores, rule.reason});
                break;
            }
        }
    }
    return breaches;
}

void RestoreDefaults(Settings& settings, std::string_view scope) {
    Settings defaults;
    for (const SettingsField& field : SettingsFields()) {
        if (KeyWithin(field.key, scope)) {
            const SettingsValueRef source = field.locate(defaults);
            std::visit([&](auto* target) { *target = *std::get<decltype(target)>(source); },
                       field.locate(settings));
        }
    }
}

} // namespace

std::vector<SettingsError> Validate(const Settings& settings) {
    std::vector<SettingsError> errors;
    for (const Breach& breach : FindBreaches(settings)) {
        errors.push_back({SettingsErrorKind::ImpossibleValue,
                          {},
                          std::string(breach.key),
                          std::nullopt,
                          std::string(breach.reason)});
    }
    return errors;
}

Settings RestoreBrokenValues(const Settings& settings) {
    Settings restored = settings;
    for (const Breach& breach : FindBreaches(restored)) {
        RestoreDefaults(restored, breach.restores);
    }
    // A value restored for its form alone can leave the rule on its pair broken.
    for (const Breach& breach : FindBreaches(restored)) {
        RestoreDefaults(restored, breach.restores);
    }
    return restored;
}
