/*
 * Registers an Application log event source in the registry, removes it again, and writes events
 * through a log handle that the writer opens in its constructor and closes in its destructor. The
 * registry functions and the writer share only the source name.
 */
#include "platform/win/EventLog.h"

#include "platform/win/Win32Error.h"

namespace {

constexpr const wchar_t* kApplicationSources =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
constexpr DWORD kTypesSupported =
    EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

} // namespace

std::error_code RegisterEventSourceFile(const std::wstring& source,
                                        const std::wstring& messageFile) {
    HKEY key = nullptr;
    const std::wstring path = kApplicationSources + source;
    // Opens the source's key, creating it and any missing parents, asking only for the right to
    // set values.
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return Win32Error(static_cast<DWORD>(status));
    }
    // The size in bytes includes the terminating null, so a 10-character path gives 22 bytes.
    const auto bytes = static_cast<DWORD>((messageFile.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                            reinterpret_cast<const BYTE*>(messageFile.c_str()), bytes);
    // TypesSupported is written only after EventMessageFile succeeded; the key is closed on both
    // paths, and the first failing status is returned.
    if (status == ERROR_SUCCESS) {
        status =
            RegSetValueExW(key, L"TypesSupported", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&kTypesSupported), sizeof kTypesSupported);
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::error_code() : Win32Error(static_cast<DWORD>(status));
}

std::error_code RemoveEventSourceFile(const std::wstring& source) {
    const std::wstring path = kApplicationSources + source;
    const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    // A key that is already gone counts as removed, so removing twice succeeds.
    const bool gone = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    return gone ? std::error_code() : Win32Error(static_cast<DWORD>(status));
}

EventLogWriter::EventLogWriter(const std::wstring& source)
    : m_log(RegisterEventSourceW(nullptr, source.c_str())) {}

EventLogWriter::~EventLogWriter() {
    if (m_log != nullptr) {
        DeregisterEventSource(m_log);
    }
}

void EventLogWriter::Write(WORD type, DWORD id, const std::vector<std::wstring>& inserts) {
    // A writer whose source could not be opened drops every event.
    if (m_log == nullptr) {
        return;
    }
    std::vector<const wchar_t*> strings;
    for (const std::wstring& insert : inserts) {
        strings.push_back(insert.c_str());
    }
    ReportEventW(m_log, type, 0, id, nullptr, static_cast<WORD>(strings.size()), 0, strings.data(),
                 nullptr);
}
