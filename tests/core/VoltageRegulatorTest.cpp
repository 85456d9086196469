#include "sim/VoltageRegulator.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Register writes as the SMBus delivers them: (register, byte).
using Writes = std::vector<std::pair<int, int>>;

// The board's default CPU voltage, and VID code 1: (63 - 1) x 25 mV.
constexpr int kDefaultMillivolts = 1450;
constexpr int kCode1Millivolts = 1550;

// A new CPU VID needs its code in register 0x02, then 0x80 and 0x02 in control register 0x00;
// anything less, or anything in between, leaves the output where it was.
TEST(VoltageRegulator, CpuVidTakesEffectOnlyThroughTheWholeSequence) {
    const struct {
        const char* what;
        Writes writes;
        int millivolts;
    } cases[] = {
        {"whole sequence", {{0x02, 1}, {0x00, 0x80}, {0x00, 0x02}}, kCode1Millivolts},
        {"code 9", {{0x02, 9}, {0x00, 0x80}, {0x00, 0x02}}, 1350},
        {"0x80 left out", {{0x02, 1}, {0x00, 0x02}}, kDefaultMillivolts},
        {"0x02 left out", {{0x02, 1}, {0x00, 0x80}}, kDefaultMillivolts},
        {"control bytes swapped", {{0x02, 1}, {0x00, 0x02}, {0x00, 0x80}}, kDefaultMillivolts},
        {"code after 0x80", {{0x00, 0x80}, {0x02, 1}, {0x00, 0x02}}, kDefaultMillivolts},
        {"another register in between",
         {{0x02, 1}, {0x00, 0x80}, {0x12, 0xB7}, {0x00, 0x02}},
         kDefaultMillivolts},
        {"default after a setting",
         {{0x02, 1}, {0x00, 0x80}, {0x00, 0x02}, {0x00, 0x00}},
         kDefaultMillivolts},
        {"sequence repeated with a new code",
         {{0x02, 1}, {0x00, 0x80}, {0x00, 0x02}, {0x02, 9}, {0x00, 0x80}, {0x00, 0x02}},
         1350},
        {"a second 0x02 without a new sequence",
         {{0x02, 9}, {0x00, 0x80}, {0x00, 0x00}, {0x02, 1}, {0x00, 0x02}},
         kDefaultMillivolts},
    };
    for (const auto& c : cases) {
        VoltageRegulator regulator;
        for (const auto& [reg, value] : c.writes) {
            ASSERT_TRUE(regulator.Write(reg, value)) << c.what;
        }
        EXPECT_EQ(regulator.Outputs().cpuMillivolts, c.millivolts) << c.what;
    }
}

} // namespace
