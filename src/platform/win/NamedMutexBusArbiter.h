#pragma once

#include "hw/BusArbiter.h"

#include <windows.h>

#include <array>

// Shares the buses with other monitoring programs through the system-wide named mutexes they
// use for the same purpose. A bus whose mutex cannot be created is treated as unshared.
class NamedMutexBusArbiter : public BusArbiter {
public:
    static constexpr DWORD kWaitMilliseconds = 100;

    NamedMutexBusArbiter();
    ~NamedMutexBusArbiter() override;
    NamedMutexBusArbiter(const NamedMutexBusArbiter&) = delete;
    NamedMutexBusArbiter& operator=(const NamedMutexBusArbiter&) = delete;

    bool Acquire(Bus bus) override;
    void Release(Bus bus) override;

private:
    HANDLE& MutexOf(Bus bus) { return m_mutexes[static_cast<std::size_t>(bus)]; }

    std::array<HANDLE, 2> m_mutexes{};
};
