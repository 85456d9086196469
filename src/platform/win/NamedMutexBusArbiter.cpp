#include "platform/win/NamedMutexBusArbiter.h"

#include <string>

namespace {

constexpr wchar_t kGlobalPrefix[] = L"Global\\";
constexpr wchar_t kHardwareMonitorMutex[] = L"Access_ISABUS.HTP.Method";
constexpr wchar_t kSmbusMutex[] = L"Access_SMBUS.HTP.Method";

// Waiting and releasing is all this program does with the mutex; asking for no more lets it open
// one that another program created with a restrictive security descriptor.
constexpr DWORD kMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

HANDLE CreateSharedMutex(const std::wstring& name) {
    return CreateMutexExW(nullptr, name.c_str(), 0, kMutexAccess);
}

// The global name reaches programs in every session; where that namespace is refused, the
// session's own name still reaches programs beside this one.
HANDLE OpenSharedMutex(const wchar_t* name) {
    const HANDLE global = CreateSharedMutex(std::wstring(kGlobalPrefix) + name);
    return global ? global : CreateSharedMutex(name);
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
