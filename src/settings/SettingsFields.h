#pragma once

#include "settings/Settings.h"

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Where one value of the settings file lives in Settings.
using SettingsValueRef = std::variant<double*, bool*, std::string*>;

// One value of the settings file: its dotted key ("alarms.cpu_temp.high") and its member. A value
// that is not always written goes into a file only when it differs from its default.
struct SettingsField {
    std::string_view key;
    SettingsValueRef (*locate)(Settings&);
    bool alwaysWritten = true;
};

// Every value of the file, in the order the file lists them.
std::span<const SettingsField> SettingsFields();

// A dotted key's names from the top of the file down, and back.
std::vector<std::string> KeyPath(std::string_view dottedKey);
std::string DottedKey(const std::vector<std::string>& path);

// Whether `key` is `scope` or lies inside it ("alarms.v12.low" lies inside "alarms.v12").
bool KeyWithin(std::string_view key, std::string_view scope);
