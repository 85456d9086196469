#pragma once

#include "hw/BusArbiter.h"
#include "platform/linux/MillisecondSleep.h"

#include <array>
#include <filesystem>
#include <functional>

// Shares the buses with other programs on this machine through an advisory lock (flock) on one
// file per bus in the system's lock folder. A bus whose lock file cannot be opened is treated as
// unshared. A lock ends with the process that held it, so a bus is never left held by a program
// that died.
class LockFileBusArbiter : public BusArbiter {
public:
    static constexpr char kLockFolder[] = "/run/lock";
    static constexpr char kHardwareMonitorLockFile[] = "sorvane-isabus.lock";
    static constexpr char kSmbusLockFile[] = "sorvane-smbus.lock";
    // Acquire tries again every poll interval until the wait is over.
    static constexpr unsigned kWaitMilliseconds = 100;
    static constexpr unsigned kPollMilliseconds = 10;

    using Sleeper = std::function<void(unsigned milliseconds)>;

    explicit LockFileBusArbiter(const std::filesystem::path& folder = kLockFolder,
                                Sleeper sleep = SleepMilliseconds);
    ~LockFileBusArbiter() override;
    LockFileBusArbiter(const LockFileBusArbiter&) = delete;
    LockFileBusArbiter& operator=(const LockFileBusArbiter&) = delete;

    bool Acquire(Bus bus) override;
    void Release(Bus bus) override;

private:
    int& LockOf(Bus bus) { return m_locks[static_cast<std::size_t>(bus)]; }

    std::array<int, 2> m_locks{};
    Sleeper m_sleep;
};
