#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "readings/History.h"

// What /history.json is asked for: `range` (5m, 1h or 24h) cut into `points` (1 to 2000,
// 600 by default).
struct HistoryRequest {
    std::string_view range;
    TimeMs rangeMs;
    int points;
};

inline constexpr int kHistoryMaxPoints = 2000;
inline constexpr int kHistoryDefaultPoints = 600;

// The request a query string ("range=1h&points=300") asks for; nullopt with `error` saying in
// one line what is wrong (an unknown, repeated or missing parameter, a value out of range).
std::optional<HistoryRequest> ParseHistoryRequest(std::string_view query, std::string& error);

// The history's decimated query as /history.json serves it: {"range", "start" (ms since 1970,
// UTC), "step" (ms, maybe fractional), "points", "series"}, where "series" holds one entry per
// sensor in table order, {"id", "avg", "min", "max"}, each a list of `points` numbers for the
// points start + i * step, null where the history has a gap. The points end at the first
// multiple of the step after the latest tick, so that a later answer keeps them in place.
// Nullopt while the history holds no tick.
std::optional<std::string> HistoryJson(const History& history, const HistoryRequest& request);
