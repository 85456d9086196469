#pragma once

#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <span>
#include <string>
#include <string_view>

// One field of the options window: its control, the settings key it edits, its name in
// messages and, when a rule of the settings applies to the key, what the rule asks (GBK).
struct OptionsField {
    int control;
    std::string_view key;
    const char* label;
    const char* rule;
};

// Every field, in the window's order.
std::span<const OptionsField> OptionsFields();
// The field that edits `key`, here or in the sensors window it opens; or null.
const OptionsField* FieldOf(std::string_view key);

// "“<label>”<what is wrong>。" for a settings error on one of the fields.
std::string FieldErrorText(const OptionsField& field, const SettingsError& error);
// The same for a field whose text is not a number.
std::string NotANumberText(const OptionsField& field);
