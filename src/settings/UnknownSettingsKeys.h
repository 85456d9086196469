#pragma once

#include "settings/JsonKeyPositions.h"
#include "settings/SettingsError.h"

#include <string>
#include <vector>

// The keys of a settings file this version does not know, in the file's order: every member of a
// shared section (alarms, guard, log, export) that names no setting, and a top-level key spelled
// like a shared section. A front-end's own sections are not among them. Each is a warning of
// kind UnknownKey naming where it stands and, when one is close, the known key meant.
std::vector<SettingsError> UnknownSettingsKeys(const std::string& file,
                                               const JsonKeyPositions& positions);
