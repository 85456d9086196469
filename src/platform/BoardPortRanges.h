#pragma once

#include "hw/HwMonitor.h"
#include "hw/SmbusHost.h"
#include "platform/PortRange.h"

#include <array>

// The SMBus host controller's register window starts at its base port.
inline constexpr int kSmbusHostPortCount = 16;

// Every port this program drives: the hardware monitor's index/data pair and the SMBus host
// controller's registers.
inline constexpr std::array<PortRange, 2> kBoardPortRanges{{
    {HwMonitor::kIndexPort, HwMonitor::kIndexPort + HwMonitor::kDataPortOffset},
    {SmbusHost::kBasePort, SmbusHost::kBasePort + kSmbusHostPortCount - 1},
}};
