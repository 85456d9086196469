/*
 * Tests LockFileBusArbiter, which gives each bus an exclusive lock on its own file in a lock
 * folder so that separate holders never use the same bus at once. Each arbiter here works in a
 * temporary folder with a sleeper that only adds to a counter, so waits cost no time and their
 * total can be checked. Acquire waits briefly and then refuses while another holder keeps the
 * lock; Release or destroying the arbiter frees it. A folder that fails the ownership or mode
 * checks leaves the buses unshared, so every Acquire succeeds. The file is built only on Linux.
 */
#ifdef __linux__

#include "platform/linux/LockFileBusArbiter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Bus = BusArbiter::Bus;

constexpr Bus kBuses[] = {Bus::HardwareMonitor, Bus::Smbus};

// The uid and gid that the root-only cases switch to or hand a folder to.
constexpr uid_t kNobody = 65534;

Bus OtherBus(Bus bus) {
    return bus == Bus::Smbus ? Bus::HardwareMonitor : Bus::Smbus;
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat status {};
    // lstat, so a symbolic link reports its own mode and not its target's; 0 on failure, which no
    // expected mode equals.
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Whether the user nobody can open `path` for reading (all flock needs).
bool OpensAsNobody(const std::filesystem::path& path) {
    // A child process drops to the other user so the test itself keeps root. Groups are cleared
    // first and the gid is set before the uid, because after setuid the process could no longer
    // change its gid.
    const pid_t child = ::fork();
    if (child == 0) {
        const bool opened = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
                            ::setuid(kNobody) == 0 &&
                            ::open(path.c_str(), O_RDONLY | O_CLOEXEC) >= 0;
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The open succeeded only if the child exited normally with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A lock folder of the test's own; sleeping is virtual and counted.
struct LockFolder : ::testing::Test {
    LockFileBusArbiter::Sleeper CountingSleep() {
        // Adds each requested wait to slept instead of sleeping.
        return [this](unsigned milliseconds) { slept += milliseconds; };
    }

    TempFolder folder;
    unsigned slept = 0;
};

TEST_F(LockFolder, KeepsOneLockFilePerBusInTheFolder) {
    LockFileBusArbiter arbiter(folder.Path(), CountingSleep());
    std::set<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder.Path())) {
        names.insert(file.path().filename().string());
    }
    // The constructor alone creates both lock files, one per bus, and nothing else in the folder.
    EXPECT_EQ(names, (std::set<std::string>{"sorvane-isabus.lock", "sorvane-smbus.lock"}));
}

TEST_F(LockFolder, BusHeldByAnotherArbiterIsRefusedUntilReleased) {
    for (Bus bus : kBuses) {
        SCOPED_TRACE(static_cast<int>(bus));
        LockFileBusArbiter holder(folder.Path(), CountingSleep());
        LockFileBusArbiter arbiter(folder.Path(), CountingSleep());
        ASSERT_TRUE(holder.Acquire(bus));

        // Holding one bus leaves the other free. After a release the waiting arbiter gets the bus,
        // and the former holder is then refused.
        EXPECT_FALSE(arbiter.Acquire(bus));
        ASSERT_TRUE(arbiter.Acquire(OtherBus(bus)));
        arbiter.Release(OtherBus(bus));

        holder.Release(bus);
        ASSERT_TRUE(arbiter.Acquire(bus));
        EXPECT_FALSE(holder.Acquire(bus));
        arbiter.Release(bus);
    }
}

TEST_F(LockFolder, RefusalComesAfterTheBriefWait) {
    LockFileBusArbiter holder(folder.Path(), CountingSleep());
    LockFileBusArbiter arbiter(folder.Path(), CountingSleep());
    ASSERT_TRUE(holder.Acquire(Bus::Smbus));

    EXPECT_FALSE(arbiter.Acquire(Bus::Smbus));
    // The refused Acquire reports 100 milliseconds of waiting in total.
    EXPECT_EQ(slept, 100u);
}

TEST_F(LockFolder, BusReleasedDuringTheWaitIsAcquired) {
    LockFileBusArbiter holder(folder.Path(), CountingSleep());
    ASSERT_TRUE(holder.Acquire(Bus::HardwareMonitor));
    // The sleeper frees the bus on its first call, so Acquire succeeds partway through its wait
    // and slept ends above 0 but below 100.
    LockFileBusArbiter arbiter(folder.Path(), [&](unsigned milliseconds) {
        slept += milliseconds;
        holder.Release(Bus::HardwareMonitor);
    });

    EXPECT_TRUE(arbiter.Acquire(Bus::HardwareMonitor));
    EXPECT_GT(slept, 0u);
    EXPECT_LT(slept, 100u);
    arbiter.Release(Bus::HardwareMonitor);
}

TEST_F(LockFolder, BusOfAnArbiterGoneWithoutReleasingIsFree) {
    for (Bus bus : kBuses) {
        SCOPED_TRACE(static_cast<int>(bus));
        {
            LockFileBusArbiter holder(folder.Path(), CountingSleep());
            // The holder goes out of scope still holding the bus, so only its destruction can free
            // it.
            ASSERT_TRUE(holder.Acquire(bus));
        }
        LockFileBusArbiter arbiter(folder.Path(), CountingSleep());
        ASSERT_TRUE(arbiter.Acquire(bus));
        arbiter.Release(bus);
    }
}

// Another program locking the bus's file by its name holds that bus and no other.
TEST_F(LockFolder, LockOnTheNamedFileHoldsItsBus) {
    const std::pair<const char*, Bus> files[] = {{"sorvane-isabus.lock", Bus::HardwareMonitor},
                                                 {"sorvane-smbus.lock", Bus::Smbus}};
    for (const auto& [name, bus] : files) {
        SCOPED_TRACE(name);
        LockFileBusArbiter arbiter(folder.Path(), CountingSleep());
        const int other = ::open((folder.Path() / name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // An outside flock on the named file, taken without any arbiter, must block just that bus.
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

        EXPECT_FALSE(arbiter.Acquire(bus));
        ASSERT_TRUE(arbiter.Acquire(OtherBus(bus)));
        arbiter.Release(OtherBus(bus));

        ::close(other);
        // Closing the descriptor drops the outside lock, so the bus can be acquired again.
        EXPECT_TRUE(arbiter.Acquire(bus));
        arbiter.Release(bus);
    }
}

// A folder that others could change (or another user's) is not used: its locks could be held
// by anyone. Neither is a folder that cannot be made.
TEST_F(LockFolder, BusesWithoutAUsableLockFolderAreUnshared) {
    const auto good = folder.Path() / "good";
    std::filesystem::create_directory(good);
    std::filesystem::permissions(good, std::filesystem::perms::owner_all);
    struct Unusable {
        const char* what;
        std::filesystem::path path;
        std::function<void(const std::filesystem::path&)> plant;
    };
    // The folder is made private first, and then chmod sets the mode under test, since the umask
    // reduces mkdir's mode but not chmod's.
    const auto folderWithMode = [](mode_t mode) {
        return [mode](const std::filesystem::path& path) {
            ::mkdir(path.c_str(), 0700);
            ::chmod(path.c_str(), mode);
        };
    };
    // Each path is one the arbiter must not use: missing with no parent to create it in, writable
    // by others or by the group, a symbolic link, or a plain file.
    std::vector<Unusable> cases = {
        {"missing, its parent too", folder.Path() / "missing" / "locks", [](const auto&) {}},
        {"writable by others, sticky", folder.Path() / "shared", folderWithMode(01777)},
        {"writable by the group", folder.Path() / "group", folderWithMode(0770)},
        {"a link to a folder", folder.Path() / "link",
         [&good](const std::filesystem::path& path) {
             std::filesystem::create_directory_symlink(good, path);
         }},
        {"a file", folder.Path() / "file",
         [](const std::filesystem::path& path) {
             ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
         }},
    };
    // Only root can give a folder to another user, so this case is added only when running as
    // root.
    if (::geteuid() == 0) {
        cases.push_back(
            {"another user's", folder.Path() / "theirs", [](const std::filesystem::path& path) {
                 ::mkdir(path.c_str(), 0700);
                 ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
             }});
    }
    for (const Unusable& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant(c.path);
        // Two arbiters on the same unusable folder both get every bus with no waiting, which shows
        // that nothing is shared.
        LockFileBusArbiter first(c.path, CountingSleep());
        LockFileBusArbiter second(c.path, CountingSleep());
        for (Bus bus : kBuses) {
            EXPECT_TRUE(first.Acquire(bus));
            EXPECT_TRUE(second.Acquire(bus));
        }
        EXPECT_EQ(slept, 0u);
    }
}

TEST_F(LockFolder, MakesAMissingFolderAndFilesOnlyTheirOwnerCanOpen) {
    const auto locks = folder.Path() / "locks";
    LockFileBusArbiter arbiter(locks, CountingSleep());
    // A missing folder whose parent exists is created owner-only, and each lock file is owner
    // read-write only.
    EXPECT_EQ(ModeOf(locks), static_cast<mode_t>(S_IFDIR | 0700));
    for (const char* name : {"sorvane-isabus.lock", "sorvane-smbus.lock"}) {
        EXPECT_EQ(ModeOf(locks / name), static_cast<mode_t>(S_IFREG | 0600)) << name;
    }
}

// The fault seen from outside: a user who can open a lock file holds the bus for good.
TEST_F(LockFolder, AnotherUserCannotOpenALockFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    // The parent is made traversable by others, so only the modes of the lock folder and files can
    // keep the other user out.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_exec);
    const auto locks = folder.Path() / "locks";
    LockFileBusArbiter arbiter(locks, CountingSleep());
    for (const char* name : {"sorvane-isabus.lock", "sorvane-smbus.lock"}) {
        EXPECT_FALSE(OpensAsNobody(locks / name)) << name;
    }
    // The arbiter can still take a bus in the folder it created.
    EXPECT_TRUE(arbiter.Acquire(Bus::Smbus));
}

TEST(LockFolderFor, RootUsesTheSystemFolderOthersTheirRuntimeFolder) {
    struct Case {
        uid_t user;
        const char* runtimeFolder;
        std::string expected; // empty: none, the buses unshared
    };
    // Root always gets the fixed system folder. Any other user needs an absolute runtime folder;
    // when it is unset, empty or relative there is no folder and the buses stay unshared.
    const Case cases[] = {
        {0, nullptr, "/run/sorvane"},
        {0, "/run/user/0", "/run/sorvane"},
        {1000, "/run/user/1000", "/run/user/1000/sorvane"},
        {1000, nullptr, ""},
        {1000, "", ""},
        {1000, "run/user/1000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtimeFolder != nullptr ? c.runtimeFolder : "(unset)");
        const auto folder = LockFileBusArbiter::LockFolderFor(c.user, c.runtimeFolder);
        EXPECT_EQ(folder ? folder->string() : std::string(), c.expected);
    }
}

} // namespace

#endif
