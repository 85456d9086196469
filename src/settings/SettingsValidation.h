#pragma once

#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <optional>
#include <string_view>
#include <vector>

// The numbers a key takes, both ends included.
struct NumberRange {
    double low;
    double high;
};

// The range of a number's key; none for a key that is not a number.
std::optional<NumberRange> RangeOf(std::string_view key);

// The rules every value obeys, in the file and in the options window alike: numbers are finite
// and within their key's range (kind OutOfRange), texts UTF-8; each limit's clear lies below its
// high and the +12 V band's low below its high; the listen address is empty or "host:port" as the
// exporter takes it (see platform/ListenAddress.h).
// One error per key that breaks a rule, kind ImpossibleValue unless said otherwise, in the file's
// order of keys.
std::vector<SettingsError> Validate(const Settings& settings);

// `settings` with what breaks a rule back at its defaults: a broken limit or band as a whole,
// since its default clear or low may not fit the high given.
Settings RestoreBrokenValues(const Settings& settings);
