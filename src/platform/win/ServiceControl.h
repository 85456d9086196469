#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <system_error>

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

// The service control manager's side of a service: each call returns no error or the system's
// (Win32Category: ERROR_ACCESS_DENIED without administrator rights, ERROR_SERVICE_EXISTS,
// ERROR_SERVICE_DOES_NOT_EXIST ...).
namespace ServiceControl {

// Registers an automatic-start service running as LocalSystem, restarted 5 s after a crash,
// three times, the count reset after a day.
std::error_code Install(const ServiceDefinition& service);
// Stops the service (waiting up to `stopWaitMs`) and deletes it.
std::error_code Uninstall(const std::wstring& name, DWORD stopWaitMs);
std::error_code Start(const std::wstring& name);
// Asks the service to stop and waits up to `waitMs` for it to report stopped (ERROR_TIMEOUT).
std::error_code Stop(const std::wstring& name, DWORD waitMs);
// Sends a control code, such as SERVICE_CONTROL_PARAMCHANGE.
std::error_code Control(const std::wstring& name, DWORD control);
// The state and registered command line; the error when it cannot be had.
std::error_code Query(const std::wstring& name, ServiceState& state);

} // namespace ServiceControl
