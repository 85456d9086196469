#pragma once

#include <string>
#include <string_view>

#include "export/PublishedState.h"

// What the live page shows, from /state.json: the host (`computerName`), whether the board is
// simulated, the version and the time of the last reading (ms since 1970, UTC; null before the
// first), then
// - "readings": every sensor in table order: {"id", "type" ("temperature", "voltage", "fan"),
//   "unit", "value", "min", "max", "label", "decimals"}, numbers as the export writes them, null
//   when unknown; "label" holds the name and unit people read by language ("en", and "zh" in the
//   main dialog's words), "decimals" the digits the program shows after the point;
// - "alarms": every configured alarm: {"sensor" (a reading's id), "kind", "active", "below",
//   "above"}, the limits it raises past in the readings' precision, null where it has none;
// - "guard": {"enabled", "cpu_temp_critical", "hold_seconds", "last_action"}, the last action
//   {"outcome" ("restored" or "failed"), "cpu_temp", "time"} or null;
// - "last_setting": the last voltage setting made, {"rail", "value", "time"}, or null;
// - "setup": a tag of everything above but the time, the readings' values, minima and maxima and
//   whether each alarm stands: it changes when anything else does.
std::string StateJson(const PublishedState& snapshot, std::string_view computerName);

// What of the state changes from tick to tick, for a page that polls it: {"time", "values" (each
// reading's value in the state's order), "active" (whether each alarm stands, in its order),
// "setup" (the state's tag)}. A page whose state has another tag asks for the state again.
std::string LiveJson(const PublishedState& snapshot, std::string_view computerName);
