/*
 * Reads, checks and writes the settings file's voltage profiles and apply-at-start sections.
 * Reading passes each profile through ProfileOf and CheckProfile and keeps it only if neither
 * added a breach; apply-at-start is read after the profiles because the profile it names must be
 * one that was kept. ValidateVoltageProfiles runs the same profile checks on settings in memory
 * and adds duplicate names. Writing rebuilds a section whole, and TurnOffApplyAtStart rewrites
 * only its own section in the file.
 */
#include "settings/VoltageProfileSettings.h"

#include "settings/SettingsFile.h"
#include "voltage/VoltageCommand.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using Json = nlohmann::ordered_json;
using Rail = VoltageCommand::Rail;

// Counted in bytes, not characters, so a name of multibyte UTF-8 characters fits fewer of them.
constexpr std::size_t kMaxNameBytes = 32;
// A dot in a name would make its dotted error key, such as profiles.NAME.cpu, ambiguous.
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

// Control characters are the bytes below 0x20 and 0x7F. The UTF-8 check runs last because it
// builds and dumps a JSON value. For example, "a.b" fails on its dot.
bool IsValidName(const std::string& name) {
    const bool control = std::ranges::any_of(
        name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return !name.empty() && name.size() <= kMaxNameBytes && !control &&
           name.find_first_of(kForbiddenNameCharacters) == std::string::npos && IsUtf8(name);
}

std::string ProfileKey(const std::string& name) {
    return std::string(kProfilesSection) + "." + name;
}

// The breaches of one profile's own rules: its name, then each rail's value.
void CheckProfile(const VoltageProfile& profile, std::vector<SettingsError>& errors) {
    const std::string key = ProfileKey(profile.name);
    if (!IsValidName(profile.name)) {
        errors.push_back(Breach(key, "a profile's name is 1 to 32 bytes without . , \" or "
                                     "control characters"));
    }
    // Index i pairs each value with the i-th entry of g_voltageRails, so this order must match
    // that list.
    const std::string* values[] = {&profile.cpu, &profile.memory, &profile.chipset};
    for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
        // A rail missing from the file was read as empty, which no rail accepts, so it is reported
        // here under the rail's own key.
        if (FindVoltageCommand(g_voltageRails[i].rail, *values[i]) == nullptr) {
            errors.push_back(Breach(key + "." + std::string(g_voltageRails[i].name),
                                    "must be one of " + AcceptedValues(g_voltageRails[i].rail)));
        }
    }
}

// A profile's object: each rail's value as a string (empty when missing or not a string, which
// no rail accepts), and a breach for each key that names no rail.
VoltageProfile ProfileOf(const std::string& name, const Json& object,
                         std::vector<SettingsError>& errors) {
    // The name is kept even when invalid, so that CheckProfile can report it under its own key.
    VoltageProfile read{name, {}, {}, {}};
    std::string* values[] = {&read.cpu, &read.memory, &read.chipset};
    for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
        const auto found = object.find(std::string(g_voltageRails[i].name));
        if (found != object.end() && found->is_string()) {
            *values[i] = found->get<std::string>();
        }
    }
    // A key that names no rail is only reported; the rails are still read, but the breach keeps
    // the profile out in ReadProfiles.
    for (const auto& [rail, value] : object.items()) {
        if (FindVoltageRail(rail) == nullptr) {
            errors.push_back(
                Breach(ProfileKey(name) + "." + rail, "names no rail: cpu, memory or chipset"));
        }
    }
    return read;
}

void ReadProfiles(const Json& section, Settings& settings, std::vector<SettingsError>& errors) {
    if (!section.is_object()) {
        errors.push_back(Breach(std::string(kProfilesSection), "must be an object"));
        return;
    }
    // ordered_json keeps the file's member order, so the kept profiles stay in the order the file
    // gives them.
    for (const auto& [name, object] : section.items()) {
        if (!object.is_object()) {
            errors.push_back(Breach(ProfileKey(name), "must be an object"));
            continue;
        }
        // The count before this profile is read tells whether this profile alone added a breach.
        // For example, if errors holds 0 and a bad memory value makes it 1, the profile is
        // dropped.
        const std::size_t known = errors.size();
        VoltageProfile read = ProfileOf(name, object, errors);
        CheckProfile(read, errors);
        if (errors.size() == known) {
            settings.profiles.push_back(std::move(read));
        }
    }
}

bool IsValidRunTime(double seconds) {
    return seconds >= kMinRunSeconds && seconds <= kMaxRunSeconds;
}

SettingsError RunTimeBreach() {
    return Breach(std::string(kApplyAtStartSection) + ".run_seconds", "must be from 10 to 86400");
}

