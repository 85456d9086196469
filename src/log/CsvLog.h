#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "log/LogRetention.h"
#include "monitor/Readings.h"
#include "readings/History.h"

// The daily CSV log: one file `sorvane-YYYY-MM-DD.csv` per local day in one directory, appended
// across restarts, headed by the id and name rows when new or empty; a last line without its line
// end (a crash mid-row) is cut back before a row goes in. Every logged tick is one
// write of one row, flushed; the file is opened for that row and closed again, so nothing holds
// it between rows. Only a plain file is written: a link at the day's name is not followed nor a
// FIFO waited on; either fails the row. The first tick is logged, then the tick nearest to an
// interval after the last one due: ticks `tickInterval` apart, a little early or late, log every
// tick when the intervals are equal.
//
// A row that cannot be written is left out: the file is cut back to its length before it,
// Error() says which file and why (UTF-8), and the next row due is tried an interval later. The
// first row written again is preceded by a gap row (CsvGapRow) stamped with the first row left
// out, in the same write when the gap began on the row's day: a row that fails leaves no gap row
// of its own behind, so two gap rows never stand side by side.
class CsvLog {
public:
    // `directory` is UTF-8.
    CsvLog(std::string directory, double intervalSeconds,
           TimeMs tickInterval = kNominalTickIntervalMs);

    // False when the tick was due and its row could not be written; true when it was written or
    // not due.
    bool Append(const Readings& readings);

    // From now on, at the first row and each change of day, the daily files older than
    // `keepDays` are deleted, counted so that a jump of the date deletes none (LogRetention.h);
    // 0 keeps them all.
    void KeepDays(int keepDays, LogRetention::Told told);

    // The user's sensor names for the name row of each new file from now on.
    void SetLabels(const SensorLabels& labels) { m_labels = labels; }

    // The last row due could not be written.
    bool Failing() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    bool IsDue(TimeMs time) const;
    bool Write(const Readings& readings);
    bool MarkGap(std::string_view day, std::string& rows);
    std::string DayFilePath(std::string_view day) const;
    bool PrepareDirectory();
    bool AppendRows(const std::string& file, const std::string& rows);
    bool Fail(const std::string& path, const std::string& reason);

    std::string m_directory;
    TimeMs m_interval;
    TimeMs m_tickInterval;
    std::optional<TimeMs> m_lastDue;
    std::optional<TimeMs> m_gapSince; // the first row left out, until a row is written again
    bool m_directoryReady = false;
    std::optional<LogRetention> m_retention;
    std::string m_error;
    SensorLabels m_labels;
};
