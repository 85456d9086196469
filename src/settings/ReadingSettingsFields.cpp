/*
 * Describes the settings fields for alarm hold times and per-sensor adjustments. A table of dotted
 * keys, each paired with a function that finds the matching member in a Settings, is built once on
 * first use. The range or label rule for a key is looked up by parsing the key back into a sensor
 * index and member name, matching it against the sensor key table.
 */
#include "settings/ReadingSettingsFields.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using Locate = SettingsValueRef (*)(Settings&);

constexpr std::string_view kHoldKey = "hold_seconds";
constexpr std::string_view kLabelKey = "label";
constexpr std::string_view kOffsetKey = "offset";
constexpr std::string_view kScaleKey = "scale";
constexpr std::string_view kSpikeCheckKey = "spike_check";
constexpr std::string_view kIgnoreKey = "ignore";

// Holds up to an hour, as the guard's. Offsets within what a misplaced thermistor or a divider's
// tolerance can be off by; scales within a factor of ten either way.
constexpr NumberRange kHoldRange{0, 3600};
constexpr NumberRange kTemperatureOffsetRange{-50, 50};
constexpr NumberRange kVoltageOffsetRange{-2, 2};
constexpr NumberRange kFanOffsetRange{-5000, 5000};
constexpr NumberRange kScaleRange{0.1, 10};

constexpr std::string_view kLabelRule = "must be at most 32 characters, without control characters";

// Pairs an alarms section name with the function that returns that section's hold member.
struct HoldKey {
    std::string_view section;
    Locate locate;
};

const std::array<HoldKey, 6> kHolds = {{
    {"cpu_temp", [](Settings& s) -> SettingsValueRef { return &s.alarms.hold.cpuTemp; }},
    {"system_temp", [](Settings& s) -> SettingsValueRef { return &s.alarms.hold.systemTemp; }},
    {"v12", [](Settings& s) -> SettingsValueRef { return &s.alarms.hold.v12; }},
    {"fans", [](Settings& s) -> SettingsValueRef { return &s.alarms.hold.fans; }},
    {"cpu_volts", [](Settings& s) -> SettingsValueRef { return &s.alarms.hold.cpuVolts; }},
    {"memory_volts", [](Settings& s) -> SettingsValueRef { return &s.alarms.hold.memoryVolts; }},
}};

// One function per sensor index, so each can be stored as a plain Locate function pointer, which a
// capturing lambda could not be.
template <std::size_t index> SettingsValueRef Label(Settings& s) {
    return &s.sensors[index].label;
}
template <std::size_t index> SettingsValueRef Offset(Settings& s) {
    return &s.sensors[index].offset;
}
template <std::size_t index> SettingsValueRef Scale(Settings& s) {
    return &s.sensors[index].scale;
}
template <std::size_t index> SettingsValueRef SpikeCheck(Settings& s) {
    return &s.sensors[index].spikeCheck;
}
template <std::size_t index> SettingsValueRef Ignore(Settings& s) {
    return &s.sensors[index].ignore;
}

struct SensorMember {
    std::string_view name;
    std::array<Locate, kSensorSettingsKeys.size()> locate;
};

// Expands the index pack into one Locate per sensor for each member, e.g. {Label<0>, Label<1>,
// Label<2>} for three sensors. The array size 5 must match the number of members listed.
template <std::size_t... i> std::array<SensorMember, 5> SensorMembers(std::index_sequence<i...>) {
    return {{
        {kLabelKey, {Label<i>...}},
        {kOffsetKey, {Offset<i>...}},
        {kScaleKey, {Scale<i>...}},
        {kSpikeCheckKey, {SpikeCheck<i>...}},
        {kIgnoreKey, {Ignore<i>...}},
    }};
}

struct Fields {
    std::vector<std::string> keys; // the storage of the fields' keys
    std::vector<SettingsField> fields;

