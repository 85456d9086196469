// The service's events, through the seam that stands for the Application log: each kind's id and
// type, and its text as the log shows it, formatted from the message table in this executable
// (the one windmc compiled into sorvanectl.exe). Wine's event log keeps nothing to read back.
#include "service/ServiceEvents.h"

#include "platform/win/CodePageText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One Report call as the sink received it.
struct Recorded {
    WORD type;
    DWORD id;
    std::vector<std::string> inserts;
};

// Records events instead of logging them, so the id, type and inserts can be checked.
class RecordingSink final : public ServiceEventSink {
public:
    // Inserts are copied in call order. Each case expects exactly one event.
    void Report(WORD type, DWORD id, const std::vector<std::string>& inserts) override {
        events.push_back({type, id, inserts});
    }
    std::vector<Recorded> events;
};

// The text the event viewer shows for an event: its message with the inserts filled in.
std::string LogText(const Recorded& event) {
    // Every insert is converted before any pointer is taken. Growing a vector of wstrings can move
    // them and invalidate c_str pointers, so the second loop runs only once wide is complete.
    std::vector<std::wstring> wide;
    for (const std::string& insert : event.inserts) {
        wide.push_back(WideFromUtf8(insert));
    }
    std::vector<DWORD_PTR> arguments;
    for (const std::wstring& insert : wide) {
        arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
    }
    wchar_t* text = nullptr;
    // FROM_HMODULE with GetModuleHandleW(nullptr) reads the running executable's message table.
    // ARGUMENT_ARRAY fills %1..%n from the pointer array, passed cast to va_list* as that flag
    // requires. ALLOCATE_BUFFER has the system allocate text, which is freed with LocalFree.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER |
            FORMAT_MESSAGE_ARGUMENT_ARRAY,
        GetModuleHandleW(nullptr), event.id, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<wchar_t*>(&text), 0, reinterpret_cast<va_list*>(arguments.data()));
    // A length of 0 means the id or language was not found. The empty result then fails the text
    // comparison. The length excludes the terminating null, and it keeps the message's trailing
    // \r\n, which every expected text ends with.
    const std::string result = length > 0 ? Utf8FromWide(std::wstring_view(text, length)) : "";
    LocalFree(text);
    return result;
}

struct EventCase {
    const char* kind;
    std::function<void(ServiceEventSink&)> report;
    DWORD id; // as documented in the README
    WORD type;
    std::string text;
};

