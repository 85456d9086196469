#pragma once

#include <windows.h>

#include <optional>
#include <string>

// What the service control manager is told about a service at install.
struct ServiceDefinition {
    std::wstring name;
    std::wstring displayName;
    std::wstring description;
    std::wstring commandLine; // the executable's path quoted, then its arguments
};

// A service's state as the control manager reports it.
struct ServiceState {
    DWORD state = SERVICE_STOPPED; // SERVICE_RUNNING, SERVICE_START_PENDING ...
    DWORD processId = 0;           // 0 while not running
    std::wstring commandLine;
};

// The service control manager's side of a service: each call returns ERROR_SUCCESS or the
// system's error (ERROR_ACCESS_DENIED without administrator rights, ERROR_SERVICE_EXISTS,
// ERROR_SERVICE_DOES_NOT_EXIST ...).
namespace ServiceControl {

// Registers an automatic-start service running as LocalSystem, restarted 5 s after a crash,
// three times, the count reset after a day.
DWORD Install(const ServiceDefinition& service);
// Stops the service (waiting up to `stopWaitMs`) and deletes it.
DWORD Uninstall(const std::wstring& name, DWORD stopWaitMs);
DWORD Start(const std::wstring& name);
// Asks the service to stop and waits up to `waitMs` for it to report stopped (ERROR_TIMEOUT).
DWORD Stop(const std::wstring& name, DWORD waitMs);
// Sends a control code, such as SERVICE_CONTROL_PARAMCHANGE.
DWORD Control(const std::wstring& name, DWORD control);
// The state and registered command line; the error when it cannot be had.
DWORD Query(const std::wstring& name, ServiceState& state);

} // namespace ServiceControl
