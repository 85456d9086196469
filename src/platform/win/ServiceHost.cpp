/*
 * Connects the process to the service control manager. Run stores the name and body in g_pending
 * and hands control to StartServiceCtrlDispatcherW, which calls ServiceMain on a thread of its
 * own. ServiceMain registers OnControl with a ServiceHost on its stack as the context, then runs
 * the body with that host. The body reports its states through Report, which numbers pending
 * reports with a rising check point. Controls only raise stop or reload requests; the body does
 * the work.
 */
#include "platform/win/ServiceHost.h"

#include "platform/ReloadRequest.h"
#include "platform/StopRequest.h"
#include "platform/win/Win32Error.h"

namespace {

constexpr DWORD kStopWaitHintMs = 2000;

struct Pending {
    std::wstring name;
    std::function<void(ServiceHost&)> body;
};
// Must outlive the dispatcher call: the table points into its name, and ServiceMain reads it on
// another thread.
Pending g_pending;

} // namespace

std::error_code ServiceHost::Run(const std::wstring& name, std::function<void(ServiceHost&)> body) {
    g_pending = {name, std::move(body)};
    SERVICE_TABLE_ENTRYW table[] = {{g_pending.name.data(), &ServiceHost::ServiceMain},
                                    {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? std::error_code() : LastWin32Error();
}

void WINAPI ServiceHost::ServiceMain(DWORD, wchar_t**) {
    // The host lives until the body returns; it is the context every OnControl call receives.
    ServiceHost host(nullptr);
    host.m_handle =
        RegisterServiceCtrlHandlerExW(g_pending.name.c_str(), &ServiceHost::OnControl, &host);
    if (host.m_handle != nullptr) {
        g_pending.body(host);
    }
}

DWORD WINAPI ServiceHost::OnControl(DWORD control, DWORD, void*, void* context) {
    auto& host = *static_cast<ServiceHost*>(context);
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
        // The wait hint is reported before the stop is asked for, and the handler returns at once
        // while the body winds down.
        host.Report(SERVICE_STOP_PENDING, 0, kStopWaitHintMs);
        RequestStop();
        return NO_ERROR;
    case SERVICE_CONTROL_PARAMCHANGE:
        RequestReload();
        return NO_ERROR;
    // Interrogate needs only NO_ERROR; controls not listed are refused.
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void ServiceHost::ReportStarting(DWORD waitHintMs) {
    Report(SERVICE_START_PENDING, 0, waitHintMs);
}

void ServiceHost::ReportRunning() {
    Report(SERVICE_RUNNING,
           SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN |
               SERVICE_ACCEPT_PARAMCHANGE,
           0);
}

void ServiceHost::ReportStopped(DWORD exitCode) {
    Report(SERVICE_STOPPED, 0, 0, exitCode);
}

void ServiceHost::Report(DWORD state, DWORD accepted, DWORD waitHintMs, DWORD exitCode) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = accepted;
    // A non-zero code is reported as ERROR_SERVICE_SPECIFIC_ERROR, with the code itself in the
    // service-specific field.
    status.dwWin32ExitCode = exitCode == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = exitCode;
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    // Each pending report raises the check point (1, 2, 3 ...) so the manager sees progress. Other
    // states send 0, and the counter is never reset.
    status.dwCheckPoint = pending ? ++m_checkPoint : 0;
    status.dwWaitHint = waitHintMs;
    SetServiceStatus(m_handle, &status);
}
