#pragma once

// Registers of the hardware-monitor chip that the program reads. All but the CPU temperature are
// in bank 0.
namespace hwm {

constexpr int kCpuVoltage = 0x20;
constexpr int kMemoryVoltage = 0x22;
constexpr int k12Voltage = 0x24;
constexpr int kSystemTemperature = 0x27;
constexpr int kSystemFanCount = 0x28;
constexpr int kCpuFanCount = 0x29;
// Bits 7-6: system fan divisor code; bits 5-4: CPU fan divisor code.
constexpr int kFanDivisors = 0x47;
// Bank 1.
constexpr int kCpuTemperature = 0x50;
// Bit 6 shifts the system fan's divisor code one place further, bit 5 the CPU fan's.
constexpr int kFanDivisorShifts = 0x5D;

// Voltage inputs read in steps of this many millivolts.
constexpr int kVoltageStepMillivolts = 16;
// A fan's count is this clock divided by its divisor, over one revolution.
constexpr int kFanClock = 1350000;

} // namespace hwm
