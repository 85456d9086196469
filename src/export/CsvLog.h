#pragma once

#include <optional>
#include <string>

#include "export/LogRetention.h"
#include "monitor/Readings.h"

// The daily CSV log: one file `sorvane-YYYY-MM-DD.csv` per local day in one directory, appended
// across restarts, headed by the id and name rows when new or empty. Every logged tick is one
// write of one row, flushed; the file is opened for that row and closed again, so nothing holds
// it between rows. The first tick is logged, then a tick once the interval has passed since the
// last logged one.
//
// A failed write stops the log for good: the file is cut back to its length before the row, and
// Error() says which file and why (UTF-8).
class CsvLog {
public:
    // `directory` is UTF-8.
    CsvLog(std::string directory, double intervalSeconds);

    // False once the log has failed; true when the tick was logged or not yet due.
    bool Append(const Readings& readings);

    // From now on, at the first row and each change of day, the daily files older than
    // `keepDays` are deleted (LogRetention.h); 0 keeps them all.
    void KeepDays(int keepDays, LogRetention::Told told);

    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    bool IsDue(TimeMs time) const;
    bool PrepareDirectory();
    bool AppendRow(const std::string& file, const std::string& row);
    bool Fail(const std::string& path, const std::string& reason);

    std::string m_directory;
    TimeMs m_interval;
    std::optional<TimeMs> m_lastLogged;
    bool m_directoryReady = false;
    std::optional<LogRetention> m_retention;
    std::string m_error;
};
