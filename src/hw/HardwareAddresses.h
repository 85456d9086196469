#pragma once

class HwMonitor;
class SmbusHost;

// Sets the board's fixed addresses: the SMBus host base, then the hardware-monitor index port.
void InitHardwareAddresses(SmbusHost& smbus, HwMonitor& monitor);
