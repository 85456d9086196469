#include "readings/SharedHistory.h"
#include "support/SteadyReadings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

constexpr TimeMs kBase = 1'800'000'000'000;
constexpr TimeMs kTickMs = 500;
constexpr int kTicks = 20'000;

// The CPU temperature written with the tick at `time`: each tick differs from its neighbours.
int TemperatureAt(TimeMs time) {
    return 30 + static_cast<int>((time - kBase) / kTickMs % 50);
}

TEST(SharedHistoryTest, ACopyTakenWhileTicksGoInHoldsOnlyWholeTicks) {
    SharedHistory shared;
    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (int i = 0; i < kTicks; ++i) {
            const TimeMs time = kBase + i * kTickMs;
            shared.Add(SteadyReadings(time, TemperatureAt(time)));
        }
        written = true;
    });
    History copy;
    int checked = 0;
    std::optional<TimeMs> torn; // the latest tick of a copy that did not hold it whole
    while ((!written || checked == 0) && !torn) {
        shared.CopyTo(copy);
        if (!copy.Latest()) {
            continue;
        }
        // The latest tick is there, with the values written with its time.
        const TimeMs latest = *copy.Latest();
        const ColumnValue last = copy.Query(latest, latest + kTickMs, 1).Of(Sensor::CpuTemp)[0];
        if (!last.present || last.avg != TemperatureAt(latest)) {
            torn = latest;
        }
        ++checked;
    }
    writer.join();
    EXPECT_EQ(torn, std::nullopt);
    EXPECT_GT(checked, 0);
    shared.CopyTo(copy);
    EXPECT_EQ(copy.Latest(), kBase + (kTicks - 1) * kTickMs);
    EXPECT_EQ(shared.Own().Latest(), copy.Latest());
}

} // namespace
