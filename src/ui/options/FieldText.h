#pragma once

#include "settings/Settings.h"
#include "settings/SettingsFields.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// What the options windows' fields show of a setting and read back from it.

// The member of `settings` that the settings file's `key` names.
SettingsValueRef MemberOf(Settings& settings, std::string_view key);

// The shortest text that reads back as the same number.
std::wstring NumberText(double value);

// A decimal number, spaces around it allowed; nothing else (no hexadecimal, infinity or inner
// spaces).
std::optional<double> ParseNumber(const std::wstring& wide);

// Reads `control`'s text (or its check) into the member of `settings` that `key` names; false
// when a number field holds no number (the member then keeps its value).
bool ReadField(HWND control, std::string_view key, Settings& settings);
