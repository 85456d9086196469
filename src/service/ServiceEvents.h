#pragma once

#include <windows.h>

#include "session/SessionReporter.h"
#include "settings/SettingsError.h"

#include <memory>
#include <string>
#include <vector>

// The service tells what happens through events (ids and texts in res/ServiceEvents.mc): to the
// Application log when it runs, to a recorder in tests.
class ServiceEventSink {
public:
    virtual ~ServiceEventSink() = default;
    // `type` is EVENTLOG_INFORMATION_TYPE, EVENTLOG_WARNING_TYPE or EVENTLOG_ERROR_TYPE; the
    // inserts (UTF-8) fill the message's %1, %2 ...
    virtual void Report(WORD type, DWORD id, const std::vector<std::string>& inserts) = 0;
};

// The Application log, as the event source `source`.
std::unique_ptr<ServiceEventSink> OpenEventLogSink(const std::wstring& source);

// `serving` says what the service publishes and logs.
void ReportStarted(ServiceEventSink& sink, const std::string& serving);
void ReportStopped(ServiceEventSink& sink);
// The service could not start its session (port access refused).
void ReportStartFailed(ServiceEventSink& sink, const std::string& why);
// The settings file's errors; `kept` when the settings in force stay (a reload), else the values
// named are at their defaults (the start).
void ReportSettingsErrors(ServiceEventSink& sink, const std::string& file,
                          const std::vector<SettingsError>& errors, bool kept);
void ReportExportFailed(ServiceEventSink& sink, const std::string& why);
// The notify targets that kept events unsent at the stop ("phone: 2 unsent"); nothing when none.
void ReportNotificationsUnsent(ServiceEventSink& sink, const std::vector<std::string>& unsent);

// What the service's session host tells, as the service's events.
class ServiceReporter final : public SessionReporter {
public:
    explicit ServiceReporter(ServiceEventSink& sink) : m_sink(sink) {}

    void Alarm(const AlarmEvent& event) override;
    void Guard(const GuardEvent& event) override;
    void LogFailed(const std::string& error) override;
    void LogDeleteFailed(const std::string& error) override;
    void HistoryNotSaved(const std::string& error) override;
    void ExportFailed(const std::string& error) override;
    void SettingsKept(const std::string& path, const std::vector<SettingsError>& errors) override;
    void VoltageSet(const JournalRow& row) override;
    void JournalFailed(const std::string& error) override;
    void StartProfileTold(const StartProfileEvent& event) override;
    void NotificationFailed(const std::string& text) override;

private:
    ServiceEventSink& m_sink;
};
