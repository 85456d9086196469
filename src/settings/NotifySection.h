#pragma once

#include "settings/JsonKeyPositions.h"
#include "settings/NotifySettings.h"
#include "settings/SettingsError.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

// The settings file's "notify" section: {"targets": [{"name", "type", ...}, ...]}.
inline constexpr std::string_view kNotifySectionName = "notify";

// The names the file gives the event kinds and the target types.
std::string_view NotifyEventName(NotifyEventKind kind);
std::string_view NotifyTargetTypeName(NotifyTargetType type);

// Reads the section out of `document` (the whole file). A target with an error is left out and
// each error names its key ("notify.targets.1.url") and position: an unknown type or event, a
// missing url or argv, a name given twice, a value of the wrong kind.
std::vector<SettingsError> ReadNotifySection(const nlohmann::ordered_json& document,
                                             const JsonKeyPositions& positions,
                                             NotifySettings& settings);

// The section as the file holds it.
nlohmann::ordered_json NotifySectionJson(const NotifySettings& settings);