    // Key order: the six hold keys such as "alarms.cpu_temp.hold_seconds" first, then each
    // sensor's five members in turn. The fields are made in a second loop, after `keys` has
    // stopped growing, since `keys` is the storage they refer to.
    Fields() {
        std::vector<Locate> locates;
        for (const HoldKey& hold : kHolds) {
            keys.push_back("alarms." + std::string(hold.section) + "." + std::string(kHoldKey));
            locates.push_back(hold.locate);
        }
        const auto members = SensorMembers(std::make_index_sequence<kSensorSettingsKeys.size()>());
        for (std::size_t sensor = 0; sensor < kSensorSettingsKeys.size(); ++sensor) {
            for (const SensorMember& member : members) {
                keys.push_back("sensors." + std::string(kSensorSettingsKeys[sensor]) + "." +
                               std::string(member.name));
                locates.push_back(member.locate[sensor]);
            }
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            fields.push_back({keys[i], locates[i], false});
        }
    }
};

// Built once, on the first call; initialisation of a function-local static is thread-safe in C++11
// and later.
const Fields& AllFields() {
    static const Fields fields;
    return fields;
}

// The sensor a "sensors.<key>.<member>" key belongs to, and its member's name.
struct SensorKey {
    std::size_t sensor;
    std::string_view member;
};

// After "sensors.", the first sensor key followed by a dot wins, and everything after that dot is
// the member. For example, "sensors.x.offset" gives sensor x and member "offset". A key matching
// no sensor gives nullopt.
std::optional<SensorKey> ParseSensorKey(std::string_view key) {
    constexpr std::string_view kSection = "sensors.";
    if (!key.starts_with(kSection)) {
        return std::nullopt;
    }
    key.remove_prefix(kSection.size());
    for (std::size_t sensor = 0; sensor < kSensorSettingsKeys.size(); ++sensor) {
        const std::string_view name = kSensorSettingsKeys[sensor];
        if (key.starts_with(name) && key.size() > name.size() && key[name.size()] == '.') {
            return SensorKey{sensor, key.substr(name.size() + 1)};
        }
    }
    return std::nullopt;
}

// Temperatures come first in the sensor order, then the four voltages, then the fans.
NumberRange OffsetRange(std::size_t sensor) {
    // Indices 0 and 1 are temperatures, 2 to 5 voltages, 6 onward fans. For example, sensor 3 gets
    // -2..2 and sensor 7 gets -5000..5000.
    constexpr std::size_t kFirstVoltage = 2;
    constexpr std::size_t kFirstFan = 6;
    return sensor < kFirstVoltage ? kTemperatureOffsetRange
           : sensor < kFirstFan   ? kVoltageOffsetRange
                                  : kFanOffsetRange;
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é"
        // counts as one character.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

bool HasControlCharacter(std::string_view text) {
    constexpr unsigned char kFirstPrintable = 0x20;
    constexpr unsigned char kDelete = 0x7F;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII controls and DEL are rejected; bytes from 0x80 up pass as parts of UTF-8
        // characters.
        if (byte < kFirstPrintable || byte == kDelete) {
            return true;
        }
    }
    return false;
}

} // namespace

std::span<const SettingsField> ReadingSettingsFields() {
    return AllFields().fields;
}

std::optional<NumberRange> ReadingSettingsRange(std::string_view key) {
    // Any "alarms." key ending in hold_seconds gets 0..3600 without checking the section name.
    if (key.starts_with("alarms.") && key.ends_with(kHoldKey)) {
        return kHoldRange;
    }
    const auto sensorKey = ParseSensorKey(key);
    if (!sensorKey) {
        return std::nullopt;
    }
    if (sensorKey->member == kOffsetKey) {
        return OffsetRange(sensorKey->sensor);
    }
    if (sensorKey->member == kScaleKey) {
        return kScaleRange;
    }
    // label, spike_check and ignore, and any other member, have no numeric range.
    return std::nullopt;
}

// Returns an empty view when the key is not a sensor label or the label keeps the rule, and the
// rule text otherwise. For example, a label of 33 characters, or one holding a tab, breaks it.
std::string_view ReadingSettingsRuleBroken(std::string_view key, const Settings& settings) {
    const auto sensorKey = ParseSensorKey(key);
    if (!sensorKey || sensorKey->member != kLabelKey) {
        return {};
    }
    const std::string& label = settings.sensors[sensorKey->sensor].label;
    if (CharacterCount(label) > kSensorLabelMaxCharacters || HasControlCharacter(label)) {
        return kLabelRule;
    }
    return {};
}
