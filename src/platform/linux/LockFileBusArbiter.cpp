#include "platform/linux/LockFileBusArbiter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr mode_t kLockFileMode = 0644;
constexpr int kNoLock = -1;

// An existing file is opened without O_CREAT: a sticky shared folder refuses O_CREAT on another
// user's file. A lock needs no write access.
int OpenLockFile(const std::filesystem::path& path) {
    const int existing = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (existing >= 0 || errno != ENOENT) {
        return existing;
    }
    return ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, kLockFileMode);
}

bool TryLock(int lock) {
    return ::flock(lock, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

LockFileBusArbiter::LockFileBusArbiter(const std::filesystem::path& folder, Sleeper sleep)
    : m_sleep(std::move(sleep)) {
    LockOf(Bus::HardwareMonitor) = OpenLockFile(folder / kHardwareMonitorLockFile);
    LockOf(Bus::Smbus) = OpenLockFile(folder / kSmbusLockFile);
}

LockFileBusArbiter::~LockFileBusArbiter() {
    for (int lock : m_locks) {
        if (lock != kNoLock) {
            ::close(lock);
        }
    }
}

bool LockFileBusArbiter::Acquire(Bus bus) {
    const int lock = LockOf(bus);
    if (lock == kNoLock) {
        return true;
    }
    for (unsigned waited = 0;; waited += kPollMilliseconds) {
        if (TryLock(lock)) {
            return true;
        }
        if (waited >= kWaitMilliseconds) {
            return false;
        }
        m_sleep(kPollMilliseconds);
    }
}

void LockFileBusArbiter::Release(Bus bus) {
    if (const int lock = LockOf(bus); lock != kNoLock) {
        ::flock(lock, LOCK_UN);
    }
}
