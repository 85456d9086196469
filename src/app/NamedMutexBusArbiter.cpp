#include "app/NamedMutexBusArbiter.h"

#include <string>

namespace {

constexpr wchar_t kGlobalPrefix[] = L"Global\\";
constexpr wchar_t kHardwareMonitorMutex[] = L"Access_ISABUS.HTP.Method";
constexpr wchar_t kSmbusMutex[] = L"Access_SMBUS.HTP.Method";

// The global name reaches programs in every session; where that namespace is refused, the
// session's own name still reaches programs beside this one.
HANDLE OpenSharedMutex(const wchar_t* name) {
    const HANDLE global =
        CreateMutexW(nullptr, FALSE, (std::wstring(kGlobalPrefix) + name).c_str());
    return global ? global : CreateMutexW(nullptr, FALSE, name);
}

} // namespace

NamedMutexBusArbiter::NamedMutexBusArbiter() {
    MutexOf(Bus::HardwareMonitor) = OpenSharedMutex(kHardwareMonitorMutex);
    MutexOf(Bus::Smbus) = OpenSharedMutex(kSmbusMutex);
}

NamedMutexBusArbiter::~NamedMutexBusArbiter() {
    for (HANDLE mutex : m_mutexes) {
        if (mutex) {
            CloseHandle(mutex);
        }
    }
}

bool NamedMutexBusArbiter::Acquire(Bus bus) {
    const HANDLE mutex = MutexOf(bus);
    if (!mutex) {
        return true;
    }
    // An abandoned mutex is ours all the same: its last owner ended without releasing it.
    const DWORD result = WaitForSingleObject(mutex, kWaitMilliseconds);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void NamedMutexBusArbiter::Release(Bus bus) {
    if (const HANDLE mutex = MutexOf(bus)) {
        ReleaseMutex(mutex);
    }
}