// A function-local static, built on the first call and reused after it.
const std::vector<EventCase>& Cases() {
    static const std::vector<EventCase> cases = {
        {"started",
         [](ServiceEventSink& sink) { ReportStarted(sink, "serving http://127.0.0.1:9310/"); }, 1,
         EVENTLOG_INFORMATION_TYPE,
         "The Sorvane service started: serving http://127.0.0.1:9310/.\r\n"},
        {"stopped", [](ServiceEventSink& sink) { ReportStopped(sink); }, 2,
         EVENTLOG_INFORMATION_TYPE, "The Sorvane service stopped.\r\n"},
        {"settings error at the start",
         [](ServiceEventSink& sink) {
             // When not on a reload, the text says the named values are at their defaults. Each
             // error line is path:line:column: key: message.
             ReportSettingsErrors(sink, "C:\\ProgramData\\Sorvane\\settings.json",
                                  {{SettingsErrorKind::WrongType, "C:\\s.json", "log.enabled",
                                    TextPosition{3, 14}, "expected true or false"}},
                                  false);
         },
         3, EVENTLOG_ERROR_TYPE,
         "The settings file C:\\ProgramData\\Sorvane\\settings.json has errors; the values named "
         "are at their defaults:\r\nC:\\s.json:3:14: log.enabled: expected true or false\r\n"},
        {"settings error on a reload",
         [](ServiceEventSink& sink) {
             // On a reload the settings in force are kept. With an empty key, a NotJson error line
             // has no key segment.
             ReportSettingsErrors(sink, "C:\\s.json",
                                  {{SettingsErrorKind::NotJson, "C:\\s.json", "",
                                    TextPosition{1, 12}, "unexpected end of input"}},
                                  true);
         },
         3, EVENTLOG_ERROR_TYPE,
         "The settings file C:\\s.json has errors; the settings in force are kept:\r\n"
         "C:\\s.json:1:12: unexpected end of input\r\n"},
        {"start failed",
         [](ServiceEventSink& sink) { ReportStartFailed(sink, "port access refused: no driver"); },
         4, EVENTLOG_ERROR_TYPE,
         "The Sorvane service could not start: port access refused: no driver.\r\n"},
        {"alarm raised",
         [](ServiceEventSink& sink) {
             // 71.4 is shown as 71, since temperatures carry no decimals here.
             ServiceReporter(sink).Alarm(
                 {AlarmEvent::Change::Raised, Sensor::CpuTemp, AlarmKind::High, 71.4, 70, 0});
         },
         10, EVENTLOG_WARNING_TYPE,
         "Alarm raised: CPU Temperature high at 71 \xC2\xB0"
         "C (limit 70 \xC2\xB0"
         "C).\r\n"},
        {"fan alarm raised",
         [](ServiceEventSink& sink) {
             // The Stopped kind reads "below minimum", with whole RPM values.
             ServiceReporter(sink).Alarm({AlarmEvent::Change::Raised, Sensor::SystemFan,
                                          AlarmKind::Stopped, 1785, 2000, 0});
         },
         10, EVENTLOG_WARNING_TYPE,
         "Alarm raised: System Fan below minimum at 1785 RPM (limit 2000 RPM).\r\n"},
        {"alarm cleared",
         [](ServiceEventSink& sink) {
             // A cleared alarm is id 11 with information type and says "clear limit". Voltages
             // show two decimals, so 11.40 keeps its trailing zero.
             ServiceReporter(sink).Alarm(
                 {AlarmEvent::Change::Cleared, Sensor::V12Volts, AlarmKind::Low, 11.52, 11.40, 0});
         },
         11, EVENTLOG_INFORMATION_TYPE,
         "Alarm cleared: 12V Voltage low at 11.52 V (clear limit 11.40 V).\r\n"},
        {"thermal guard restored",
         [](ServiceEventSink& sink) {
             // Restored is a warning and Failed an error, both under id 12.
             ServiceReporter(sink).Guard({GuardEvent::Outcome::Restored, 86, 0});
         },
         12, EVENTLOG_WARNING_TYPE,
         "Thermal guard at CPU temperature 86 \xC2\xB0"
         "C: the CPU voltage returned to the "
         "board default.\r\n"},
        {"thermal guard failed",
         [](ServiceEventSink& sink) {
             ServiceReporter(sink).Guard({GuardEvent::Outcome::Failed, 90, 0});
         },
         12, EVENTLOG_ERROR_TYPE,
         "Thermal guard at CPU temperature 90 \xC2\xB0"
         "C: returning the CPU voltage to the "
         "board default FAILED; set it by hand.\r\n"},
        {"log stopped",
         [](ServiceEventSink& sink) { ServiceReporter(sink).LogFailed("D:\\logs: disk full"); }, 20,
         EVENTLOG_ERROR_TYPE,
         "The CSV log stopped: D:\\logs: disk full. The readings, alarms and export go on.\r\n"},
        {"old log file kept",
         [](ServiceEventSink& sink) {
             // An old log file that could not be deleted is only a warning, id 22, since it is
             // retried at the next change of day.
             ServiceReporter(sink).LogDeleteFailed(
                 "D:\\logs\\sorvane-2028-01-01.csv: cannot delete: Permission denied");
         },
         22, EVENTLOG_WARNING_TYPE,
         "An old CSV log file could not be deleted: D:\\logs\\sorvane-2028-01-01.csv: cannot "
         "delete: Permission denied. It is tried again at the next change of day.\r\n"},
        {"export failed",
         [](ServiceEventSink& sink) {
             // Export failure is its own id, 21, separate from the log's 20.
             ReportExportFailed(sink, "127.0.0.1:9310: address already in use");
         },
         21, EVENTLOG_ERROR_TYPE,
         "The export could not start: 127.0.0.1:9310: address already in use. The readings, "
         "alarms and log go on.\r\n"},
        {"notification given up",
         [](ServiceEventSink& sink) {
             // A given-up delivery is a warning, id 40, and the text adds that later events are
             // still sent.
             ServiceReporter(sink).NotificationFailed(
                 "notification target \"phone\": given up on an event after retrying; it "
                 "answered: HTTP 503");
         },
         40, EVENTLOG_WARNING_TYPE,
         "A notification was not delivered: notification target \"phone\": given up on an "
         "event after retrying; it answered: HTTP 503. Later events are still sent to it.\r\n"},
        {"notifications unsent at the stop",
         [](ServiceEventSink& sink) {
             // The unsent entries are joined with "; " in the order given, followed by a full
             // stop.
             ReportNotificationsUnsent(sink, {"phone: 2 unsent", "hook: 1 unsent"});
         },
         41, EVENTLOG_WARNING_TYPE,
         "Notifications still queued at the stop were not sent: phone: 2 unsent; hook: 1 "
         "unsent.\r\n"},
    };
    return cases;
}

// Each case runs on a fresh sink, so the events of earlier cases cannot be counted.
TEST(ServiceEvents, EachKindHasItsIdTypeAndText) {
    for (const EventCase& c : Cases()) {
        SCOPED_TRACE(c.kind);
        RecordingSink sink;
        c.report(sink);
        // ASSERT ends the test at the first case that reports none or several, before events[0] is
        // read.
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].id, c.id);
        EXPECT_EQ(sink.events[0].type, c.type);
        EXPECT_EQ(LogText(sink.events[0]), c.text);
    }
}

} // namespace
