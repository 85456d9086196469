#pragma once

#include <string>
#include <string_view>

#include "export/PublishedState.h"

// The Prometheus text exposition format, version 0.0.4.
inline constexpr std::string_view kPrometheusContentType =
    "text/plain; version=0.0.4; charset=utf-8";

// A label value as it stands between the double quotes: backslash, double quote and line feed
// escaped with a backslash.
std::string EscapeLabelValue(std::string_view value);

// The snapshot as metric families, each headed by its HELP and TYPE lines, without sample
// timestamps (textfile collectors reject them). A family with no sample is left out: the sensor
// families before the first read, the last-tick time before the first tick. A sensor without a
// value (a fan with no valid reading, an unknown chipset voltage) has no sample, nor has an alarm
// limit not known yet (a deviation band before its reference).
std::string PrometheusText(const PublishedState& snapshot);
