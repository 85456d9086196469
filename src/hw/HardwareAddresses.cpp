/*
 * Must run before the hardware-monitor or SMBus registers are used.
 */
#include "hw/HardwareAddresses.h"

#include "hw/HwMonitor.h"
#include "hw/SmbusHost.h"

void InitHardwareAddresses(SmbusHost& smbus, HwMonitor& monitor) {
    smbus.SetBase();
    monitor.SetIndexPort();
}
