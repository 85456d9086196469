#include "settings/VoltageProfileSettings.h"

#include "settings/SettingsFile.h"
#include "voltage/VoltageCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;
using Rail = VoltageCommand::Rail;

constexpr std::size_t kMaxNameBytes = 32;
constexpr std::string_view kForbiddenNameCharacters = ".,\"";
// From ten seconds to a day.
constexpr double kMinRunSeconds = 10;
constexpr double kMaxRunSeconds = 86400;

SettingsError Breach(std::string key, std::string reason) {
    return {
        SettingsErrorKind::ImpossibleValue, {}, std::move(key), std::nullopt, std::move(reason)};
}

// The library refuses to write out a string that is not UTF-8.
bool IsUtf8(const std::string& text) {
    try {
        Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

bool IsValidName(const std::string& name) {
    const bool control = std::ranges::any_of(
        name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return !name.empty() && name.size() <= kMaxNameBytes && !control &&
           name.find_first_of(kForbiddenNameCharacters) == std::string::npos && IsUtf8(name);
}

// The rail's value out of a profile's object, or why it cannot be taken.
std::string RailValue(const Json& profile, const VoltageRail& rail, std::string& reason) {
    const auto found = profile.find(std::string(rail.name));
    if (found == profile.end() || !found->is_string()) {
        reason = "must be one of " + AcceptedValues(rail.rail);
        return {};
    }
    const std::string value = found->get<std::string>();
    if (FindVoltageCommand(rail.rail, value) == nullptr) {
        reason = "must be one of " + AcceptedValues(rail.rail);
    }
    return value;
}

void ReadProfiles(const Json& section, Settings& settings, std::vector<SettingsError>& errors) {
    const std::string sectionKey(kProfilesSection);
    if (!section.is_object()) {
        errors.push_back(Breach(sectionKey, "must be an object"));
        return;
    }
    for (const auto& [name, profile] : section.items()) {
        const std::string key = sectionKey + "." + name;
        if (!IsValidName(name)) {
            errors.push_back(Breach(key, "a profile's name is 1 to 32 bytes without . , \" or "
                                         "control characters"));
            continue;
        }
        if (!profile.is_object()) {
            errors.push_back(Breach(key, "must be an object"));
            continue;
        }
        VoltageProfile read{name, {}, {}, {}};
        std::string* values[] = {&read.cpu, &read.memory, &read.chipset};
        bool valid = true;
        for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
            std::string reason;
            *values[i] = RailValue(profile, g_voltageRails[i], reason);
            if (!reason.empty()) {
                errors.push_back(Breach(key + "." + std::string(g_voltageRails[i].name), reason));
                valid = false;
            }
        }
        if (valid) {
            settings.profiles.push_back(std::move(read));
        }
    }
}

void ReadApplyAtStart(const Json& section, Settings& settings, std::vector<SettingsError>& errors) {
    const std::string sectionKey(kApplyAtStartSection);
    if (!section.is_object()) {
        errors.push_back(Breach(sectionKey, "must be an object"));
        return;
    }
    StartProfileSettings read;
    const auto enabled = section.find("enabled");
    const auto profile = section.find("profile");
    const auto run = section.find("run_seconds");
    if (enabled != section.end() && !enabled->is_boolean()) {
        errors.push_back(Breach(sectionKey + ".enabled", "must be true or false"));
        return;
    }
    if (profile != section.end() && !profile->is_string()) {
        errors.push_back(Breach(sectionKey + ".profile", "must be a string"));
        return;
    }
    if (run != section.end() && (!run->is_number() || run->get<double>() < kMinRunSeconds ||
                                 run->get<double>() > kMaxRunSeconds)) {
        errors.push_back(Breach(sectionKey + ".run_seconds", "must be from 10 to 86400"));
        return;
    }
    read.enabled = enabled != section.end() && enabled->get<bool>();
    read.profile = profile != section.end() ? profile->get<std::string>() : std::string();
    read.runSeconds = run != section.end() ? run->get<double>() : read.runSeconds;
    if (read.enabled && FindProfile(settings, read.profile) == nullptr) {
        errors.push_back(Breach(sectionKey + ".profile", "must name one of the profiles"));
        return;
    }
    settings.startProfile = read;
}

} // namespace

std::vector<SettingsError> ReadVoltageProfileSettings(const Json& document, Settings& settings) {
    std::vector<SettingsError> errors;
    if (const auto profiles = document.find(std::string(kProfilesSection));
        profiles != document.end()) {
        ReadProfiles(*profiles, settings, errors);
    }
    if (const auto start = document.find(std::string(kApplyAtStartSection));
        start != document.end()) {
        ReadApplyAtStart(*start, settings, errors);
    }
    return errors;
}

const VoltageProfile* FindProfile(const Settings& settings, std::string_view name) {
    const auto found = std::ranges::find(settings.profiles, name, &VoltageProfile::name);
    return found == settings.profiles.end() ? nullptr : &*found;
}

std::vector<SettingsError> TurnOffApplyAtStart(const std::string& path) {
    SettingsFile file(path);
    if (std::vector<SettingsError> errors = file.Load(SettingsFile::Missing::IsAnError);
        !errors.empty()) {
        return errors;
    }
    Json section = file.Section(kApplyAtStartSection);
    section["enabled"] = false;
    return file.SaveSection(kApplyAtStartSection, section);
}
