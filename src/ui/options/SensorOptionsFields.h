#pragma once

#include "ui/options/OptionsFields.h"

#include <span>
#include <string_view>

// The fields of the sensors window: each alarm's hold, then each sensor's label, offset, scale,
// spike check and ignore, in the order of the settings file's keys.
std::span<const OptionsField> SensorOptionsFields();
// The field of the sensors window that edits `key`, or null.
const OptionsField* SensorOptionsFieldOf(std::string_view key);
