#include "settings/SettingsValidation.h"

#include "platform/ListenAddress.h"
#include "settings/ReadingSettingsFields.h"
#include "settings/SettingsFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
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
// Ten years of daily log files.
constexpr double kMaxKeepDays = 3650;

// Limits a board can meet: temperatures in whole degrees above freezing and below what any part
// survives, the +12 V band within twice the rail, fans up to 20000 RPM, voltage tolerances up to a
// volt. The guard holds for up to an hour and the log writes at most once a millisecond and at
// least once a day; beyond these, times in milliseconds would overflow.
constexpr NumberRange kTemperatureRange{1, 150};
constexpr NumberRange kTwelveVoltRange{0, 24};
constexpr NumberRange kFanRange{0, 20000};
constexpr NumberRange kToleranceRange{0, 1};
constexpr NumberRange kHoldRange{0, 3600};
constexpr NumberRange kIntervalRange{0.001, 86400};

struct KeyRange {
    std::string_view key;
    NumberRange range;
};

const KeyRange kRanges[] = {
    {"alarms.cpu_temp.high", kTemperatureRange},
    {"alarms.cpu_temp.clear", kTemperatureRange},
    {"alarms.system_temp.high", kTemperatureRange},
    {"alarms.system_temp.clear", kTemperatureRange},
    {"alarms.v12.low", kTwelveVoltRange},
    {"alarms.v12.high", kTwelveVoltRange},
    {"alarms.fans.min_rpm", kFanRange},
    {"alarms.cpu_volts.tolerance", kToleranceRange},
    {"alarms.memory_volts.tolerance", kToleranceRange},
    {"guard.cpu_temp_critical", kTemperatureRange},
    {"guard.hold_seconds", kHoldRange},
    {"log.interval_seconds", kIntervalRange},
};

const Rule kRules[] = {
    {"alarms.cpu_temp.clear", "alarms.cpu_temp", kBelowHigh,
     [](const Settings& s) { return s.alarms.cpuTemp.clear < s.alarms.cpuTemp.high; }},
    {"alarms.system_temp.clear", "alarms.system_temp", kBelowHigh,
     [](const Settings& s) { return s.alarms.systemTemp.clear < s.alarms.systemTemp.high; }},
    {"alarms.v12.low", "alarms.v12", kBelowHigh,
     [](const Settings& s) { return s.alarms.v12.low < s.alarms.v12.high; }},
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

bool IsWithin(const SettingsValueRef& number, const NumberRange& range) {
    const double value = *std::get<double*>(number);
    return value >= range.low && value <= range.high;
}

std::string RangeText(const NumberRange& range) {
    char text[64];
    std::snprintf(text, sizeof text, "must be from %g to %g", range.low, range.high);
    return text;
}

struct Breach {
    std::string_view key;
    std::string_view restores;
    std::string reason;
    SettingsErrorKind kind = SettingsErrorKind::ImpossibleValue;
};

// One breach per key, the form of a value before the rules on it, in the file's order of keys.
std::vector<Breach> FindBreaches(const Settings& settings) {
    Settings values = settings;
    std::vector<Breach> breaches;
    for (const SettingsField& field : SettingsFields()) {
        const SettingsValueRef value = field.locate(values);
        if (const auto reason = FormError(value); !reason.empty()) {
            breaches.push_back({field.key, field.key, std::string(reason)});
            continue;
        }
        if (const auto range = RangeOf(field.key); range && !IsWithin(value, *range)) {
            breaches.push_back(
                {field.key, field.key, RangeText(*range), SettingsErrorKind::OutOfRange});
            continue;
        }
        for (const Rule& rule : kRules) {
            if (rule.key == field.key && !rule.holds(settings)) {
                breaches.push_back({rule.key, rule.restores, std::string(rule.reason)});
                break;
            }
        }
        if (const auto reason = ReadingSettingsRuleBroken(field.key, settings); !reason.empty()) {
            breaches.push_back({field.key, field.key, std::string(reason)});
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

std::optional<NumberRange> RangeOf(std::string_view key) {
    for (const KeyRange& entry : kRanges) {
        if (entry.key == key) {
            return entry.range;
        }
    }
    return ReadingSettingsRange(key);
}

std::vector<SettingsError> Validate(const Settings& settings) {
    std::vector<SettingsError> errors;
    for (Breach& breach : FindBreaches(settings)) {
        errors.push_back(
            {breach.kind, {}, std::string(breach.key), std::nullopt, std::move(breach.reason)});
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
