#pragma once

#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

// The settings file's voltage profiles and apply-at-start choice, each a section of its own:
//   "profiles": { "NAME": { "cpu": "1.465", "memory": "+0.03", "chipset": "default" }, ... },
//   "apply_at_start": { "enabled": false, "profile": "NAME", "run_seconds": 300 }
// A profile names all three rails with values the voltage menu offers; a name is 1 to 32 bytes
// of UTF-8 without a dot, comma, quote or control character.
inline constexpr std::string_view kProfilesSection = "profiles";
inline constexpr std::string_view kApplyAtStartSection = "apply_at_start";

// Takes both sections out of `document` into `settings`. A profile that breaks a rule is left
// out and apply-at-start stays off when its section does; each breach is returned, its key
// dotted and the file and position left to the caller.
std::vector<SettingsError> ReadVoltageProfileSettings(const nlohmann::ordered_json& document,
                                                      Settings& settings);

// The breaches of the profile rules in `settings`: each profile's name and values, no two
// profiles of one name, and apply-at-start's run time and profile. Keys dotted as in the file.
std::vector<SettingsError> ValidateVoltageProfiles(const Settings& settings);

// Takes into `base` the profiles and the apply-at-start choice where `after` differs from
// `before`, each whole.
void TakeVoltageProfileChanges(Settings& base, const Settings& before, const Settings& after);

// Puts both sections of `settings` into `document`: each where it differs from `before` (always
// without one), unless it is at its default and the document lacks it.
void WriteVoltageProfiles(nlohmann::ordered_json& document, const Settings& settings,
                          const Settings* before);

// The profile named `name`, or null.
const VoltageProfile* FindProfile(const Settings& settings, std::string_view name);

// Turns apply-at-start off in the settings file at `path`, keeping the rest of it (see
// SettingsFile::SaveSection); errors when the file does not load cleanly or cannot be written.
std::vector<SettingsError> TurnOffApplyAtStart(const std::string& path);
