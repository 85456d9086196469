#include "log/CsvLog.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "export/LocalTimestamp.h"
#include "log/CsvFormat.h"
#include "log/DailyLogFile.h"
#include "log/WholeLineAppend.h"
#include "platform/Folders.h"
#include "platform/Utf8Path.h"

namespace {

constexpr double kMsPerSecond = 1000;

} // namespace

CsvLog::CsvLog(std::string directory, double intervalSeconds, TimeMs tickInterval)
    : m_directory(std::move(directory)), m_interval(std::llround(intervalSeconds * kMsPerSecond)),
      m_tickInterval(tickInterval) {}

bool CsvLog::Append(const Readings& readings) {
    if (!IsDue(readings.time)) {
        return true;
    }
    m_lastDue = readings.time;
    if (Write(readings)) {
        m_error.clear();
        return true;
    }
    if (!m_gapSince) {
        m_gapSince = readings.time;
    }
    return false;
}

void CsvLog::KeepDays(int keepDays, LogRetention::Told told) {
    m_retention.emplace(m_directory, keepDays, std::move(told));
}

bool CsvLog::IsDue(TimeMs time) const {
    // A clock set back restarts the count instead of pausing the log until it catches up.
    return !m_lastDue || time < *m_lastDue || time - *m_lastDue >= m_interval - m_tickInterval / 2;
}

bool CsvLog::Write(const Readings& readings) {
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(readings.time);
    if (!stamp) {
        return Fail(m_directory, "no local time for " + std::to_string(readings.time) + " ms");
    }
    if (!PrepareDirectory()) {
        return false;
    }
    if (m_retention) {
        m_retention->Observe(stamp->day);
    }
    std::string rows = CsvRow(stamp->dateTime, readings);
    if (!MarkGap(stamp->day, rows) || !AppendRows(DayFilePath(stamp->day), rows)) {
        return false;
    }
    m_gapSince.reset();
    return true;
}

// The gap row, stamped with the first row left out, goes in the file of the gap's own day. In
// the row's file it goes in front of `rows`, written with them: both go in or neither does, so a
// row that fails after its gap row never leaves a second gap row behind the first.
bool CsvLog::MarkGap(std::string_view day, std::string& rows) {
    if (!m_gapSince) {
        return true;
    }
    const std::optional<LocalTimestamp> stamp = ToLocalTimestamp(*m_gapSince);
    if (stamp && stamp->day == day) {
        rows.insert(0, CsvGapRow(stamp->dateTime));
        return true;
    }
    if (stamp && !AppendRows(DayFilePath(stamp->day), CsvGapRow(stamp->dateTime))) {
        return false;
    }
    m_gapSince.reset();
    return true;
}

std::string CsvLog::DayFilePath(std::string_view day) const {
    return JoinPath(m_directory, DailyLogFileName(day));
}

// Once per log object: a directory removed later is a failure, not made again.
bool CsvLog::PrepareDirectory() {
    if (m_directoryReady) {
        return true;
    }
    if (const std::error_code code = CreateFolders(m_directory)) {
        return Fail(m_directory, code.message());
    }
    m_directoryReady = true;
    return true;
}

bool CsvLog::AppendRows(const std::string& file, const std::string& rows) {
    if (const std::string reason = AppendWholeLines(file, CsvHeaderRows(m_labels), rows);
        !reason.empty()) {
        return Fail(file, reason);
    }
    return true;
}

bool CsvLog::Fail(const std::string& path, const std::string& reason) {
    m_error = path + ": " + reason;
    return false;
}
