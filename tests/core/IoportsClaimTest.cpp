/*
 * Tests FindClaim, which reads text in the port listing format and returns the driver holding any
 * part of the requested ranges, along with DescribeClaim's message and the board's range list.
 * Each case pairs a listing with the expected claim, or nullopt; a claim records the driver name,
 * its listed range and the requested range it touches. Indentation marks nesting, and the
 * innermost entry is the one named. Bus windows, PCI device addresses, Plug-and-Play reservations
 * and all-zero ranges never count as claims.
 */
#include "platform/IoportsClaim.h"
#include "platform/BoardPortRanges.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Lets gtest print a claim through DescribeClaim in failure messages; it is defined at global
// scope so lookup finds it beside IoportsClaim.
void PrintTo(const IoportsClaim& claim, std::ostream* out) {
    *out << DescribeClaim(claim);
}

namespace {

// The hardware monitor's index/data pair and the SMBus host controller's sixteen registers.
constexpr PortRange kMonitorPair{0x295, 0x296};
constexpr PortRange kSmbusWindow{0x1C40, 0x1C4F};
// The order matters: when both ranges are claimed, the monitor pair is reported even if the SMBus
// entry comes first in the listing.
constexpr std::array<PortRange, 2> kRanges{kMonitorPair, kSmbusWindow};

struct ClaimCase {
    const char* name;
    std::string ioports;
    std::optional<IoportsClaim> expected;
};

// A machine with no driver on the board's ports: bus windows, a Plug-and-Play reservation over
// the monitor's ports, the SMBus controller's PCI range with no driver bound, drivers elsewhere.
const std::string kFreeMachine = R"(0000-0cf7 : PCI Bus 0000:00
  0000-001f : dma1
  0020-0021 : pic1
  0040-0043 : timer0
  0060-0060 : keyboard
  0070-0077 : rtc0
  0290-029f : pnp 00:07
  03f8-03ff : serial
0cf8-0cff : PCI conf1
0d00-ffff : PCI Bus 0000:00
  1c40-1c5f : 0000:00:1f.3
  e000-efff : PCI Bus 0000:01
    e000-e0ff : 0000:01:00.0
      e000-e0ff : r8169
)";

// A single shared port is enough for a claim: 0290-0295 touches only the index port and 1c30-1c40
// only the first register. Entries ending at 0x294 or starting at 0x297 do not count. A listing
// read without root shows every range as 0000-0000, which overlaps neither range, so no claim is
// found there.
const std::vector<ClaimCase> kClaimCases = {
    {"driver on exactly the monitor pair", "0295-0296 : w83627ehf\n",
     IoportsClaim{"w83627ehf", {0x295, 0x296}, kMonitorPair}},
    {"driver range overlapping the index port", R"(0000-0cf7 : PCI Bus 0000:00
  0290-0295 : it87
)",
     IoportsClaim{"it87", {0x290, 0x295}, kMonitorPair}},
    {"driver range covering the monitor pair", R"(0000-0cf7 : PCI Bus 0000:00
  0290-0297 : it87
)",
     IoportsClaim{"it87", {0x290, 0x297}, kMonitorPair}},
    {"driver nested inside a Plug-and-Play reservation", R"(0000-0cf7 : PCI Bus 0000:00
  0290-029f : pnp 00:07
    0290-0297 : it87
)",
     IoportsClaim{"it87", {0x290, 0x297}, kMonitorPair}},
    {"SMBus driver nested inside its PCI device", R"(0d00-ffff : PCI Bus 0000:00
  1c40-1c5f : 0000:00:1f.3
    1c40-1c5f : i801_smbus
)",
     IoportsClaim{"i801_smbus", {0x1C40, 0x1C5F}, kSmbusWindow}},
    {"last four SMBus registers claimed", "  1c4c-1c4f : smbus_helper\n",
     IoportsClaim{"smbus_helper", {0x1C4C, 0x1C4F}, kSmbusWindow}},
    {"first SMBus register claimed", "1c30-1c40 : smbus_helper\n",
     IoportsClaim{"smbus_helper", {0x1C30, 0x1C40}, kSmbusWindow}},
    {"innermost of nested claims is named", R"(0290-029f : superio
  0295-0296 : hwmon_part
)",
     IoportsClaim{"hwmon_part", {0x295, 0x296}, kMonitorPair}},
    {"both ranges claimed: the monitor pair comes first", R"(1c40-1c4f : i801_smbus
0290-0297 : it87
)",
     IoportsClaim{"it87", {0x290, 0x297}, kMonitorPair}},
    {"a claim among a whole machine's entries", kFreeMachine + "0296-0296 : late_driver\n",
     IoportsClaim{"late_driver", {0x296, 0x296}, kMonitorPair}},
    {"machine with no driver on the ports", kFreeMachine, std::nullopt},
    {"drivers right next to both ranges", R"(0290-0294 : below_pair
0297-029f : above_pair
1c30-1c3f : below_smbus
1c50-1c5f : above_smbus
)",
     std::nullopt},
    {"listing read without root shows every range as zero", R"(0000-0000 : PCI Bus 0000:00
  0000-0000 : it87
0000-0000 : PCI Bus 0000:00
  0000-0000 : 0000:00:1f.3
    0000-0000 : i801_smbus
)",
     std::nullopt},
    {"empty listing", "", std::nullopt},
};

TEST(IoportsClaim, FindsTheDriverHoldingAnyPartOfEitherRange) {
    for (const auto& entry : kClaimCases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(FindClaim(entry.ioports, kRanges), entry.expected);
    }
}

TEST(IoportsClaim, OnlyTheRangesAskedAboutCount) {
    const std::string ioports = "1c40-1c4f : i801_smbus\n";
    // A claim on a range that was not passed in is ignored, so the span alone decides which ports
    // are checked.
    EXPECT_EQ(FindClaim(ioports, std::span(&kMonitorPair, 1)), std::nullopt);
    EXPECT_EQ(FindClaim(ioports, std::span(&kSmbusWindow, 1)),
              (IoportsClaim{"i801_smbus", {0x1C40, 0x1C4F}, kSmbusWindow}));
}

TEST(IoportsClaim, DescriptionNamesTheDriverAndBothRanges) {
    const std::string text = DescribeClaim({"it87", {0x290, 0x297}, kMonitorPair});
    // The message must quote the driver, give both the board range and the listed range, and name
    // the listing file.
    for (const char* part : {"\"it87\"", "0x295-0x296", "0x290-0x297", "/proc/ioports"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing from: " << text;
    }
}

TEST(BoardPortRanges, AreTheMonitorPairAndTheSmbusRegisters) {
    // Pins the shared board ranges to the same two ranges, in the same order, that the cases above
    // use.
    EXPECT_EQ(kBoardPortRanges, kRanges);
}

} // namespace
