#pragma once

#include "hw/BusArbiter.h"
#include "platform/linux/MillisecondSleep.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

// Shares the buses with other programs on this machine through an advisory lock (flock) on one
// file per bus in a lock folder that only its owner can open: flock needs no more than a
// read-only descriptor, so a file that others may open is one that others may hold. The folder is
// made 0700 when missing; one that is a link, not owned by this user or writable by others is
// refused. Buses whose lock file cannot be had are treated as unshared. A lock ends with the
// process that held it, so a bus is never left held by a program that died.
class LockFileBusArbiter : public BusArbiter {
public:
    static constexpr char kRootLockFolder[] = "/run/sorvane";
    static constexpr char kUserLockFolderName[] = "sorvane";
    static constexpr char kHardwareMonitorLockFile[] = "sorvane-isabus.lock";
    static constexpr char kSmbusLockFile[] = "sorvane-smbus.lock";
    // Acquire tries again every poll interval until the wait is over.
    static constexpr unsigned kWaitMilliseconds = 100;
    static constexpr unsigned kPollMilliseconds = 10;

    using Sleeper = std::function<void(unsigned milliseconds)>;

    // The lock folder for `user`: root's in /run; another user's in its runtime folder
    // (XDG_RUNTIME_DIR, when absolute), else none (the buses unshared).
    static std::optional<std::filesystem::path> LockFolderFor(uid_t user,
                                                              const char* runtimeFolder);
    // The lock folder for this process.
    static std::optional<std::filesystem::path> SystemLockFolder();

    explicit LockFileBusArbiter(
        const std::optional<std::filesystem::path>& folder = SystemLockFolder(),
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
