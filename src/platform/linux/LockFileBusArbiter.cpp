/*
 * Opens the lock folder once in the constructor and creates or opens one lock file per bus through
 * that folder's descriptor. It then closes the folder and keeps only the lock files' descriptors
 * for the arbiter's lifetime. Acquire polls a non-blocking flock until the wait runs out, and
 * Release unlocks. Both treat a bus without a descriptor as free.
 */
#include "platform/linux/LockFileBusArbiter.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr mode_t kLockFolderMode = 0700;
constexpr mode_t kLockFileMode = 0600;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
constexpr uid_t kRoot = 0;
constexpr int kNoLock = -1;

// The folder, made when missing, opened without following a link; kNoLock when it is not a
// folder that only this user can change.
int OpenLockFolder(const std::filesystem::path& folder) {
    ::mkdir(folder.c_str(), kLockFolderMode);
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        return kNoLock;
    }
    struct stat status {};
    // The opened descriptor is checked rather than the path, so the folder judged is the same
    // folder the lock files are made in.
    if (::fstat(opened, &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & kWritableByOthers) != 0) {
        ::close(opened);
        return kNoLock;
    }
    return opened;
}

int OpenLockFile(int folder, const char* name) {
    return ::openat(folder, name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
}

bool TryLock(int lock) {
    return ::flock(lock, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

std::optional<std::filesystem::path> LockFileBusArbiter::LockFolderFor(uid_t user,
                                                                       const char* runtimeFolder) {
    if (user == kRoot) {
        return std::filesystem::path(kRootLockFolder);
    }
    if (runtimeFolder == nullptr || runtimeFolder[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(runtimeFolder) / kUserLockFolderName;
}

std::optional<std::filesystem::path> LockFileBusArbiter::SystemLockFolder() {
    return LockFolderFor(::geteuid(), std::getenv("XDG_RUNTIME_DIR"));
}

LockFileBusArbiter::LockFileBusArbiter(const std::optional<std::filesystem::path>& folder,
                                       Sleeper sleep)
    : m_sleep(std::move(sleep)) {
    // Every slot starts as kNoLock, so a folder that cannot be opened leaves every bus unshared
    // and gives the destructor nothing to close.
    m_locks.fill(kNoLock);
    const int opened = folder ? OpenLockFolder(*folder) : kNoLock;
    if (opened == kNoLock) {
        return;
    }
    LockOf(Bus::HardwareMonitor) = OpenLockFile(opened, kHardwareMonitorLockFile);
    LockOf(Bus::Smbus) = OpenLockFile(opened, kSmbusLockFile);
    ::close(opened);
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
    // With a 100 ms wait and 10 ms polls, the lock is tried at waited 0, 10, … 100. That is eleven
    // tries and ten sleeps before false.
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
