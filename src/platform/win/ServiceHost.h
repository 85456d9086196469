#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <system_error>

// The service's own side of the service control manager: runs the service's body on the
// manager's thread and reports its state. Stop, shutdown and preshutdown controls ask for a stop
// (platform/StopRequest.h) and a parameter change for a reload (platform/ReloadRequest.h).
class ServiceHost {
public:
    // Runs `body` as the service `name`; returns once it has ended. Started any other way (from
    // a console), returns ERROR_FAILED_SERVICE_CONTROLLER_CONNECT (Win32Category) at once.
    static std::error_code Run(const std::wstring& name, std::function<void(ServiceHost&)> body);

    // Starting: the manager waits up to `waitHintMs` for the next report.
    void ReportStarting(DWORD waitHintMs);
    // Running: the stop, shutdown, preshutdown and parameter-change controls are accepted.
    void ReportRunning();
    // Stopped; a non-zero `exitCode` is the service's own (the manager's failure actions then
    // apply).
    void ReportStopped(DWORD exitCode);

private:
    explicit ServiceHost(SERVICE_STATUS_HANDLE handle) : m_handle(handle) {}
    static DWORD WINAPI OnControl(DWORD control, DWORD type, void* data, void* context);
    static void WINAPI ServiceMain(DWORD argc, wchar_t** argv);
    void Report(DWORD state, DWORD accepted, DWORD waitHintMs, DWORD exitCode = 0);

    SERVICE_STATUS_HANDLE m_handle;
    DWORD m_checkPoint = 0;
};
