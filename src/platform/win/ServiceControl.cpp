/*
 * Wraps the service control manager calls that install, remove, start, stop, signal and query one
 * service by name. Each public call opens the manager and the service with only the rights it
 * needs. It holds them in ScHandle, which closes them on scope exit, and turns a failed call into
 * a Win32 error from GetLastError. Stopping sends the stop control and then polls the status every
 * 50 ms until the service is stopped or a deadline passes. Install creates the service, then sets
 * its description and failure actions, and deletes it again when that setup fails.
 */
#include "platform/win/ServiceControl.h"

#include "platform/win/Win32Error.h"

#include <memory>
#include <vector>

namespace {

// Failure actions: each of three restarts waits 5000 ms, and the failure count resets after 86400
// s.
constexpr DWORD kRestartDelayMs = 5000;
constexpr DWORD kRestarts = 3;
constexpr DWORD kFailureCountResetSeconds = 24 * 60 * 60;
constexpr DWORD kPollMs = 50;

// SC_HANDLE is a pointer type, so unique_ptr holds its pointee and closes it with
// CloseServiceHandle.
struct HandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, HandleCloser>;

ScHandle OpenManager(DWORD access) {
    return ScHandle(OpenSCManagerW(nullptr, nullptr, access));
}

// The manager is opened for connecting only. `error` is set on every path: empty on success, else
// the last error of whichever open failed.
ScHandle OpenNamed(const std::wstring& name, DWORD access, std::error_code& error) {
    const ScHandle manager = OpenManager(SC_MANAGER_CONNECT);
    ScHandle service;
    if (manager) {
        service.reset(OpenServiceW(manager.get(), name.c_str(), access));
    }
    error = service ? std::error_code() : LastWin32Error();
    return service;
}

// SC_STATUS_PROCESS_INFO also gives the process id. `needed` is only filled on failure, because
// the buffer is exactly the struct's size.
std::error_code CurrentState(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    DWORD needed = 0;
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                sizeof status, &needed)
               ? std::error_code()
               : LastWin32Error();
}

// Waits until the service reports stopped, up to `waitMs`.
std::error_code WaitStopped(SC_HANDLE service, DWORD waitMs) {
    // GetTickCount64 does not wrap, so the deadline holds on long uptimes. The state is checked
    // before the deadline, so a wait of 0 still succeeds for a service that is already stopped.
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        SERVICE_STATUS_PROCESS status{};
        if (const std::error_code error = CurrentState(service, status)) {
            return error;
        }
        if (status.dwCurrentState == SERVICE_STOPPED) {
            return {};
        }
        if (GetTickCount64() >= deadline) {
            return Win32Error(ERROR_TIMEOUT);
        }
        Sleep(kPollMs);
    }
}

// ERROR_SERVICE_NOT_ACTIVE falls through to the wait instead of failing. Any other refusal returns
// without waiting.
std::error_code StopService(SC_HANDLE service, DWORD waitMs) {
    SERVICE_STATUS status{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        const DWORD error = GetLastError();
        if (error != ERROR_SERVICE_NOT_ACTIVE) {
            return Win32Error(error);
        }
    }
    return WaitStopped(service, waitMs);
}

std::error_code Configure(SC_HANDLE service, const ServiceDefinition& definition) {
    // Copied because SERVICE_DESCRIPTIONW takes a non-const pointer.
    std::wstring description = definition.description;
    SERVICE_DESCRIPTIONW text{description.data()};
    SC_ACTION restart[kRestarts];
    for (SC_ACTION& action : restart) {
        action = {SC_ACTION_RESTART, kRestartDelayMs};
    }
    SERVICE_FAILURE_ACTIONSW failure{};
    failure.dwResetPeriod = kFailureCountResetSeconds;
    failure.cActions = kRestarts;
    failure.lpsaActions = restart;
    // Only an end without a stopped report (a crash) is a failure: a service that stops itself
    // with an error (port access refused) would meet the same refusal again.
    const bool done = ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &text) &&
                      ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure);
    // The && stops at the first failing call, so LastWin32Error reports that call's error.
    return done ? std::error_code() : LastWin32Error();
}

} // namespace

namespace ServiceControl {

std::error_code Install(const ServiceDefinition& definition) {
    // Without administrator rights, opening with SC_MANAGER_CREATE_SERVICE fails here. The null
    // account and password below make the service run as LocalSystem, with no group or
    // dependencies.
    const ScHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    if (!manager) {
        return LastWin32Error();
    }
    const ScHandle service(CreateServiceW(
        manager.get(), definition.name.c_str(), definition.displayName.c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
        definition.commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) {
        return LastWin32Error();
    }
    // A service whose failure actions could not be set is deleted again. The configuration error
    // is returned, not any error from DeleteService.
    if (const std::error_code error = Configure(service.get(), definition)) {
        DeleteService(service.get());
        return error;
    }
    return {};
}

std::error_code Uninstall(const std::wstring& name, DWORD stopWaitMs) {
    std::error_code error;
    const ScHandle service = OpenNamed(name, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE, error);
    if (!service) {
        return error;
    }
    // A stop that times out leaves the service installed and returns ERROR_TIMEOUT.
    if ((error = StopService(service.get(), stopWaitMs))) {
        return error;
    }
    return DeleteService(service.get()) ? std::error_code() : LastWin32Error();
}

std::error_code Start(const std::wstring& name) {
    std::error_code error;
    const ScHandle service = OpenNamed(name, SERVICE_START, error);
    if (!service) {
        return error;
    }
    // The service's main function receives no extra arguments.
    return StartServiceW(service.get(), 0, nullptr) ? std::error_code() : LastWin32Error();
}

std::error_code Stop(const std::wstring& name, DWORD waitMs) {
    std::error_code error;
    const ScHandle service = OpenNamed(name, SERVICE_STOP | SERVICE_QUERY_STATUS, error);
    return service ? StopService(service.get(), waitMs) : error;
}

std::error_code Control(const std::wstring& name, DWORD control) {
    std::error_code error;
    // The manager checks these rights for user control codes such as SERVICE_CONTROL_PARAMCHANGE.
    // When the open fails, `error` already holds its cause and no control is sent.
    const ScHandle service = OpenNamed(name, SERVICE_PAUSE_CONTINUE | SERVICE_STOP, error);
    SERVICE_STATUS status{};
    if (service && !ControlService(service.get(), control, &status)) {
        error = LastWin32Error();
    }
    return error;
}

std::error_code Query(const std::wstring& name, ServiceState& state) {
    std::error_code error;
    const ScHandle service = OpenNamed(name, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG, error);
    if (!service) {
        return error;
    }
    SERVICE_STATUS_PROCESS status{};
    if ((error = CurrentState(service.get(), status))) {
        return error;
    }
    state.state = status.dwCurrentState;
    state.processId = status.dwProcessId;
    DWORD needed = 0;
    // The first call has no buffer and only learns the size in `needed`. The second call fills a
    // buffer of that size, which holds the struct and the strings it points into.
    QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.get(), config, needed, &needed)) {
        return LastWin32Error();
    }
    // lpBinaryPathName points into `buffer`, so it is copied out. The state fields above are
    // already written even if the config query fails.
    state.commandLine = config->lpBinaryPathName ? config->lpBinaryPathName : L"";
    return {};
}

} // namespace ServiceControl
