#pragma once

#include "log/CsvLog.h"
#include "settings/Settings.h"

#include <functional>
#include <memory>
#include <string>

// The CSV log as a session keeps it: on while the settings ask for it, its failures told once
// until a row is written again, and the rows it could not write counted.
class SessionLog {
public:
    struct Listeners {
        // A row could not be written; told once until a row is written again. The log tries
        // again an interval later.
        std::function<void(const std::string&)> failed;
        // The log writes again after a failure, having left out this many rows.
        std::function<void(long long)> recovered;
        // An old daily file could not be deleted; told once for each file.
        std::function<void(const std::string&)> deleteFailed;
    };

    SessionLog(const LogSettings& settings, TimeMs tickInterval, Listeners listeners);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // New settings from now on: a changed log section opens the log again.
    void ApplySettings(const LogSettings& settings);

    // The user's sensor names for the name row of each new file from now on.
    void SetLabels(const SensorLabels& labels);

    // Logs a tick's readings when a row is due.
    void Append(const Readings& readings);

    // The log is on.
    bool On() const { return m_log != nullptr; }
    // The log is on and its last row due could not be written.
    bool Failing() const { return m_log && m_log->Failing(); }
    // Rows due but not written since the session started.
    long long RowsMissed() const { return m_rowsMissed; }

private:
    void Open();

    LogSettings m_settings;
    TimeMs m_tickInterval;
    Listeners m_listeners;
    std::unique_ptr<CsvLog> m_log;
    SensorLabels m_labels;
    long long m_rowsMissed = 0;
    long long m_rowsMissedSinceWritten = 0;
};
