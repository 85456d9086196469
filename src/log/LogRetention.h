#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Folders.h"

// Keeps the CSV log's folder to its last days, counted as the clock moves on one day at a time,
// so that a jump of the date never deletes a file that was kept.
//
// At each day the log comes to (its first row, then each change of day), the daily files
// (DailyLogFile.h: that name exactly, a plain file) of days `keepDays` or more before a reference
// day are deleted, oldest first; that day's file and those of the `keepDays - 1` days before it
// stay. The reference is the new day when it follows the last day written by one day, or comes
// before it (a clock set back: a subset of what had aged out already). When the new day is two or
// more days after the last day written, the clock was set ahead or the machine was off or asleep;
// the two cannot be told apart, so the reference stays the last day written and only what had
// aged out by then goes: the days skipped count from the next change of day on (a clock that
// stays wrong past it is believed from then).
//
// The last day written is the previous day the log came to; at its first row, the newest daily
// file of a day before the row's (none: the new day is the reference). A file of the last day
// written or later is never deleted at a jump, and a file of a day after the reference never.
//
// Nothing else in the folder is touched. A file that cannot be deleted is told once (UTF-8: the
// file and why), and tried again at the next change of day; so is a folder that cannot be read,
// but for a missing one, which the log's own rows report.
class LogRetention {
public:
    using Told = std::function<void(const std::string&)>;
    using Remove = std::error_code (*)(const std::string& path);

    // `directory` is UTF-8; `keepDays` 0 keeps every file.
    LogRetention(std::string directory, int keepDays, Told told, Remove remove = RemoveFile);

    // The log writes to `day`'s file (YYYY-MM-DD) now. The names deleted, oldest first.
    std::vector<std::string> Observe(std::string_view day);

private:
    std::optional<std::vector<std::string>> ListFolder();
    std::vector<std::string> Prune(long reference, const std::vector<std::string>& names);

    std::string m_directory;
    int m_keepDays;
    Told m_told;
    Remove m_remove;
    std::optional<long> m_lastDay;     // the last day written, once the log has come to one
    std::set<std::string> m_toldNames; // files whose deletion failed and was told
    bool m_toldFolder = false;         // the folder could not be read, and that was told
};
