#pragma once

#include "settings/SettingsFields.h"
#include "settings/SettingsValidation.h"

#include <optional>
#include <span>
#include <string_view>

// The settings of the readings themselves: each alarm's hold ("alarms.<section>.hold_seconds")
// and each sensor's own section ("sensors.<key>.label", offset, scale, spike_check, ignore), in
// the order the file lists them; each written into a file only when it differs from its default.
std::span<const SettingsField> ReadingSettingsFields();

// The range of one of these keys that is a number; none for any other key.
std::optional<NumberRange> ReadingSettingsRange(std::string_view key);

// Why `settings` break the rule on `key` beyond its range (a label too long or holding a control
// character); empty when they keep it or `key` has no such rule.
std::string_view ReadingSettingsRuleBroken(std::string_view key, const Settings& settings);

// The longest label, in characters: it fits the windows' name columns.
inline constexpr std::size_t kSensorLabelMaxCharacters = 32;
