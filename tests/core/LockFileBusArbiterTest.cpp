#ifdef __linux__

#include "platform/linux/LockFileBusArbiter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

using Bus = BusArbiter::Bus;

constexpr Bus kBuses[] = {Bus::HardwareMonitor, Bus::Smbus};

Bus OtherBus(Bus bus) {
    return bus == Bus::Smbus ? Bus::HardwareMonitor : Bus::Smbus;
}

// A lock folder of the test's own; sleeping is virtual and counted.
struct LockFolder : ::testing::Test {
    LockFileBusArbiter::Sleeper CountingSleep() {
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
    EXPECT_EQ(names, (std::set<std::string>{"sorvane-isabus.lock", "sorvane-smbus.lock"}));
}

TEST_F(LockFolder, BusHeldByAnotherArbiterIsRefusedUntilReleased) {
    for (Bus bus : kBuses) {
        SCOPED_TRACE(static_cast<int>(bus));
        LockFileBusArbiter holder(folder.Path(), CountingSleep());
        LockFileBusArbiter arbiter(folder.Path(), CountingSleep());
        ASSERT_TRUE(holder.Acquire(bus));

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
    EXPECT_EQ(slept, 100u);
}

TEST_F(LockFolder, BusReleasedDuringTheWaitIsAcquired) {
    LockFileBusArbiter holder(folder.Path(), CountingSleep());
    ASSERT_TRUE(holder.Acquire(Bus::HardwareMonitor));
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
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

        EXPECT_FALSE(arbiter.Acquire(bus));
        ASSERT_TRUE(arbiter.Acquire(OtherBus(bus)));
        arbiter.Release(OtherBus(bus));

        ::close(other);
        EXPECT_TRUE(arbiter.Acquire(bus));
        arbiter.Release(bus);
    }
}

TEST_F(LockFolder, BusesWithoutALockFolderAreUnshared) {
    const auto missing = folder.Path() / "missing";
    LockFileBusArbiter first(missing, CountingSleep());
    LockFileBusArbiter second(missing, CountingSleep());
    for (Bus bus : kBuses) {
        EXPECT_TRUE(first.Acquire(bus));
        EXPECT_TRUE(second.Acquire(bus));
    }
    EXPECT_EQ(slept, 0u);
}

} // namespace

#endif