SettingsError UnknownStartProfileBreach() {
    return Breach(std::string(kApplyAtStartSection) + ".profile", "must name one of the profiles");
}

// Each member's type is checked before any get, since get on the wrong type throws. The first bad
// member returns at once and leaves settings.startProfile as it was.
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
    if (run != section.end() && (!run->is_number() || !IsValidRunTime(run->get<double>()))) {
        errors.push_back(RunTimeBreach());
        return;
    }
    // A missing enabled reads as false, and a missing run_seconds keeps the default of
    // StartProfileSettings.
    read.enabled = enabled != section.end() && enabled->get<bool>();
    read.profile = profile != section.end() ? profile->get<std::string>() : std::string();
    read.runSeconds = run != section.end() ? run->get<double>() : read.runSeconds;
    // Only an enabled choice must name a kept profile; a disabled one may name any string.
    if (read.enabled && FindProfile(settings, read.profile) == nullptr) {
        errors.push_back(UnknownStartProfileBreach());
        return;
    }
    settings.startProfile = read;
}

// Every profile is written with all three rails, in the order of g_voltageRails.
Json ProfilesJson(const std::vector<VoltageProfile>& profiles) {
    Json section = Json::object();
    for (const VoltageProfile& profile : profiles) {
        const std::string* values[] = {&profile.cpu, &profile.memory, &profile.chipset};
        Json object = Json::object();
        for (std::size_t i = 0; i < g_voltageRails.size(); ++i) {
            object[std::string(g_voltageRails[i].name)] = *values[i];
        }
        section[profile.name] = std::move(object);
    }
    return section;
}

Json StartProfileJson(const StartProfileSettings& start) {
    Json section = Json::object();
    section["enabled"] = start.enabled;
    section["profile"] = start.profile;
    // A whole number of seconds is written as an integer, so 300 stays 300 rather than 300.0,
    // while 12.5 stays a double.
    if (std::trunc(start.runSeconds) == start.runSeconds) {
        section["run_seconds"] = static_cast<std::int64_t>(start.runSeconds);
    } else {
        section["run_seconds"] = start.runSeconds;
    }
    return section;
}

} // namespace

// The profiles are read first because ReadApplyAtStart looks up its profile among
// settings.profiles.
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

std::vector<SettingsError> ValidateVoltageProfiles(const Settings& settings) {
    std::vector<SettingsError> errors;
    const std::vector<VoltageProfile>& profiles = settings.profiles;
    // Only the profiles before this one are searched, so with names A, B, A only the third is
    // reported as a duplicate.
    for (auto profile = profiles.begin(); profile != profiles.end(); ++profile) {
        CheckProfile(*profile, errors);
        if (std::ranges::find(profiles.begin(), profile, profile->name, &VoltageProfile::name) !=
            profile) {
            errors.push_back(Breach(ProfileKey(profile->name), "another profile has this name"));
        }
    }
    // The run time is checked even when apply-at-start is off, unlike the profile it names.
    if (!IsValidRunTime(settings.startProfile.runSeconds)) {
        errors.push_back(RunTimeBreach());
    }
    if (settings.startProfile.enabled &&
        FindProfile(settings, settings.startProfile.profile) == nullptr) {
        errors.push_back(UnknownStartProfileBreach());
    }
    return errors;
}

// A section that is equal in before and after keeps base's value, which may differ from both.
void TakeVoltageProfileChanges(Settings& base, const Settings& before, const Settings& after) {
    if (before.profiles != after.profiles) {
        base.profiles = after.profiles;
    }
    if (before.startProfile != after.startProfile) {
        base.startProfile = after.startProfile;
    }
}

void WriteVoltageProfiles(Json& document, const Settings& settings, const Settings* before) {
    const std::string profiles(kProfilesSection);
    const std::string start(kApplyAtStartSection);
    // With no profiles, nothing is added to a document lacking the section, but an existing
    // section is rewritten as an empty object.
    if ((before == nullptr || before->profiles != settings.profiles) &&
        (document.contains(profiles) || !settings.profiles.empty())) {
        document[profiles] = ProfilesJson(settings.profiles);
    }
    if ((before == nullptr || before->startProfile != settings.startProfile) &&
        (document.contains(start) || settings.startProfile != StartProfileSettings{})) {
        document[start] = StartProfileJson(settings.startProfile);
    }
}

// The first profile of that name is returned, as a pointer into settings.profiles that is good
// only while that vector is unchanged.
const VoltageProfile* FindProfile(const Settings& settings, std::string_view name) {
    const auto found = std::ranges::find(settings.profiles, name, &VoltageProfile::name);
    return found == settings.profiles.end() ? nullptr : &*found;
}

// Only enabled is set, so the section's other members are kept, and a missing file is an error
// rather than created.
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
