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
// The memory input reads this much above its rail.
constexpr int kMemoryInputOffsetMillivolts = 22;
// The +12 V input sits behind a divider of these two resistances (kilohms), measured across the
// lower one.
constexpr int k12VoltDividerUpper = 56;
constexpr int k12VoltDividerLower = 10;

// A fan's count is this clock divided by its divisor, over one revolution.
constexpr int kFanClock = 1350000;

// Where a fan's divisor code sits: bits of register 0x47 and their position, the bit of register
// 0x5D that shifts the code one place further, and the register holding the fan's count.
struct FanDivisorField {
    int bits;
    int shift;
    int extraShiftBit;
    int countRegister;
};

constexpr FanDivisorField kSystemFan{0xC0, 6, 6, kSystemFanCount};
constexpr FanDivisorField kCpuFan{0x30, 4, 5, kCpuFanCount};

// The divisor code (0..3) of `fan`, from registers 0x47 and 0x5D.
constexpr int FanDivisorCode(const FanDivisorField& fan, int divisors, int shifts) {
    return (divisors & fan.bits) >>
           (fan.shift + ((shifts & (1 << fan.extraShiftBit)) >> fan.extraShiftBit));
}

} // namespace hwm
