/*
 * Tests the named-mutex bus arbiter. Each bus can be acquired and released. A bus held by a second
 * arbiter on another thread is refused while the other bus stays free. A bus whose holder's thread
 * ended without releasing it can be taken. The holder thread reports its acquire through one
 * promise and waits on another before it lets go.
 */
#include "platform/win/NamedMutexBusArbiter.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using Bus = BusArbiter::Bus;

TEST(NamedMutexBusArbiter, AcquiresAndReleasesEachBus) {
    NamedMutexBusArbiter arbiter;
    for (Bus bus : {Bus::HardwareMonitor, Bus::Smbus}) {
        ASSERT_TRUE(arbiter.Acquire(bus));
        arbiter.Release(bus);
    }
}

// Another thread holds one bus through its own arbiter until told to let go.
struct HeldElsewhere : ::testing::Test {
    void Hold(Bus bus, bool releaseAtEnd) {
        holder = std::thread([this, bus, releaseAtEnd] {
            NamedMutexBusArbiter other;
            held.set_value(other.Acquire(bus));
            letGo.get_future().wait();
            if (releaseAtEnd) {
                other.Release(bus);
            }
        });
        // Blocks until the holder has tried to acquire. A failed ASSERT here returns only from
        // Hold, not from the test.
        ASSERT_TRUE(held.get_future().get());
    }

    void LetGo() {
        letGo.set_value();
        holder.join();
    }

    // If a test ends early the holder is still waiting on letGo. Letting it go and joining it here
    // prevents a joinable std::thread from being destroyed, which would call std::terminate.
    ~HeldElsewhere() override {
        if (holder.joinable()) {
            LetGo();
        }
    }

    std::promise<bool> held;
    std::promise<void> letGo;
    std::thread holder;
    NamedMutexBusArbiter arbiter;
};

TEST_F(HeldElsewhere, BusHeldByAnotherOwnerIsRefusedAndTheOtherBusIsFree) {
    Hold(Bus::Smbus, true);

    EXPECT_FALSE(arbiter.Acquire(Bus::Smbus));
    ASSERT_TRUE(arbiter.Acquire(Bus::HardwareMonitor));
    arbiter.Release(Bus::HardwareMonitor);

    LetGo();
    ASSERT_TRUE(arbiter.Acquire(Bus::Smbus));
    arbiter.Release(Bus::Smbus);
}

TEST_F(HeldElsewhere, BusAbandonedByItsOwnerCanBeAcquired) {
    // The holder thread ends without calling Release, so the bus is left abandoned by its owner
    // rather than released.
    Hold(Bus::HardwareMonitor, false);
    LetGo();

    ASSERT_TRUE(arbiter.Acquire(Bus::HardwareMonitor));
    arbiter.Release(Bus::HardwareMonitor);
}

} // namespace
