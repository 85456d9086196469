#include "platform/win/ServiceControl.h"

#include <memory>
#include <vector>

namespace {

constexpr DWORD kRestartDelayMs = 5000;
constexpr DWORD kRestarts = 3;
constexpr DWORD kFailureCountResetSeconds = 24 * 60 * 60;
constexpr DWORD kPollMs = 50;

struct HandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, HandleCloser>;

ScHandle OpenManager(DWORD access) {
    return ScHandle(OpenSCManagerW(nullptr, nullptr, access));
}

ScHandle OpenNamed(const std::wstring& name, DWORD access, DWORD& error) {
    const ScHandle manager = OpenManager(SC_MANAGER_CONNECT);
    ScHandle service;
    if (manager) {
        service.reset(OpenServiceW(manager.get(), name.c_str(), access));
    }
    error = service ? ERROR_SUCCESS : GetLastError();
    return service;
}

DWORD CurrentState(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    DWORD needed = 0;
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                sizeof status, &needed)
               ? ERROR_SUCCESS
               : GetLastError();
}

// Waits until the service reports stopped, up to `waitMs`.
DWORD WaitStopped(SC_HANDLE service, DWORD waitMs) {
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        SERVICE_STATUS_PROCESS status{};
        if (const DWORD error = CurrentState(service, status)) {
            return error;
        }
        if (status.dwCurrentState == SERVICE_STOPPED) {
            return ERROR_SUCCESS;
        }
        if (GetTickCount64() >= deadline) {
            return ERROR_TIMEOUT;
        }
        Sleep(kPollMs);
    }
}

DWORD StopService(SC_HANDLE service, DWORD waitMs) {
    SERVICE_STATUS status{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        const DWORD error = GetLastError();
        if (error != ERROR_SERVICE_NOT_ACTIVE) {
            return error;
        }
    }
    return WaitStopped(service, waitMs);
}

DWORD Configure(SC_HANDLE service, const ServiceDefinition& definition) {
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
    return done ? ERROR_SUCCESS : GetLastError();
}

} // namespace

namespace ServiceControl {

DWORD Install(const ServiceDefinition& definition) {
    const ScHandle manager = OpenManager(SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    if (!manager) {
        return GetLastError();
    }
    const ScHandle service(CreateServiceW(
        manager.get(), definition.name.c_str(), definition.displayName.c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
        definition.commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) {
        return GetLastError();
    }
    if (const DWORD error = Configure(service.get(), definition)) {
        DeleteService(service.get());
        return error;
    }
    return ERROR_SUCCESS;
}

DWORD Uninstall(const std::wstring& name, DWORD stopWaitMs) {
    DWORD error = ERROR_SUCCESS;
    const ScHandle service = OpenNamed(name, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE, error);
    if (!service) {
        return error;
    }
    if ((error = StopService(service.get(), stopWaitMs)) != ERROR_SUCCESS) {
        return error;
    }
    return DeleteService(service.get()) ? ERROR_SUCCESS : GetLastError();
}

DWORD Start(const std::wstring& name) {
    DWORD error = ERROR_SUCCESS;
    const ScHandle service = OpenNamed(name, SERVICE_START, error);
    if (!service) {
        return error;
    }
    return StartServiceW(service.get(), 0, nullptr) ? ERROR_SUCCESS : GetLastError();
}

DWORD Stop(const std::wstring& name, DWORD waitMs) {
    DWORD error = ERROR_SUCCESS;
    const ScHandle service = OpenNamed(name, SERVICE_STOP | SERVICE_QUERY_STATUS, error);
    return service ? StopService(service.get(), waitMs) : error;
}

DWORD Control(const std::wstring& name, DWORD control) {
    DWORD error = ERROR_SUCCESS;
    const ScHandle service = OpenNamed(name, SERVICE_PAUSE_CONTINUE | SERVICE_STOP, error);
    SERVICE_STATUS status{};
    if (service && !ControlService(service.get(), control, &status)) {
        error = GetLastError();
    }
    return error;
}

DWORD Query(const std::wstring& name, ServiceState& state) {
    DWORD error = ERROR_SUCCESS;
    const ScHandle service = OpenNamed(name, SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG, error);
    if (!service) {
        return error;
    }
    SERVICE_STATUS_PROCESS status{};
    if ((error = CurrentState(service.get(), status)) != ERROR_SUCCESS) {
        return error;
    }
    state.state = status.dwCurrentState;
    state.processId = status.dwProcessId;
    DWORD needed = 0;
    QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.get(), config, needed, &needed)) {
        return GetLastError();
    }
    state.commandLine = config->lpBinaryPathName ? config->lpBinaryPathName : L"";
    return ERROR_SUCCESS;
}

} // namespace ServiceControl
