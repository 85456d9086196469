#pragma once

#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

// The Application log's event source: registered with the executable whose message table holds
// the events' texts (REG_EXPAND_SZ EventMessageFile), removed with the service (no error when it
// is already gone).
std::error_code RegisterEventSourceFile(const std::wstring& source,
                                        const std::wstring& messageFile);
std::error_code RemoveEventSourceFile(const std::wstring& source);

// Writes events to the Application log as `source`; writes nothing when the log cannot be
// opened.
class EventLogWriter {
public:
    explicit EventLogWriter(const std::wstring& source);
    ~EventLogWriter();
    EventLogWriter(const EventLogWriter&) = delete;
    EventLogWriter& operator=(const EventLogWriter&) = delete;

    // `type` is EVENTLOG_INFORMATION_TYPE, EVENTLOG_WARNING_TYPE or EVENTLOG_ERROR_TYPE; the
    // inserts fill the message's %1, %2 ...
    void Write(WORD type, DWORD id, const std::vector<std::wstring>& inserts);

private:
    HANDLE m_log;
};
