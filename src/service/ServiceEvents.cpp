/*
 * Turns service happenings into Windows event log entries: each Report function and
 * ServiceReporter method picks an event type and a message id from <ServiceEvents.h> and hands
 * UTF-8 insert strings to a ServiceEventSink. OpenEventLogSink returns the sink that converts the
 * inserts to UTF-16 and writes them through an EventLogWriter for the given source;
 * ServiceReporter sends through the sink it holds in m_sink.
 */
#include "service/ServiceEvents.h"

#include "platform/win/CodePageText.h"
#include "platform/win/EventLog.h"
#include "session/EventText.h"
#include "session/VoltageEventText.h"

#include <ServiceEvents.h>

namespace {

class EventLogSink final : public ServiceEventSink {
public:
    explicit EventLogSink(const std::wstring& source) : m_writer(source) {}

    void Report(WORD type, DWORD id, const std::vector<std::string>& inserts) override {
        std::vector<std::wstring> wide;
        // Each insert is converted on its own; the wide strings keep the order of the UTF-8 ones.
        for (const std::string& insert : inserts) {
            wide.push_back(WideFromUtf8(insert));
        }
        m_writer.Write(type, id, wide);
    }

private:
    EventLogWriter m_writer;
};

} // namespace

std::unique_ptr<ServiceEventSink> OpenEventLogSink(const std::wstring& source) {
    return std::make_unique<EventLogSink>(source);
}

void ReportStarted(ServiceEventSink& sink, const std::string& serving) {
    sink.Report(EVENTLOG_INFORMATION_TYPE, EVENT_SERVICE_STARTED, {serving});
}

void ReportStopped(ServiceEventSink& sink) {
    sink.Report(EVENTLOG_INFORMATION_TYPE, EVENT_SERVICE_STOPPED, {});
}

void ReportStartFailed(ServiceEventSink& sink, const std::string& why) {
    sink.Report(EVENTLOG_ERROR_TYPE, EVENT_SERVICE_FAILED, {why});
}

void ReportSettingsErrors(ServiceEventSink& sink, const std::string& file,
                          const std::vector<SettingsError>& errors, bool kept) {
    std::string list;
    for (const SettingsError& error : errors) {
        // Messages are joined by CR LF with no leading separator: two errors give the first, CR
        // LF, then the second.
        list += (list.empty() ? "" : "\r\n") + error.Message();
    }
    // Three inserts: the file, what became of the settings as chosen by kept, and the joined
    // messages.
    sink.Report(EVENTLOG_ERROR_TYPE, EVENT_SETTINGS_ERROR,
                {file,
                 kept ? "the settings in force are kept" : "the values named are at their defaults",
                 list});
}

void ReportExportFailed(ServiceEventSink& sink, const std::string& why) {
    sink.Report(EVENTLOG_ERROR_TYPE, EVENT_EXPORT_FAILED, {why});
}

void ServiceReporter::Alarm(const AlarmEvent& event) {
    // The sensor's name comes from g_sensors at its index; value and limit are both formatted by
    // QuantityText for that sensor.
    const SensorInfo& info = g_sensors[SensorIndex(event.sensor)];
    const bool raised = event.change == AlarmEvent::Change::Raised;
    // A raised alarm is a warning and a cleared one information, each with its own message id.
    m_sink.Report(raised ? EVENTLOG_WARNING_TYPE : EVENTLOG_INFORMATION_TYPE,
                  raised ? EVENT_ALARM_RAISED : EVENT_ALARM_CLEARED,
                  {std::string(info.name), std::string(AlarmKindWords(event.kind)),
                   QuantityText(event.sensor, event.value),
                   QuantityText(event.sensor, event.limit)});
}

void ServiceReporter::Guard(const GuardEvent& event) {
    const bool restored = event.outcome == GuardEvent::Outcome::Restored;
    // A restore that worked is still a warning; a failed one is an error telling the user to set
    // the voltage by hand.
    m_sink.Report(restored ? EVENTLOG_WARNING_TYPE : EVENTLOG_ERROR_TYPE, EVENT_GUARD_ACTED,
                  {QuantityText(Sensor::CpuTemp, event.cpuTemp),
                   restored ? "the CPU voltage returned to the board default"
                            : "returning the CPU voltage to the board default FAILED; set it by "
                              "hand"});
}

void ServiceReporter::LogFailed(const std::string& error) {
    m_sink.Report(EVENTLOG_ERROR_TYPE, EVENT_LOG_STOPPED, {error});
}

void ServiceReporter::LogDeleteFailed(const std::string& error) {
    m_sink.Report(EVENTLOG_WARNING_TYPE, EVENT_LOG_FILE_KEPT, {error});
}

void ServiceReporter::HistoryNotSaved(const std::string& error) {
    m_sink.Report(EVENTLOG_WARNING_TYPE, EVENT_HISTORY_NOT_SAVED, {error});
}

void ServiceReporter::ExportFailed(const std::string& error) {
    // The same entry as ReportExportFailed, written to m_sink.
    ReportExportFailed(m_sink, error);
}

void ServiceReporter::SettingsKept(const std::string& path,
                                   const std::vector<SettingsError>& errors) {
    // kept is true: the entry says the settings in force stay.
    ReportSettingsErrors(m_sink, path, errors, true);
}

void ServiceReporter::VoltageSet(const JournalRow& row) {
    // Only a row whose outcome is kJournalDone is information; any other outcome is a warning.
    m_sink.Report(row.outcome == kJournalDone ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_WARNING_TYPE,
                  EVENT_VOLTAGE_SET, {VoltageSetText(row)});
}

void ReportNotificationsUnsent(ServiceEventSink& sink, const std::vector<std::string>& unsent) {
    // An empty list writes no entry.
    if (unsent.empty()) {
        return;
    }
    std::string list;
    for (const std::string& target : unsent) {
        // Targets are joined by a semicolon and a space: a and b give a; b.
        list += (list.empty() ? "" : "; ") + target;
    }
    sink.Report(EVENTLOG_WARNING_TYPE, EVENT_NOTIFICATIONS_UNSENT, {list});
}

void ServiceReporter::NotificationFailed(const std::string& text) {
    m_sink.Report(EVENTLOG_WARNING_TYPE, EVENT_NOTIFICATION_GIVEN_UP, {text});
}

void ServiceReporter::JournalFailed(const std::string& error) {
    m_sink.Report(EVENTLOG_ERROR_TYPE, EVENT_JOURNAL_FAILED, {error});
}

void ServiceReporter::StartProfileTold(const StartProfileEvent& event) {
    // Applied and Cleared are information; every other kind is a warning.
    const bool information = event.kind == StartProfileEvent::Kind::Applied ||
                             event.kind == StartProfileEvent::Kind::Cleared;
    m_sink.Report(information ? EVENTLOG_INFORMATION_TYPE : EVENTLOG_WARNING_TYPE,
                  EVENT_START_PROFILE, {StartProfileText(event)});
}
