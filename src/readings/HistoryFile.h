#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readings/History.h"

// The history carried over a restart: its 5-second buckets of the last 24 hours in one file.
//
// The file is the line "sorvane-history 1\n", then in little-endian binary the latest tick's time
// (ms since 1970, int64), the number of sensors (uint8) and of buckets (uint32), then each bucket:
// its number (int64) and per sensor its min, mean and max steps (uint16 each) and count (uint8).

// The file's content for `history`.
std::string HistoryFileContent(const History& history);

// What a history file holds.
struct KeptHistory {
    TimeMs latest;
    std::vector<HistoryBucket> buckets;
};

// The file's buckets when `content` is a whole history file of this program's sensors whose
// latest tick lies within the 24 hours before `now` (not after it); else nullopt.
std::optional<KeptHistory> ReadHistoryFile(std::string_view content, TimeMs now);

// The history file's name, kept beside the settings file.
inline constexpr std::string_view kHistoryFileName = "history.bin";
