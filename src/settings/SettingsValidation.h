#pragma once

#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <vector>

// The rules every value obeys, in the file and in the options window alike: numbers are finite
// and texts UTF-8; each limit's clear lies below its high and the +12 V band's low below its
// high; the fan minimum, the voltage tolerances and the guard's hold time are not negative; the
// log interval is above zero; the listen address is empty or "host:port" as the exporter takes it
// (see platform/ListenAddress.h).
// One error per key that breaks a rule, kind ImpossibleValue, in the file's order of keys.
std::vector<SettingsError> Validate(const Settings& settings);

// `settings` with what breaks a rule back at its defaults: a broken limit or band as a whole,
// since its default clear or low may not fit the high given.
Settings RestoreBrokenValues(const Settings& settings);
