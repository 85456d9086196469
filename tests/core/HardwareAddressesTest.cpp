/*
 * Checks that InitHardwareAddresses sets the SMBus base and the monitor's index port to fixed
 * values while no port access is recorded.
 */
#include "hw/HardwareAddresses.h"
#include "hw/HwMonitor.h"
#include "hw/SmbusHost.h"
#include "support/RecordingPortSpace.h"

#include <gtest/gtest.h>

namespace {

TEST(HardwareAddresses, InitSetsTheSmbusBaseAndTheIndexPortWithoutTouchingPorts) {
    RecordingPortSpace io;
    SmbusHost smbus(io);
    HwMonitor monitor(io);
    InitHardwareAddresses(smbus, monitor);
    EXPECT_EQ(smbus.m_nSmbusBase, 0x1C40);
    EXPECT_EQ(monitor.m_nHwmPort, 0x295);
    EXPECT_TRUE(io.trace.empty());
}

} // namespace
