#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Folders.h"

// Keeps the CSV log's folder to its last days. At the first day seen and at each change of day,
// the daily files (DailyLogFile.h: that name exactly, a plain file) of days `keepDays` or more
// before the new day are deleted, oldest first, so the new day's file and those of the
// `keepDays - 1` days before it stay. Nothing else in the folder is touched. A file that cannot
// be deleted is told once (UTF-8: the file and why), and tried again at the next change of day.
class LogRetention {
public:
    using Told = std::function<void(const std::string&)>;
    using Remove = std::error_code (*)(const std::string& path);

    // `directory` is UTF-8; `keepDays` 0 keeps every file.
    LogRetention(std::string directory, int keepDays, Told told, Remove remove = RemoveFile);

    // The log writes to `day`'s file (YYYY-MM-DD) now. The names deleted, oldest first.
    std::vector<std::string> Observe(std::string_view day);

private:
    std::vector<std::string> Prune(long today);

    std::string m_directory;
    int m_keepDays;
    Told m_told;
    Remove m_remove;
    std::string m_day;
    std::set<std::string> m_toldNames; // files whose deletion failed and was told
};
